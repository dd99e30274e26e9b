// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli diff: two map files, and a map file against the simulated controller.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/map_file.h"
#include "link/load_from_chip.h"
#include "model/solenoid_table_rules.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

using namespace simtest;

namespace {

// Checks tcu-cli diff by its output and exit status: 0 for equal maps, 1 for differences, 2 for
// trouble. The first test applies one edit at a time to a fresh default map and compares it with
// an unedited file. The second passes unusable files, ports and argument lists. The last saves the
// simulated controller's memory as a map file, then changes single bytes in the controller so that
// the expected difference is known.
struct Edit {
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
};

TEST(CliDiff, TwoMapFiles) {
    ScratchDir dir;
    const std::string a = dir.path("a.txt");
    writeFile(a, encoded(defaultTuningModel(), ControlSettings{}));
    // The path of b.txt can go into the header before the file exists, because each case writes
    // its map to that same path.
    const std::string header = "A: " + a + "\nB: " + dir.path("b.txt") + "\n";

    const struct {
        const char* what;
        std::function<void(Edit&)> edit;
        int exit;
        std::string out;
    } cases[] = {
        {"equal", [](Edit&) {}, 0, header + "The two maps are equal.\n"},
        {"one setting", [](Edit& e) { e.settings.finalDriveRatio = "3.73"; }, 1,
         header + "Final Drive Ratio on Main Setup: 3.26 -> 3.73\n1 item differs: 1 setting.\n"},
        {"one shift point",
         [](Edit& e) {
             // Points are counted from 0 here and from 1 in the report, so index 3 is printed as
             // point 4. The stored speed is five times the km/h shown: 300 gives 60.
             e.model.economyMap[2][3] = {300, 150};
         },
         1,
         header + "Economy Map, line 2-3, point 4: 45 km/h, 70 % -> 60 km/h, 50 %\n" +
             "1 item differs: 1 shift map point.\n"},
        {"one solenoid cell", [](Edit& e) { e.model.solenoids.set(SolenoidRow::Eb2, 5, true); }, 1,
         header + "Solenoid table, EB 2nd Gear, CH5: not ticked -> ticked\n" +
             "1 item differs: 1 solenoid table cell.\n"},
    };
    for (const auto& c : cases) {
        // A new Edit for each case keeps the edits from adding up, so each report names one item
        // at most.
        Edit b;
        c.edit(b);
        writeFile(dir.path("b.txt"), encoded(b.model, b.settings));
        const CliOutcome o = runCli("diff " + a + " " + dir.path("b.txt"));
        EXPECT_EQ(c.exit, o.exit) << c.what << "\n" << o.err;
        EXPECT_EQ(c.out, o.out) << c.what;
        EXPECT_EQ("", o.err) << c.what;
    }
}

// A file that cannot be used is trouble (2), never "they differ" (1).
TEST(CliDiff, RefusesWhatItCannotUse) {
    ScratchDir dir;
    const std::string good = dir.path("good.txt");
    writeFile(good, encoded(defaultTuningModel(), ControlSettings{}));
    // This size is recognised as a memory image and gets a message of its own, not the one about a
    // wrong file length.
    writeFile(dir.path("image.bin"), Bytes(1026, 0));
    const struct {
        std::string arguments;
        int exit;
        std::string error;
    } cases[] = {
        {good + " " + dir.path("none.txt"), 2, "Cannot open file '" + dir.path("none.txt")},
        {dir.path("image.bin") + " " + good, 2, "a controller memory image"},
        {good, 2, "diff needs two map files, or MAPFILE and --port PORT."},
        {good + " " + good + " " + good, 2, "diff takes one pair of map files, not also"},
        {good + " " + good + " --port " + dir.path("none"), 2, "diff takes one MAPFILE"},
        {good + " --port " + dir.path("none"), 2, "cannot open " + dir.path("none")},
    };
    for (const auto& c : cases) {
        const CliOutcome o = runCli("diff " + c.arguments);
        EXPECT_EQ(c.exit, o.exit) << c.arguments << "\n" << o.out << o.err;
        EXPECT_EQ("", o.out) << c.arguments;
        EXPECT_NE(std::string::npos, o.err.find(c.error)) << c.arguments << "\n" << o.err;
    }
}

TEST(CliDiff, MapFileAgainstTheController) {
    tcusim::PtySimulator sim;
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    const std::string port = sim.devicePath();

    // The file `tcu-cli read` saves for the controller's memory, with a final drive of 3.26.
    sim.setMemoryByte(382, 1);
    // The ratio is held in hundredths as high byte times 255 plus low byte: 1 * 255 + 71 = 326.
    sim.setMemoryByte(383, 71);
    // Copied after the ratio is set, so the file made from it holds 3.26.
    const Bytes memory = sim.memory();
    MemoryImage image{};
    std::copy(memory.begin(), memory.begin() + image.size(), image.begin());
    LoadedMap loaded =
        loadedMapFrom(image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
    rebuildSolenoidMasks(loaded.solenoids, loaded.model.solenoids);
    ScratchDir dir;
    const std::string file = dir.path("read.txt");
    // Saved without the extension block, which is why a setting kept only there cannot count as a
    // difference below.
    writeFile(file, encoded(loaded.model, loaded.settings));
    const std::string header = "A: " + file + "\nB: the controller on " + port + "\n";

    // A slope the file does not hold changes nothing; the final drive ratio (382-383) does.
    sim.setMemoryByte(992, static_cast<uint8_t>(memory[992] + 3));
    // Adding 3 and cutting to one byte changes the value even when it wraps: 254 becomes 1. The
    // controller's memory therefore does differ from the copy while the maps are reported equal.
    const CliOutcome equal = runCli("diff " + file + " --port " + port);
    EXPECT_EQ(0, equal.exit) << equal.err;
    EXPECT_EQ(header + "The two maps are equal.\n", equal.out);

    // The high byte stays 1 and only the low byte moves, from 71 to 118: 255 + 118 = 373. The two
    // bytes form one setting, so one item is reported.
    sim.setMemoryByte(382, 1);
    sim.setMemoryByte(383, 118);  // 373 hundredths
    const CliOutcome differs = runCli("diff " + file + " --port=" + port);
    EXPECT_EQ(1, differs.exit) << differs.err;
    EXPECT_EQ(
        header + "Final Drive Ratio on Main Setup: 3.26 -> 3.73\n1 item differs: 1 setting.\n",
        differs.out);
    sim.stop();
}

}  // namespace
