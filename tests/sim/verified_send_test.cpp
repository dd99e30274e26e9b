// SPDX-License-Identifier: GPL-3.0-or-later
// Sends that end verified, and sending only what changed, against the simulated controller.

#include "transfers/verified_send.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "model/tuning_model.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"
#include "transfers/send_plan.h"

using namespace simtest;

namespace {

// The controller holds the plan's bytes at every address the send writes.
void expectHoldsPlan(const Bytes& memory, const LastWrites& plan) {
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        if (plan[a]) {
            EXPECT_EQ(memory[a], *plan[a]) << "address " << a;
        }
    }
}

// What the send of a map file writes, opened as a freshly started window opens it.
LastWrites planOfFile(const std::string& path) {
    const OpenedAtStartUp opened = openedAtStartUp(path);
    const StreamWrites plan = planSendAll(opened.model, opened.settings);
    EXPECT_TRUE(plan.ok) << plan.error;
    return plan.last;
}

// Write frames in a received stream (each frame counted once per repetition).
size_t writeFramesIn(const Bytes& received) {
    size_t frames = 0;
    for (size_t i = 0; i + 5 <= received.size(); ++i) {
        if (received[i] == 0x0D && received[i + 4] == 0x0A) {
            ++frames;
            i += 4;
        }
    }
    return frames;
}

}  // namespace

TEST(VerifiedSend, PlanFindsWhatChangedAndLeavesTheControllersOwnBytes) {
    const TuningModel model = defaultTuningModel();
    const StreamWrites plan = planSendAll(model, ControlSettings{});
    ASSERT_TRUE(plan.ok) << plan.error;
    ASSERT_GT(plan.frames, 0u);

    MemoryImage before{};
    before[errorFlagAddress(2)] = 100;  // a flag the controller set: never "repaired"
    const MemoryImage expected = expectedAfterSend(plan.last, before);
    EXPECT_EQ(expected[errorFlagAddress(2)], 100);
    EXPECT_TRUE(differingAddresses(expected, expected).empty());

    MemoryImage image = expected;
    image[errorFlagAddress(1)] = 100;
    image[shiftMapPointAddress(0, 3)] ^= 1;
    EXPECT_EQ(differingAddresses(expected, image),
              std::vector<unsigned>{shiftMapPointAddress(0, 3)});

    // One shift point changed: its two bytes, not the whole map.
    TuningModel edited = model;
    edited.economyMap[0][1].x += 5;
    edited.economyMap[0][1].y -= 6;
    const StreamWrites editedPlan = planSendAll(edited, ControlSettings{});
    const std::vector<MemoryWrite> writes = changedWrites(editedPlan.last, expected);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(itemsTouched(writes), 1u);
    EXPECT_TRUE(changedWrites(plan.last, expected).empty());
}

// The window sends its calibration as drawn (the default duty and oil curves have dots between
// the steps a map file keeps) and saves it; tcu-cli verify of that file finds the controller
// holds what the file sends, the curves' fits included, and a send of the file writes the same.
TEST(VerifiedSend, TheWindowsSendAndTheSavedFileAgree) {
    TuningModel model = defaultTuningModel();
    model.ch8DutyCurve[2] = {61, 121};
    model.oilCompensationCurves[12] = {91, 251};
    const ControlSettings settings;
    ScratchDir dir;
    const std::string map = dir.path("saved.txt");
    ASSERT_TRUE(saveMapFile(map, model, settings).ok());

    Sim sim;
    SimLink line(sim.sim);
    const VerifiedSend sent =
        readThenSend(line.context, model, settings, SendScope::Everything, std::nullopt, true);
    line.link.port.Close();
    ASSERT_TRUE(sent.sent && sent.verify.exact) << verifyOutcomeText(sent.verify, sent.expected);

    const CliOutcome verified = runCli("verify " + map + " --port " + sim.port());
    EXPECT_EQ(verified.exit, 0) << verified.out << verified.err;
    EXPECT_TRUE(contains(verified.out, "Send Map To Chip writes match")) << verified.out;
    const LastWrites window = planSendAll(model, settings).last;
    const LastWrites file = planOfFile(map);
    for (unsigned a = 0; a < kControllerMemorySize; ++a)
        EXPECT_EQ(file[a], window[a]) << "address " << a;
    // Every part of the calibration is in the plan the verification checks.
    for (unsigned a : {419u, 428u, 804u, 819u, 820u, 841u, 857u, 867u, 958u, 988u})
        EXPECT_TRUE(window[a].has_value()) << "address " << a;
}

