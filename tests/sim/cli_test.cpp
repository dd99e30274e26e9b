// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli against the simulated controller over a pseudo-terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "link/serial_port.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"
#include "version.h"

using namespace simtest;

namespace {

// Runs tcu-cli as a separate program and checks its exit code and exact messages, mostly for the
// write command. The fixture starts a simulator before each of its tests and stops it afterwards,
// so a test can compare the tool's report with the controller's memory. Tests that need special
// simulator options, or no controller, stand outside the fixture. Exit codes tell failures apart:
// 1 for a port that does not open, 2 for bad arguments, 3 for a line lost during the write.
class Cli : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a working
    // simulator; TearDown is still called.
    void SetUp() override { ASSERT_TRUE(sim.start(&m_error)) << m_error; }
    void TearDown() override { sim.stop(); }

    tcusim::PtySimulator sim;

private:
    std::string m_error;
};

TEST_F(Cli, WriteStoresBytesAtTheirAddresses) {
    // Both spellings of the option, with a space and with an equals sign, must give the same
    // result.
    for (const std::string& port : {"--port " + sim.devicePath(), "--port=" + sim.devicePath()}) {
        const auto before = sim.memory();
        const size_t received = sim.receivedCount();
        const CliOutcome o = runCli("write " + port + " 255=1 256=2 1025=3");
        ASSERT_EQ(o.exit, 0) << port << ": " << o.err;
        EXPECT_EQ(o.out, "wrote 3 byte(s) to " + sim.devicePath() + "\n");
        // 30 bytes enter programming mode, each of the three values takes 20, and 30 leave it: 120
        // in all. Memory is compared only once they have arrived, as the tool may exit before the
        // simulator has read everything.
        ASSERT_TRUE(sim.waitForReceived(received + 30 + 3 * 20 + 30, 5000));
        // Starting from the full earlier contents means a stray write to any other address also
        // fails the comparison.
        auto expected = before;
        expected[255] = 1;
        expected[256] = 2;
        expected[1025] = 3;
        EXPECT_EQ(sim.memory(), expected) << port;
        EXPECT_FALSE(sim.inProgramMode());
        // Clears the three values so the second spelling has to write them again; left in place,
        // they would let a write that did nothing pass.
        for (unsigned address : {255u, 256u, 1025u}) sim.setMemoryByte(address, 0);
    }
}

// The controller hangs up after 10 bytes: the write stops there, says so, and exits 3.
TEST(CliLineLost, WriteOnAHungUpLineFailsAndSaysSo) {
    tcusim::SimOptions options;
    // Ten bytes fall inside the 30 that enter programming mode, so the line goes before the first
    // value is sent.
    options.hangupAfter = 10;
    tcusim::PtySimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    const CliOutcome o = runCli("write --port " + sim.devicePath() + " 255=1 256=2 1025=3");
    EXPECT_EQ(o.exit, 3) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(contains(o.err, "Connection lost on " + sim.devicePath())) << o.err;
    sim.stop();
}

// Where a port does not open, the reason is the one the window gives.
TEST_F(Cli, CannotOpenGivesTheReason) {
    ScratchDir dir;
    writeFile(dir.path("plain.txt"), text("x"));
    // Stays open until the test returns, so the tool, as another process, meets a port in use in
    // the last case.
    SerialPort holder;
    ASSERT_EQ(holder.Open(sim.devicePath().c_str(), 9600, 0), kOpenOk);
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/does-not-exist", "cannot open /dev/does-not-exist: no such port"},
        {"COM0", "cannot open COM0: no such port"},
        {dir.path("plain.txt"), "cannot open " + dir.path("plain.txt") + ": not a serial port"},
        {sim.devicePath(), "cannot open " + sim.devicePath() + ": in use by another program"},
    };
    for (const auto& [port, message] : cases) {
        const CliOutcome o = runCli("write --port '" + port + "' 1=2");
        EXPECT_EQ(o.exit, 1) << port;
        // The whole error text is compared, so the tool may print nothing besides this one line.
        EXPECT_EQ(o.err, "tcu-cli: " + message + "\n") << port;
    }
}

// A port the user may not open. Root may open anything, so as root the tool runs as nobody
// against the simulator's line (a terminal not open to others, like a port outside dialout).
TEST_F(Cli, PermissionDeniedNamesTheDialoutGroup) {
    ScratchDir dir;
    std::string port = dir.path("locked");
    std::string prefix;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root without setpriv";
        port = sim.devicePath();
        // Owner access only: the user the tool is switched to below gets no rights on the
        // terminal.
        ASSERT_EQ(chmod(port.c_str(), 0600), 0);
        // Dropping the extra groups matters too, since one kept from root could give access.
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    } else {
        // A plain file will do here: mode 0 refuses even its owner, so opening fails before it can
        // matter that this is no serial port.
        writeFile(port, text("x"));
        ASSERT_EQ(chmod(port.c_str(), 0), 0);
    }
    const CliOutcome o = runCli("write --port " + port + " 1=2", prefix);
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_EQ(o.err, "tcu-cli: cannot open " + port +
                         ": permission denied (join the dialout group: sudo usermod -aG dialout "
                         "$USER, then log out and in again)\n");
}

TEST(CliArguments, RefusesWhatItDoesNotKnow) {
    struct Case {
        const char* arguments;
        int exit;
        const char* error;
    };
    // The first two cases sit one past the limits: 1025 is accepted as an address elsewhere, and
    // 255 is the largest byte. Mixing the two spellings of --port still counts as giving it twice.
    // /dev/null could not serve as a port, but exit code 2 shows the arguments are refused first.
    const Case cases[] = {
        {"write --port /dev/null 1026=2", 2, "'1026=2' is not ADDRESS=VALUE"},
        {"write --port /dev/null 5=256", 2, "'5=256' is not ADDRESS=VALUE"},
        {"write --port /dev/null 5=1 extra", 2, "'extra' is not ADDRESS=VALUE"},
        {"write --port /dev/null --verbose 5=1", 2, "unknown option '--verbose'"},
        {"write --port=/dev/null --port /dev/null 5=1", 2, "--port is given twice"},
        {"write --port= 5=1", 2, "--port needs a port name"},
        {"write 5=1 --port", 2, "--port needs a port name"},
        {"write 5=1", 2, "write needs --port PORT"},
        {"ports extra", 2, "ports takes no arguments"},
        {"--help extra", 2, "--help takes no arguments"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"", 2, "Usage: tcu-cli"},
    };
    for (const Case& c : cases) {
        const CliOutcome o = runCli(c.arguments);
        EXPECT_EQ(o.exit, c.exit) << c.arguments;
        // Only a part of the text is required, so usage help may surround the message.
        EXPECT_TRUE(contains(o.err, c.error)) << c.arguments << ": " << o.err;
        EXPECT_EQ(o.out, "") << c.arguments;
    }
}

// Help that was asked for goes to standard output with exit code 0, whereas an empty command line
// gets the usage as an error with code 2.
TEST(CliArguments, HelpAndVersion) {
    const CliOutcome help = runCli("--help");
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(contains(help.out, "--port=PORT")) << help.out;
    const CliOutcome version = runCli("--version");
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, std::string("tcu-cli ") + kProgramVersion + "\n");
}

}  // namespace
