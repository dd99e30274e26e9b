// SPDX-License-Identifier: GPL-3.0-or-later
// A line that fails under the programming primitives, and operations that are asked to stop:
// the primitives report it, the link remembers a lost line, and what reached the controller
// ends on a whole frame or command.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/connection.h"
#include "link/controller_link.h"
#include "link/link_worker.h"
#include "port_test_pty.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

using namespace simtest;

namespace {

const uint8_t kQuit[] = {'Q', 'T'};

const std::pair<const char*, std::function<bool(ControllerLink&)>> kPrimitives[] = {
    {"sendByte", [](ControllerLink& l) { return sendByte(l, 0x42); }},
    {"sendBytes", [](ControllerLink& l) { return sendBytes(l, kQuit, 2); }},
    {"enterProgramMode", [](ControllerLink& l) { return enterProgramMode(l); }},
    {"writeByteAt", [](ControllerLink& l) { return writeByteAt(l, 0x11, 256); }},
    {"leaveProgramMode", [](ControllerLink& l) { return leaveProgramMode(l); }},
};

bool endsWith(const Bytes& bytes, const Bytes& tail) {
    return bytes.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size()));
}

// Everything the simulator received, once it ends with `tail` (or after a 5 s limit).
Bytes receivedEndingWith(const tcusim::PtySimulator& sim, const Bytes& tail) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Bytes got = sim.received();
    while (!endsWith(got, tail) && std::chrono::steady_clock::now() < end) {
        sim.waitForReceived(got.size() + 1, 100);
        got = sim.received();
    }
    return got;
}

// Every primitive reports a line that is gone: the port closed while connected, the other end
// hung up, or a failure seen earlier. Only a closed port while not connected is no failure.
TEST(LineFailure, EveryPrimitiveReportsALostLine) {
    struct Situation {
        const char* name;
        std::function<void(TestPty&, ControllerLink&)> make;
        bool connected;
        bool expected;
    };
    const Situation situations[] = {
        {"closed, not connected", [](TestPty&, ControllerLink& l) { l.port.Close(); }, false, true},
        {"closed while connected", [](TestPty&, ControllerLink& l) { l.port.Close(); }, true,
         false},
        {"hung up", [](TestPty& p, ControllerLink&) { p.closeMaster(); }, true, false},
        {"lost before", [](TestPty&, ControllerLink& l) { l.lost = true; }, true, false},
    };
    for (const Situation& s : situations) {
        for (const auto& [name, primitive] : kPrimitives) {
            TestPty pty;
            ASSERT_TRUE(pty.ok());
            ControllerLink link;
            ASSERT_EQ(link.port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
            link.connected = s.connected;
            s.make(pty, link);
            EXPECT_EQ(primitive(link), s.expected) << s.name << ": " << name;
            EXPECT_EQ(link.lost, !s.expected) << s.name << ": " << name;
            // A second call after the failure sends nothing either.
            EXPECT_EQ(primitive(link), s.expected) << s.name << ": " << name << " again";
            if (pty.master() >= 0) {
                EXPECT_TRUE(pty.readMaster(1, 100).empty()) << s.name << ": " << name;
            }
        }
    }
}

// The controller hangs up in the middle of a transfer: the writer's loop ends at the first
// failed write, nothing more is attempted, and the message names the port.
TEST(LineFailure, TransferStopsAtTheFirstFailedWrite) {
    tcusim::SimOptions options;
    options.hangupAfter = 30 + 2 * 20 + 3;
    tcusim::PtySimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    const std::string device = sim.devicePath();
    ControllerLink link;
    ASSERT_EQ(link.port.Open(device.c_str(), 9600, 0), kOpenOk);
    link.connected = true;

    bool ok = enterProgramMode(link);
    int written = 0;
    // The loop can only end through a failed write; the bound turns a bug into a failure.
    while (ok && written < 100000) {
        ok = writeByteAt(link, 0x20 + written % 8, 300 + written % 8);
        if (ok) ++written;
    }
    EXPECT_FALSE(ok) << "wrote " << written << " bytes into a hung-up line";
    EXPECT_TRUE(link.lost);
    EXPECT_FALSE(leaveProgramMode(link));
    EXPECT_TRUE(link.connected) << "the connection stays until Disconnect";

    Bytes expected =
        enterProgramMode() + writeBytes(300, 0x20) + writeBytes(301, 0x21) + writeBytes(302, 0x22);
    expected.resize(static_cast<size_t>(options.hangupAfter));
    EXPECT_EQ(sim.received(), expected);
    EXPECT_EQ(interruptionMessage(link, "the economy map transfer"),
              "Connection lost on " + device +
                  ": the economy map transfer did not finish. Check the cable and the "
                  "controller's power, then connect again.");
    sim.stop();
}

// Operations run on the link worker against the simulator, stopped from the submitting thread.
class LineStop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.ok());
        ASSERT_TRUE(sim.start(&m_error)) << m_error;
    }
    void TearDown() override { sim.stop(); }

    // Connects the worker's link to the simulator (as the Connect button does).
    bool connect(LinkContext& c) {
        return connectToController(c.link, sim.devicePath(), m_dir.path("COMPORT.txt"), c.messages);
    }

    tcusim::PtySimulator sim;
    LinkWorker worker;

