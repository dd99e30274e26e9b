// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli send, verify, read, dump and show against the simulated controller.

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "files/map_file.h"
#include "link/load_from_chip.h"
#include "model/solenoid_table_rules.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"
#include "transfer_test_support.h"
#include "transfers/transfers.h"

using namespace simtest;

namespace {

// A map that differs from the start-up one in every part Send Map To Chip writes.
Bytes editedMap() {
    // The edits are spread over gear count, shift maps, solenoid masks, duty curve, main settings
    // and A650E texts. A part the send leaves out would then keep the controller's old value and
    // show up when the file is read back.
    TuningModel m = defaultTuningModel();
    m.gearCount = 5;
    m.economyMap[2][1] = {400, 60};
    m.sportMap[14][0] = {35, 252};
    m.rpmMap[0][0] = {250, 150};
    m.solenoids.parkMask = 0x21;
    m.solenoids.driveMask2 = 0x06;
    m.makeDigitalBits = 5;
    m.ch8DutyCurve[2] = {60, 120};
    ControlSettings s;
    s.tyreWidthIndex = 9;
    s.rimSizeIndex = 5;
    s.aspectRatioIndex = 7;
    s.speedPulsesIndex = 1;
    s.maxRpmAfterGearDown = "4100";
    s.gearRatios[4] = "0.8";
    s.transferCaseRatio = "2.5";
    s.a650eTicked = true;
    s.a650eText(A650eField::Shift12Ratio) = "2.29";
    // This gives the classic file of kMapFileSize bytes, without the extension block; the round
    // trip test asserts that size.
    return encoded(m, s);
}

// What the window sends after opening `path` at start-up: the same core calls as the CLI.
Bytes coreSendBytes(const std::string& path, tcusim::PtySimulator& sim) {
    const OpenedAtStartUp opened = openedAtStartUp(path);
    const TuningModel& model = opened.model;
    const ControlSettings& settings = opened.settings;
    SimLink line(sim);
    // EXPECT, since a function that returns a value cannot use ASSERT. A failed send is recorded
    // and the bytes that did arrive are still returned.
    EXPECT_TRUE(sendAllToController(line.context, model, settings));
    // Every byte is on the line once the send returns; let the controller take them all.
    while (sim.waitForReceived(sim.receivedCount() + 1, 200)) {
    }
    // The loop above asks each time for one byte more than has arrived and ends when 200 ms pass
    // without it. The copy is therefore taken only after the line has gone quiet.
    return sim.received();
}

// The map file Load Map From Chip then Save Map To PC give for a memory image.
Bytes savedAfterLoad(const Bytes& memory) {
    MemoryImage image{};
    std::copy(memory.begin(), memory.begin() + image.size(), image.begin());
    LoadedMap map =
        loadedMapFrom(image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
    // Brings the model's masks in line with the loaded table, because the model is all that the
    // save sees of the solenoids.
    rebuildSolenoidMasks(map.solenoids, map.model.solenoids);
    return savedMapFileBytes(map.model, map.settings);
}

// One line of verify's list.
std::string listed(unsigned address, int controller, int map, const std::string& item) {
    // The widths 7, 10 and 3 are the lengths of the heading words address, controller and map, so
    // the columns line up. The numbers and gaps take 26 characters, which leaves ample room for
    // the item names used here; snprintf would cut a longer line instead of overrunning the
    // buffer.
    char line[128];
    std::snprintf(line, sizeof line, "%7u  %10d  %3d  %s\n", address, controller, map,
                  item.c_str());
    return line;
}

// One full send (the slow part), then everything that reads it back.
TEST(CliCommands, SendVerifyReadAndDumpRoundTrip) {
    ScratchDir dir;
    const std::string map = dir.path("edited.txt");
    const Bytes mapBytes = editedMap();
    ASSERT_EQ(mapBytes.size(), kMapFileSize);
    writeFile(map, mapBytes);

    // The window's send of the same file runs beside the CLI's, into a second controller.
    Sim cliSim, coreSim;
    // launch::async forces a thread of its own; a deferred call would start only at get() and the
    // two sends would run one after the other. The lambda holds references to map and coreSim,
    // which are declared earlier and so outlive the future, whose destructor waits for the thread.
    auto core = std::async(std::launch::async, [&] { return coreSendBytes(map, coreSim.sim); });
    // --no-verify: the classic stream alone, byte for byte the window's send.
    const CliOutcome sent = runCli("send '" + map + "' --port " + cliSim.port() + " --no-verify");
    // Collected before the first ASSERT on the CLI's result, and needed below as the number of
    // bytes to wait for.
    const Bytes coreBytes = core.get();
    ASSERT_EQ(sent.exit, 0) << sent.err;
    // With --no-verify the output ends here, without the line that reports a verified send.
    EXPECT_EQ(sent.out, "sent " + map + " to " + cliSim.port() + "\n");
    EXPECT_EQ(sent.err, "");
    // The CLI may exit before the simulator has taken in the last bytes, so wait up to 5 s for as
    // many as the window's send produced.
    ASSERT_TRUE(cliSim.sim.waitForReceived(coreBytes.size(), 5000));
    const Bytes cliBytes = cliSim.sim.received();
    // The described streams are compared first for a readable failure message; the raw comparison
    // after it decides whether the bytes are equal.
    EXPECT_EQ(transfertest::describe(cliBytes), transfertest::describe(coreBytes));
    EXPECT_TRUE(cliBytes == coreBytes) << "the CLI's bytes differ from the window's";
    EXPECT_FALSE(cliSim.sim.inProgramMode());

    // The option is written with an equals sign here and with a space elsewhere, so both forms are
    // exercised.
    const CliOutcome verified = runCli("verify '" + map + "' --port=" + cliSim.port());
    EXPECT_EQ(verified.exit, 0) << verified.out << verified.err;
    // sscanf returns 1 once the number has been read. The count is not fixed in the test but kept,
    // because the report of differences below must name the same total.
    unsigned checked = 0;
    EXPECT_EQ(
        std::sscanf(verified.out.c_str(), "all %u bytes Send Map To Chip writes match", &checked),
        1)
        << verified.out;

    // Two bytes the send wrote, changed behind its back: both listed, nothing else.
    const Bytes memory = cliSim.sim.memory();
    // Flipping the lowest bit gives a different value whatever the byte was. With the final drive
    // left at 3.26 the byte is 1, so the controller gets 0 and the list shows 0 against 1.
    const int changed = memory[382] ^ 1;
    cliSim.sim.setMemoryByte(382, static_cast<uint8_t>(changed));
    // The edited map ticks the A650E, so the send wrote 1 here and 0 is a real difference.
    cliSim.sim.setMemoryByte(629, 0);
    const CliOutcome differs = runCli("verify '" + map + "' --port " + cliSim.port());
    // Status 5 means the comparison was made and found differences; a read that fails gives 4.
    EXPECT_EQ(differs.exit, 5) << differs.err;
    EXPECT_EQ(differs.out, "address  controller  map  item\n" +
                               listed(382, changed, memory[382],
                                      "finalDriveRatio (Final Drive Ratio on Main Setup)") +
                               listed(629, 0, 1, "a650eEnabled (A650E on Main Setup)") +
                               "2 of the " + std::to_string(checked) +
                               " bytes Send Map To Chip writes differ on " + cliSim.port() + ".\n");
    // Both bytes are put back because the steps below read the same controller. Otherwise the
    // comparison with the sent file would fail on them.
    cliSim.sim.setMemoryByte(382, memory[382]);
    cliSim.sim.setMemoryByte(629, memory[629]);

    // read: the file Load Map From Chip and Save Map To PC give; the parts Send Map To Chip
    // writes are those of the sent file (the spare and oil curves are not among them).
    const std::string readBack = dir.path("read.txt");
    const CliOutcome read = runCli("read --port " + cliSim.port() + " -o '" + readBack + "'");
    ASSERT_EQ(read.exit, 0) << read.err;
    // This test sets neither a version nor an error flag, so these are the values the simulator
    // starts with.
    EXPECT_TRUE(contains(read.out, "Version 1.6\nError codes: none\n")) << read.out;
    const Bytes readBytes = readFile(readBack);
    ASSERT_GT(readBytes.size(), kMapFileSize);
    // The expected file is computed from the simulator's present memory, extension block included,
    // while the loop below compares only the classic part with the file that was sent.
    EXPECT_TRUE(readBytes == savedAfterLoad(cliSim.sim.memory()));
    for (std::size_t offset = 0; offset < kMapFileSize; ++offset) {
        // The ranges are half open: offset 419 is skipped and 429 is compared. They leave out 10
        // and 60 bytes, so 551 of the 621 are checked.
        const bool notSent = (offset >= 419 && offset < 429) || (offset >= 539 && offset < 599);
        if (!notSent) {
            // EXPECT lets the loop run on, so a failure lists each differing offset and not just
            // the first.
            EXPECT_EQ(readBytes[offset], mapBytes[offset]) << "offset " << offset;
        }
    }

    const std::string image = dir.path("memory.bin");
    const CliOutcome dumped = runCli("dump --port " + cliSim.port() + " --output=" + image);
    ASSERT_EQ(dumped.exit, 0) << dumped.err;
    // A dump is the raw memory with no map decoding, so it has to equal the simulator's memory
    // byte for byte.
    EXPECT_TRUE(readFile(image) == cliSim.sim.memory());
}

// A line that loses bytes from the controller: the read-back cannot be trusted, so verify fails
// and says why instead of comparing a shifted image.
TEST(CliCommands, VerifyFailsWhenTheReadBackLosesBytes) {
    ScratchDir dir;
    const std::string map = dir.path("map.txt");
    writeFile(map, encoded(defaultTuningModel(), ControlSettings{}));
    tcusim::SimOptions options;
    // If each byte is lost with a chance of 0.3, even 100 bytes arrive whole only about 3 times in
    // 10^16, so the test does not depend on luck.
    options.dropProbability = 0.3;
    Sim sim(options);
    const CliOutcome o = runCli("verify " + map + " --port " + sim.port());
    // Status 4 and not 5: without a complete read-back there is no verdict on the map, and the
    // list on standard output stays empty.
    EXPECT_EQ(o.exit, 4) << o.out << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(contains(o.err, "Incomplete data received from the controller")) << o.err;
    EXPECT_TRUE(contains(o.err, "Nothing was verified")) << o.err;
}

TEST(CliCommands, ShowListsTheStartUpMap) {
    ScratchDir dir;
    const std::string map = dir.path("start.txt");
    writeFile(map, encoded(defaultTuningModel(), ControlSettings{}));
    const CliOutcome o = runCli("show " + map);
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // These are fragments searched for in the output, not the whole of it. The closing line break
    // pins the end of a value, so 3 gears would not match 30. The downshift entry has none and
    // covers only its first two points.
    const std::vector<std::string> lines = {
        "  Number of gears                3\n",
        "  Max RPM after gear down        4000\n",
        "  Gear up when RPM >             6500\n",
        "  Tire Size (mm)                 140\n",
        "  Final Drive Ratio              3.26\n",
        "  Transfer Case Ratio            1\n",
        "  Gear ratio 1st                 3.35\n",
        "  Gear ratio 4th                 1\n",
        "  Gear ratio 5th                 0.75\n",
        "  1->2               38           50             50           2.19\n",
        "  2->1               38           50             50           3.35\n",
        "  up 1->2             7 @   0    9 @  20   10 @  25   22 @  62   27 @  87   28 @ 100\n",
        "  TC lock-up ON      50 @   0   50 @  55   65 @  70   87 @  70\n",
        "  upshift           5000 @   0  5000 @  20  5000 @  40  5000 @  60  5000 @  80  5000 @ "
        "100\n",
        "  downshift         1000 @   0  1000 @  20",
        "  Channel 7 TPS       0 -> 2000 ms  100 ->    0 ms       0 ->   0 %  100 -> 100 %\n",
        "  Channel 6 duty      0 ->   0    1 ->  25    2 ->  50    3 ->  70    5 ->  90\n",
        "                 CH1 CH2 CH3 CH4 CH5 CH6 CH7 CH8 CH9\n",
        "  Park            .   .   .   .   .   .   .   .   .\n",
    };
    for (const std::string& line : lines) EXPECT_TRUE(contains(o.out, line)) << line << o.out;
}

// The settings of the extension block are shown from the file; a classic file without the block
// shows their start-up values and says so.
TEST(CliCommands, ShowListsTheExtensionBlock) {
    TuningModel m = defaultTuningModel();
    // CH9 is the solenoid column that the classic file lacks, so this cell can come back only
    // through the extension block.
    m.solenoids.set(SolenoidRow::Drive2, 9, true);
    ControlSettings s;
    s.converterTeethIndex = 8;  // "18"
    s.overdriveGearIndex = 3;   // "5"
    s.momentarySignal = true;
    s.a650eText(A650eField::Slope12) = "300";
    ScratchDir dir;
    const std::string withBlock = dir.path("block.txt"), classic = dir.path("classic.txt");
    // Both files come from the same model and settings, so the extension block is the one thing
    // that sets them apart.
    writeFile(withBlock, savedMapFileBytes(m, s));
    writeFile(classic, encoded(m, s));
    const std::string startUp = "   (not in the file: start-up value)\n";
    struct Case {
        std::string path;
        std::vector<std::string> lines;
    };
    // Each value appears in both cases: teeth 18 against 16, overdrive 5 against 4, slope 300
    // against 250. The classic file must fall back to the start-up value and mark it, not show the
    // edited one.
    const Case cases[] = {
        {withBlock,
         {"  Torque Converter Teeth         18\n", "  Overdrive                      5\n",
          "  Momentary Signal               yes\n", "  Slope 1-2                      300\n",
          "Solenoid table (X energised)\n",
          "  D 2nd Gear      .   .   .   .   .   .   .   .   X\n"}},
        {classic,
         {"  Torque Converter Teeth         16" + startUp,
          "  Overdrive                      4" + startUp,
          "  Momentary Signal               no" + startUp,
          "  Slope 1-2                      250" + startUp,
          "Solenoid table (X energised; CH9 is not in the file: start-up column)\n",
          "  D 2nd Gear      .   .   .   .   .   .   .   .   .\n"}},
    };
    for (const Case& c : cases) {
        const CliOutcome o = runCli("show " + c.path);
        ASSERT_EQ(o.exit, 0) << o.err;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(contains(o.out, line)) << c.path << ": " << line << o.out;
    }
}

TEST(CliCommands, RefusesWhatItCannotUse) {
    ScratchDir dir;
    const std::string good = dir.path("good.txt"), shortMap = dir.path("short.txt");
    const std::string unsendable = dir.path("unsendable.txt");
    writeFile(good, encoded(defaultTuningModel(), ControlSettings{}));
    // One byte short of the 621 that a map file holds.
    writeFile(shortMap, Bytes(620, 0));
    ControlSettings zeroDrive;
    // A zero ratio still encodes to a file that opens, so the refusal comes from the check before
    // sending and not from reading the file.
    zeroDrive.finalDriveRatio = "0";
    writeFile(unsendable, encoded(defaultTuningModel(), zeroDrive));
    Sim sim;
    const std::string port = sim.port();
    struct Case {
        std::string arguments;
        int exit;
        std::string error;
    };
    // Files and ports that cannot be used give 1, mistakes in the command line give 2. The good
    // map serves as a port that exists but is not a serial device, and dir.path with an empty name
    // stands for the folder itself.
    const Case cases[] = {
        {"send " + dir.path("none.txt") + " --port " + port, 1, "Cannot open file '"},
        {"send " + shortMap + " --port " + port, 1, "holds 620 bytes; a PC map file holds 621"},
        {"send " + unsendable + " --port " + port, 1, "Nothing was sent: " + unsendable},
        {"send " + good + " --port /dev/does-not-exist", 1,
         "cannot open /dev/does-not-exist: no such port"},
        {"verify " + good + " --port " + good, 1, "cannot open " + good + ": not a serial port"},
        {"read --port COM0 -o " + dir.path("x.txt"), 1, "cannot open COM0: no such port"},
        {"read --port " + port + " -o " + dir.path("no/such/folder.txt"), 1,
         "cannot write " + dir.path("no/such/folder.txt")},
        {"dump --port " + port + " -o " + dir.path(""), 1, "it is a folder"},
        {"show " + dir.path("none.txt"), 1, "Cannot open file '"},
        {"show", 2, "show needs MAPFILE."},
        {"show " + good + " " + good, 2, "show takes one MAPFILE, not also '" + good + "'."},
        {"send " + good, 2, "send needs MAPFILE and --port PORT."},
        {"dump --port " + port, 2, "dump needs --port PORT and -o IMAGE."},
        {"read --port " + port + " -o a -o b", 2, "-o is given twice."},
        {"read --port " + port + " --output=", 2, "--output needs a file name."},
        {"verify " + good + " --port " + port + " --fast", 2, "unknown option '--fast'."},
    };
    for (const Case& c : cases) {
        const CliOutcome o = runCli(c.arguments);
        EXPECT_EQ(o.exit, c.exit) << c.arguments << "\n" << o.err;
        EXPECT_TRUE(contains(o.err, c.error)) << c.arguments << "\n" << o.err;
        EXPECT_EQ(o.out, "") << c.arguments;
    }
    // Nothing reached the controller.
    EXPECT_EQ(sim.sim.receivedCount(), 0u);
}

TEST(CliCommands, EveryCommandHasHelp) {
    for (const std::string command : {"send", "verify", "read", "dump", "show", "write", "ports"}) {
        // No map, port or output is given, so help has to be handled before the check for missing
        // arguments.
        const CliOutcome o = runCli(command + " --help");
        EXPECT_EQ(o.exit, 0) << command;
        // The prefix test ties the help text to the command asked for, so a general usage text
        // would not pass.
        EXPECT_EQ(o.out.rfind("Usage: tcu-cli " + command, 0), 0u) << o.out;
        EXPECT_TRUE(contains(o.out, "Exit status: 0 done")) << o.out;
        EXPECT_EQ(o.err, "") << command;
    }
}

}  // namespace
