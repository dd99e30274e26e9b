// SPDX-License-Identifier: GPL-3.0-or-later
// Connect and disconnect against real pseudo-terminals: what the user is told when a port does
// not open, what a failed re-connect does to a working connection, and the quit bytes.

#include <gtest/gtest.h>
#include <poll.h>

#include <string>

#include "../support/holding_process.h"
#include "link/connection.h"
#include "model/notifier.h"
#include "port_test_pty.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

using namespace simtest;

namespace {

const std::string kFailed = "Failed to connect to comport!\n";

class Connect : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(pty.ok());
    }
    bool connect(const std::string& field) {
        return connectToController(link, field, dir.path("COMPORT.txt"), notifier);
    }
    std::string lastMessage() const {
        return notifier.messages.empty() ? "" : notifier.messages.back().text;
    }

    ScratchDir dir;
    TestPty pty;
    ControllerLink link;
    RecordingNotifier notifier;
};

TEST_F(Connect, FailureNamesThePortAndTheReason) {
    writeFile(dir.path("plain.txt"), text("x"));
    SerialPort holder;
    ASSERT_EQ(holder.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    const std::pair<std::string, std::string> cases[] = {
        {"COM0", "Port COM0: no such port."},
        {"/dev/no-such-tty", "Port /dev/no-such-tty: no such port."},
        {" COM123X ", "Port COM123 (/dev/ttyS122): no such port."},
        {dir.path("plain.txt"), "Port " + dir.path("plain.txt") + ": not a serial port."},
        {pty.slavePath(), "Port " + pty.slavePath() + ": in use by another program."},
    };
    for (const auto& [field, line] : cases) {
        notifier.messages.clear();
        EXPECT_FALSE(connect(field)) << field;
        EXPECT_FALSE(link.connected) << field;
        ASSERT_EQ(notifier.messages.size(), 1u) << field;
        EXPECT_EQ(notifier.messages[0].text, kFailed + line) << field;
        EXPECT_EQ(notifier.messages[0].caption, "Message");
        EXPECT_EQ(readFile(dir.path("COMPORT.txt")), text(field)) << "kept as typed";
    }
}

// An empty port field is no port: nothing is opened, sent or remembered, and the message says
// how to choose one. A working connection stays.
TEST_F(Connect, EmptyFieldSaysNoPortIsChosen) {
    writeFile(dir.path("COMPORT.txt"), text("COM3"));
    auto expectRefused = [&](const std::string& field) {
        notifier.messages.clear();
        EXPECT_FALSE(connect(field));
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].text, noPortChosenMessage());
        EXPECT_EQ(notifier.messages[0].caption, "Message");
    };
    for (const char* field : {"", "   "}) {
        expectRefused(field);
        EXPECT_FALSE(link.connected);
        EXPECT_EQ(readFile(dir.path("COMPORT.txt")), text("COM3")) << "still remembered";
    }
    ASSERT_TRUE(connect(pty.slavePath()));
    expectRefused("");
    EXPECT_TRUE(link.connected && link.port.isOpen()) << "the working line stays";
}

// A port another program holds is refused naming the program, here one that took no lock; the
// simulated controller in this process is the line's far end, never a holder.
TEST_F(Connect, BusyPortNamesTheProgramHoldingIt) {
    tcusim::PtySimulator sim;
    ASSERT_TRUE(sim.start());
    HoldingProcess other(sim.devicePath());
    ASSERT_TRUE(other.running());
    EXPECT_FALSE(connect(sim.devicePath()));
    EXPECT_EQ(lastMessage(), kFailed + "Port " + sim.devicePath() +
                                 ": in use by another program: sleep (pid " +
                                 std::to_string(other.pid()) + ").");
    EXPECT_FALSE(link.connected);
    other.end();
    notifier.messages.clear();
    EXPECT_TRUE(connect(sim.devicePath()));
    EXPECT_TRUE(notifier.messages.empty());
    disconnect(link);
    EXPECT_TRUE(sim.waitForReceived(20, 2000));
    EXPECT_EQ(sim.received(), repeat(text("QTQT"), 5)) << "nothing went to the line before";
}

// A demo run remembers no port: connecting leaves the file as it was.
TEST_F(Connect, PortMemoryOffLeavesTheFileAlone) {
    writeFile(dir.path("COMPORT.txt"), text("COM3"));
    setPortMemory(false);
    EXPECT_TRUE(connect(pty.slavePath()));
    EXPECT_FALSE(connect("/dev/no-such-tty"));
    setPortMemory(true);
    EXPECT_EQ(readFile(dir.path("COMPORT.txt")), text("COM3"));
}

// Open closes the working line before it tries the new name; the message says so.
TEST_F(Connect, FailedReconnectSaysItClosedTheWorkingConnection) {
    ASSERT_TRUE(connect(pty.slavePath()));
    EXPECT_FALSE(connect("/dev/no-such-tty"));
    EXPECT_EQ(lastMessage(), kFailed + "Port /dev/no-such-tty: no such port.\nThe connection to " +
                                 pty.slavePath() + " was closed; the tool is not connected.");
    EXPECT_FALSE(link.connected);
    EXPECT_FALSE(link.port.isOpen());
    EXPECT_NE(pty.masterEvents() & POLLHUP, 0) << "the old line is still open";
}

TEST_F(Connect, SpacesAroundTheNameAreNotPartOfIt) {
    link.lost = true;  // as after a line that failed
    ASSERT_TRUE(connect("  " + pty.slavePath() + "\t "));
    EXPECT_TRUE(link.connected);
    EXPECT_FALSE(link.lost) << "a new connection starts healthy";
    EXPECT_EQ(link.port.name(), pty.slavePath());
    EXPECT_EQ(readFile(dir.path("COMPORT.txt")), text("  " + pty.slavePath() + "\t "));
    EXPECT_TRUE(notifier.messages.empty());
}

// disconnect tells whether the quit bytes went out; it always ends disconnected and closed.
TEST_F(Connect, DisconnectReportsWhetherTheQuitBytesWentOut) {
    struct Case {
        const char* name;
        bool open;
        bool hangUp;
        bool sent;
    };
    const Case cases[] = {
        {"healthy line", true, false, true},
        {"hung-up line", true, true, false},
        {"never connected", false, false, true},
    };
    for (const Case& c : cases) {
        TestPty line;
        ASSERT_TRUE(line.ok());
        ControllerLink l;
        if (c.open) {
            ASSERT_TRUE(
                connectToController(l, line.slavePath(), dir.path("COMPORT.txt"), notifier));
        }
        if (c.hangUp) line.closeMaster();
        EXPECT_EQ(disconnect(l), c.sent) << c.name;
        EXPECT_FALSE(l.connected) << c.name;
        EXPECT_FALSE(l.lost) << c.name;
        EXPECT_FALSE(l.port.isOpen()) << c.name;
        if (c.open && !c.hangUp) {
            EXPECT_EQ(line.readMaster(20), repeat(text("QTQT"), 5)) << c.name;
        }
    }
}

}  // namespace