// One bit in a hundred of what the controller hears is flipped: write frames land wrong or at
// another address, and the read-back finds and repairs every one.
TEST(VerifiedSend, CliSendRepairsWhatANoisyLineBroke) {
    tcusim::SimOptions options;
    options.rxCorruptProbability = 0.01;
    options.seed = 11;
    Sim sim(options);
    ScratchDir dir;
    const std::string map = dir.path("start.txt");
    writeFile(map, encoded(defaultTuningModel(), ControlSettings{}));

    const CliOutcome o = runCli("send " + map + " --port " + sim.port());
    ASSERT_EQ(o.exit, 0) << o.out << o.err;
    EXPECT_TRUE(contains(o.out, "Sent and verified (")) << o.out;
    EXPECT_GT(sim.sim.rxCorruptedBytes(), 0);
    expectHoldsPlan(sim.sim.memory(), planOfFile(map));
}

TEST(VerifiedSend, CliSendChangesWritesOnlyTheDifferingBytes) {
    Sim sim;
    ScratchDir dir;
    const std::string start = dir.path("start.txt"), edited = dir.path("edited.txt");
    writeFile(start, encoded(defaultTuningModel(), ControlSettings{}));
    TuningModel model = defaultTuningModel();
    model.economyMap[0][1].x += 5;
    writeFile(edited, encoded(model, ControlSettings{}));

    // The controller already holds the start-up map.
    const LastWrites startPlan = planOfFile(start);
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        if (startPlan[a]) sim.sim.setMemoryByte(a, *startPlan[a]);
    }
    const CliOutcome o = runCli("send " + edited + " --port " + sim.port() + " --changes");
    ASSERT_EQ(o.exit, 0) << o.out << o.err;
    EXPECT_TRUE(contains(o.out, "sent 1 byte of 1 item that differs from")) << o.out;
    EXPECT_TRUE(contains(o.out, "Sent and verified.")) << o.out;
    EXPECT_EQ(writeFramesIn(sim.sim.received()), 4u);
    expectHoldsPlan(sim.sim.memory(), planOfFile(edited));

    const CliOutcome again = runCli("send " + edited + " --port " + sim.port() + " --changes");
    ASSERT_EQ(again.exit, 0) << again.out << again.err;
    EXPECT_TRUE(contains(again.out, "nothing to send")) << again.out;
}

// Bytes the controller does not keep (a stuck cell) are reported by item, exit status 5.
TEST(VerifiedSend, CliSendReportsWhatStillDiffers) {
    Sim sim;
    ScratchDir dir;
    const std::string map = dir.path("start.txt");
    writeFile(map, encoded(defaultTuningModel(), ControlSettings{}));
    const unsigned stuck = shiftMapPointAddress(0, 0);
    sim.sim.setStuckByte(stuck, 77);
    const CliOutcome o = runCli("send " + map + " --port " + sim.port());
    EXPECT_EQ(o.exit, 5) << o.out << o.err;
    EXPECT_TRUE(contains(o.err, "1 byte still differs after 3 rounds of writing it again"))
        << o.err;
    EXPECT_TRUE(contains(o.err, "address " + std::to_string(stuck) + " (Economy Map)")) << o.err;
}

// Ctrl-C stops a send between whole frames: the controller leaves programming mode and the
// report says what it holds.
TEST(VerifiedSend, CliSendStoppedByCtrlCSaysWhatTheControllerHolds) {
    ScratchDir dir;
    const std::string link = dir.path("ttyTCU"), rx = dir.path("rx.bin");
    Child sim(TCU_SIM_BINARY, {"--link", link, "--baud", "9600", "--rx-log", rx},
              dir.path("sim.out"), dir.path("sim.err"));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(link); }));
    const std::string map = dir.path("start.txt");
    writeFile(map, encoded(defaultTuningModel(), ControlSettings{}));

    Child send(TCU_CLI_BINARY, {"send", map, "--port", link}, dir.path("send.out"),
               dir.path("send.err"));
    // Past the read before the send and into the writes.
    ASSERT_TRUE(eventually([&] { return readFile(rx).size() > 1500; }));
    send.signal(SIGINT);
    EXPECT_EQ(send.wait(), 3);
    const std::string err = textOf(dir.path("send.err"));
    EXPECT_TRUE(contains(err, "Send Map To Chip: cancelled ")) << err;
    EXPECT_TRUE(contains(err, "the controller holds a partly written calibration")) << err;
    // The simulator takes the bytes at 9600 baud, seconds behind the tool, and a transfer can
    // leave programming mode twice: the line is judged once it has been quiet for a while.
    size_t seen = 0;
    const auto quiet = [&] {
        const size_t now = readFile(rx).size();
        const bool same = now == seen;
        seen = now;
        if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return same;
    };
    ASSERT_TRUE(eventually(quiet));
    const Bytes received = readFile(rx), leave = leaveProgramMode();
    ASSERT_GE(received.size(), leave.size());
    EXPECT_EQ(Bytes(received.end() - leave.size(), received.end()), leave)
        << "the controller left programming mode";
}