private:
    ScratchDir m_dir;
    std::string m_error;
};

// A transfer that would never end stops between two frames, still leaves programming mode and
// says it was stopped, not that the line was lost.
TEST_F(LineStop, StoppedTransferEndsOnAWholeFrameAndLeavesProgramMode) {
    struct Outcome {
        bool entered = false;
        long written = 0;
        bool left = false;
        std::string message;
    };
    auto future = worker.submit([this](LinkContext& c) {
        Outcome o;
        if (!connect(c)) return o;
        o.entered = enterProgramMode(c.link);
        while (writeByteAt(c.link, 0x5A, 700)) ++o.written;
        o.left = leaveProgramMode(c.link);
        o.message = interruptionMessage(c.link, "the economy map transfer");
        return o;
    });
    ASSERT_TRUE(sim.waitForReceived(30 + 200, 5000));
    worker.stopCurrent();
    const auto result = future.get();
    EXPECT_EQ(result.status, LinkStatus::Stopped);
    ASSERT_TRUE(result.value.has_value());
    const Outcome& o = *result.value;
    EXPECT_TRUE(o.entered);
    EXPECT_TRUE(o.left) << "a stop does not cut the leave command";
    EXPECT_EQ(o.message, "The economy map transfer was stopped before it finished.");
    EXPECT_FALSE(worker.state().lost);

    const Bytes got = receivedEndingWith(sim, leaveProgramMode());
    ASSERT_TRUE(endsWith(got, leaveProgramMode()));
    ASSERT_GE(got.size(), 60u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 30), enterProgramMode());
    const Bytes frames(got.begin() + 30, got.end() - 30);
    ASSERT_EQ(frames.size() % 5, 0u) << "a frame was cut";
    EXPECT_EQ(frames, repeat(writeFrame(2, 190, 0x5A), static_cast<int>(frames.size() / 5)));
    EXPECT_GE(static_cast<long>(frames.size() / 5), 4 * o.written);
    EXPECT_LT(static_cast<long>(frames.size() / 5), 4 * o.written + 4);
    EXPECT_FALSE(sim.inProgramMode());
}

// A stop during the program-mode wait ends it; the controller saw only whole commands.
TEST_F(LineStop, StopEndsTheProgramModeWait) {
    auto future = worker.submit([this](LinkContext& c) {
        long entered = 0;
        if (!connect(c)) return -1L;
        while (enterProgramMode(c.link)) ++entered;
        return entered;
    });
    ASSERT_TRUE(sim.waitForReceived(30, 5000));
    worker.stopCurrent();
    const auto result = future.get();
    EXPECT_EQ(result.status, LinkStatus::Stopped);
    ASSERT_TRUE(result.value.has_value());
    EXPECT_GE(*result.value, 0);
    // A marker after the stopped operation shows where its bytes end.
    ASSERT_TRUE(worker.submit([](LinkContext& c) { return sendByte(c.link, 'Z'); })
                    .get()
                    .value.value_or(false));
    Bytes got = receivedEndingWith(sim, text("Z"));
    ASSERT_TRUE(endsWith(got, text("Z")));
    got.pop_back();
    ASSERT_EQ(got.size() % 3, 0u) << "a command was cut";
    EXPECT_EQ(got, repeat(text("RDM"), static_cast<int>(got.size() / 3)));
}

}  // namespace
