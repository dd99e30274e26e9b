// SPDX-License-Identifier: GPL-3.0-or-later
// The backup Send Map To Chip takes of the controller's calibration, against the simulated
// controller: the core function the window runs on its link, and `tcu-cli send --backup DIR`.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "files/backups.h"
#include "files/map_file.h"
#include "link/link_worker.h"
#include "link/memory_items.h"
#include "model/notifier.h"
#include "model/solenoid_table_rules.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

using namespace simtest;
using namespace std::chrono_literals;

namespace {

// Runs the calibration backup against a simulated controller, once through
// backupControllerCalibration on a link opened here and otherwise through tcu-cli send --backup.
// Tests that expect a backup first give the simulator a calibration unlike the default one. They
// compare the file with tcu-cli read, or with what savedAfterLoad makes of the simulator's memory.
// The failure tests use a silent simulator or bad arguments. The bytes the simulator received then
// show whether a send began, and listBackups shows whether a file was left.
bool containsBytes(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// A controller that holds a calibration unlike the start-up one, a firmware version and an
// error code.
void holdEditedCalibration(tcusim::PtySimulator& sim) {
    // The edits touch gear count, shift map, rpm map, solenoid masks and settings, so a backup
    // holding default values in one of these parts would not match.
    TuningModel m = defaultTuningModel();
    m.gearCount = 4;
    m.economyMap[1][2] = {310, 90};
    m.rpmMap[0][1] = {100, 120};
    m.solenoids.parkMask = 0x05;
    m.solenoids.accPressMask = 0x20;
    m.makeDigitalBits = 2;
    ControlSettings s;
    s.finalDriveRatio = "3.73";
    s.tyreWidthIndex = 6;
    s.a650eTicked = true;
    RecordingNotifier notifier;
    // The address and value pairs go straight into the simulator's memory, not over the serial
    // line, so a test can still tell from the received bytes what the code under test sent.
    for (const MemoryWrite& w : memoryWritesFor(m, s, notifier))
        sim.setMemoryByte(w.address, static_cast<uint8_t>(w.value));
    sim.setFirmwareVersion(1, 6);
    sim.setErrorFlag(3, true);
}

// The map file Load Map From Chip then Save Map To PC give for a memory image.
Bytes savedAfterLoad(const Bytes& memory) {
    // The copy takes exactly image.size() bytes without checking, so memory must hold at least
    // that many.
    MemoryImage image{};
    std::copy(memory.begin(), memory.begin() + image.size(), image.begin());
    LoadedMap map =
        loadedMapFrom(image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
    // The save takes the model and not the solenoid table, so the model's masks must be rebuilt
    // from the loaded table first.
    rebuildSolenoidMasks(map.solenoids, map.model.solenoids);
    return savedMapFileBytes(map.model, map.settings);
}

// Runs backupControllerCalibration on a link of its own to `sim`.
BackupResult backUp(tcusim::PtySimulator& sim, const std::string& folder,
                    RecordingNotifier& messages, const LoadOptions& options = {}) {
    ControllerLink link;
    StopFlag stop;
    link.stop = &stop;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a result. A failed open is recorded and the code runs on.
    EXPECT_EQ(link.port.Open(sim.devicePath().c_str(), 9600, 0), kOpenOk);
    link.connected = true;
    LinkContext context(link, messages, stop, nullptr);
    BackupResult result = backupControllerCalibration(context, folder, options);
    // The port is released here because the first test goes on to reach the same simulator from
    // tcu-cli.
    link.port.Close();
    return result;
}

TEST(Backup, FileIsWhatCliReadWrites) {
    Sim sim;
    holdEditedCalibration(sim.sim);
    ScratchDir dir;
    const std::string folder = dir.path("backups");
    RecordingNotifier messages;
    const BackupResult backup = backUp(sim.sim, folder, messages);
    ASSERT_TRUE(backup.ok) << backup.reason;
    // Success raises no message; the path comes back in the result instead.
    EXPECT_TRUE(messages.messages.empty());
    const std::vector<BackupEntry> backups = listBackups(folder);
    // The scratch folder is new, so one entry means exactly one file was made. ASSERT also keeps
    // front() from being called on an empty list.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups.front().path, backup.path);

    const std::string readPath = dir.path("read.txt");
    const CliOutcome read = runCli("read --port " + sim.port() + " -o " + readPath);
    ASSERT_EQ(read.exit, 0) << read.err;
    const Bytes backupBytes = readFile(backup.path);
    // More bytes than kMapFileSize means the file goes on past the classic map with the extension
    // block.
    ASSERT_GT(backupBytes.size(), kMapFileSize);
    EXPECT_TRUE(backupBytes == readFile(readPath)) << "the backup differs from tcu-cli read";
    // Not the start-up calibration: the controller's own.
    EXPECT_FALSE(backupBytes == encodeMapFile(defaultTuningModel(), ControlSettings{}).bytes);
}

TEST(Backup, AFailedReadWritesNothingAndSaysWhy) {
    tcusim::SimOptions options;
    options.silent = true;
    Sim sim(options);
    ScratchDir dir;
    const std::string folder = dir.path("backups");
    RecordingNotifier messages;
    LoadOptions quick;
    // Shortens the wait for an answer that will not come. Three tries of 300 ms take about 0.9 s,
    // against 15 s for the three 5 s reads of the CLI test below.
    quick.timing.attemptWindow = 300ms;
    const BackupResult backup = backUp(sim.sim, folder, messages, quick);
    EXPECT_FALSE(backup.ok);
    EXPECT_EQ(backup.path, "");
    // rfind from position 0 can match only at the start, so a result of 0 means the reason begins
    // with this text. Whatever follows it is left open.
    EXPECT_EQ(backup.reason.rfind("No backup was taken: the controller's calibration could not "
                                  "be read.\nNo data received from the controller",
                                  0),
              0u)
        << backup.reason;
    EXPECT_TRUE(listBackups(folder).empty());
}

TEST(Backup, CliSendLeavesABackupOfWhatItOverwrote) {
    Sim sim;
    holdEditedCalibration(sim.sim);
    // Taken before the send, which overwrites the memory it is computed from.
    const Bytes overwritten = savedAfterLoad(sim.sim.memory());
    ScratchDir dir;
    const std::string map = dir.path("start.txt");
    writeFile(map, encodeMapFile(defaultTuningModel(), ControlSettings{}).bytes);
    const std::string folder = dir.path("backups");

    const CliOutcome sent = runCli("send " + map + " --port " + sim.port() + " --backup " + folder);
    ASSERT_EQ(sent.exit, 0) << sent.err;
    const std::vector<BackupEntry> backups = listBackups(folder);
    ASSERT_EQ(backups.size(), 1u);
    // The whole output is compared, so the order counts: backup path first, then the send, then
    // the verification that runs when --no-verify is not given.
    EXPECT_EQ(sent.out, "saved the controller's calibration in " + backups.front().path +
                            "\nsent " + map + " to " + sim.port() + "\nSent and verified.\n");
    // This match is what proves the order of the steps: a read made after the send would have
    // saved the start-up map instead.
    EXPECT_TRUE(readFile(backups.front().path) == overwritten);
    // The send went out after the read: the controller now holds the start-up map.
    const Bytes received = sim.sim.received();
    EXPECT_TRUE(containsBytes(received, dumpRequest()));
    EXPECT_TRUE(containsBytes(received, enterProgramMode()));
    EXPECT_FALSE(savedAfterLoad(sim.sim.memory()) == overwritten);
}

// 3 unanswered memory reads of 5 s each: the controller stays as it was.
TEST(Backup, CliSendWithoutAReadableControllerSendsNothing) {
    tcusim::SimOptions options;
    options.silent = true;
    Sim sim(options);
    ScratchDir dir;
    const std::string map = dir.path("start.txt");
    writeFile(map, encodeMapFile(defaultTuningModel(), ControlSettings{}).bytes);
    const std::string folder = dir.path("backups");
    const CliOutcome o = runCli("send " + map + " --port " + sim.port() + " --backup=" + folder);
    // Exit status 4 stands for a failed exchange with the controller, apart from 1 for unusable
    // files and 2 for command line mistakes.
    EXPECT_EQ(o.exit, 4) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(contains(o.err, "No data received from the controller")) << o.err;
    EXPECT_TRUE(contains(o.err,
                         "Nothing was sent: the controller's calibration could not be "
                         "read for the backup."))
        << o.err;
    EXPECT_TRUE(listBackups(folder).empty());
    const Bytes received = sim.sim.received();
    // The request did go out, so the failure comes from the missing answer and not from a port
    // that was never used.
    EXPECT_TRUE(containsBytes(received, dumpRequest()));
    EXPECT_FALSE(containsBytes(received, enterProgramMode())) << "something was sent";
}

TEST(Backup, CliBackupOptionErrors) {
    Sim sim;
    ScratchDir dir;
    const std::string map = dir.path("start.txt");
    writeFile(map, encodeMapFile(defaultTuningModel(), ControlSettings{}).bytes);
    // A plain file under this name makes file/backups impossible to create as a folder.
    writeFile(dir.path("file"), Bytes{1});
    const std::string send = "send " + map + " --port " + sim.port();
    struct Case {
        std::string arguments;
        int exit;
        std::string error;
    };
    // The second case names a map file that does not exist and still gets the option error, so the
    // command line is checked before the map is opened. Only the unusable folder gives 1; the
    // others are mistakes in the command line and give 2.
    const Case cases[] = {
        {send + " --backup", 2, "--backup needs a folder."},
        {"send " + dir.path("none.txt") + " --port " + sim.port() + " --backup", 2,
         "--backup needs a folder."},
        {send + " --backup=", 2, "--backup needs a folder."},
        {send + " --backup a --backup b", 2, "--backup is given twice."},
        {send + " --backup " + dir.path("file/backups"), 1,
         "cannot use the backup folder " + dir.path("file/backups")},
        {"verify " + map + " --port " + sim.port() + " --backup x", 2,
         "unknown option '--backup'."},
    };
    for (const Case& c : cases) {
        const CliOutcome o = runCli(c.arguments);
        EXPECT_EQ(o.exit, c.exit) << c.arguments << "\n" << o.err;
        EXPECT_TRUE(contains(o.err, c.error)) << c.arguments << "\n" << o.err;
        EXPECT_EQ(o.out, "") << c.arguments;
    }
    // The count runs over the whole test, so one check after the loop covers all the cases.
    EXPECT_EQ(sim.sim.receivedCount(), 0u);
    // Help wins over the missing folder: the same bare --backup gives status 2 without --help.
    const CliOutcome help = runCli("send --help --backup");
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(contains(help.out, "--backup DIR")) << help.out;
}

}  // namespace
