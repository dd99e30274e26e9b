// SPDX-License-Identifier: GPL-3.0-or-later
// The live and graph streams on the link worker against the simulated controller over a
// pseudo-terminal: the exact bytes that start, pause, resume and stop them, the frames that
// arrive decoded, the re-request after two seconds of silence, and a line that goes away.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "live/live_streams.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

namespace {

using namespace std::chrono_literals;
using namespace simtest;

// Polls every 5 ms until the condition holds or the limit passes, then evaluates it once more and
// returns that answer, so a condition that turns true during the last sleep still counts. Each
// call therefore evaluates the condition at least twice: it must be cheap, repeatable and stay
// true once it is true.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return condition();
}

// Ticks the simulator may have reached during a test.
constexpr uint64_t kTicks = 3000;

// The simulated vehicle is the same on every run: a controller of its own, driven tick by tick
// with the same (empty) memory, sends the frames the simulator can have sent.
bool isSimulatorLiveFrame(const LiveValues& values) {
    tcusim::ControllerCore core;
    // Ticks 0 to 2999 are tried in order. A frame from a later tick would be reported as foreign,
    // so kTicks has to stay above what the longest test in this file can reach.
    for (uint64_t t = 0; t < kTicks; ++t) {
        core.advanceTo(t);
        const auto f = core.liveFrame();
        LiveFrameBytes frame;
        std::copy(f.begin(), f.end(), frame.begin());
        // Decoded values are compared, not raw bytes, so the received frame does not have to be
        // kept in its raw form.
        if (decodeLiveFrame(frame) == values) return true;
    }
    return false;
}

// The same search for graph frames, with a core of its own so that it starts again at tick 0.
bool isSimulatorGraphFrame(const GraphSample& sample) {
    tcusim::ControllerCore core;
    for (uint64_t t = 0; t < kTicks; ++t) {
        core.advanceTo(t);
        if (graphSampleOf(core.graphFrame().data()) == sample) return true;
    }
    return false;
}

// A simulator and a worker connected to it.
class Bench {
public:
    explicit Bench(tcusim::SimOptions options) : sim(std::move(options)) {}

    // Starts the simulator first, because its device path is needed for the open, then opens the
    // port inside a worker operation and blocks until that is done. A failed open, or an operation
    // that brings back no value, gives false, so callers assert the result.
    bool connect() {
        std::string error;
        if (!sim.start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        const std::string device = sim.devicePath();
        return worker
            .submit([device](LinkContext& c) {
                c.link.connected = c.link.port.Open(device.c_str(), 9600, 0) == 0;
                return c.link.connected;
            })
            .get()
            .value.value_or(false);
    }

    // The simulator's log runs from its start, so `expected` must list all bytes sent since
    // connecting, not just those since the last check. The result of the wait is ignored because a
    // short log fails the comparison anyway.
    bool receivedExactly(const Bytes& expected) {
        sim.waitForReceived(expected.size(), 5000);
        std::this_thread::sleep_for(20ms);  // anything more would show now
        return sim.received() == expected;
    }

    // The order of these two members matters: the worker is destroyed first, while the simulator
    // at the other end of its line still exists.
    tcusim::PtySimulator sim;
    LinkWorker worker;
};

tcusim::SimOptions pacedOptions() {
    tcusim::SimOptions options;
    options.baud = 9600;
    return options;
}

// An ordinary operation is submitted in the middle of a running stream. The worker has to stop the
// stream, run the operation and start the stream again, and the byte log at the end shows all of
// it.
TEST(LiveStream, StartDecodePauseForAnOperationAndStop) {
    Bench bench(pacedOptions());
    ASSERT_TRUE(bench.connect());
    auto stream = std::make_shared<LiveStream>();
    bench.worker.startStream(stream);
    // latest() is empty until the first frame has arrived, so it is tested before it is
    // dereferenced.
    ASSERT_TRUE(waitUntil([&] { return stream->latest() && stream->latest()->sequence >= 3; }));
    EXPECT_TRUE(bench.receivedExactly(startLive()));
    EXPECT_TRUE(isSimulatorLiveFrame(stream->latest()->frame))
        << "the newest frame decodes to values the simulator sent";

    // Both defaults are values the checks below reject, so a field left unfilled cannot pass.
    struct Seen {
        int waiting = -1;
        bool controllerStreaming = true;
    };
    // Both values are read inside the operation because the stream runs again soon after it. The
    // captures by reference hold since get() blocks until the lambda has finished.
    const auto seen = bench.worker
                          .submit([&](LinkContext& c) {
                              return Seen{c.link.port.BytesAvailable(), bench.sim.liveStreaming()};
                          })
                          .get();
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value->waiting, 0) << "the operation finds a quiet line";
    EXPECT_FALSE(seen.value->controllerStreaming) << "the stream was paused in the controller";

    // The sequence number goes on counting across the pause. It is noted after the operation has
    // returned, so three more frames prove that the stream was resumed.
    const auto before = stream->latest()->sequence;
    EXPECT_TRUE(waitUntil([&] { return stream->latest()->sequence >= before + 3; }))
        << "frames come again after the operation";
    EXPECT_TRUE(bench.sim.liveStreaming());

    EXPECT_TRUE(bench.worker.stopStream().get().ok());
    // The first pair is the start and the pause for the operation, the second pair the resume and
    // the final stop.
    EXPECT_TRUE(bench.receivedExactly(startLive() + stopLive() + startLive() + stopLive()));
    EXPECT_FALSE(bench.sim.liveStreaming());
    const StreamCounters counters = stream->counters();
    // The pause must not be mistaken for silence, which would have brought a re-request.
    EXPECT_EQ(counters.reRequests, 0u);
    EXPECT_GE(counters.frames, before + 3);
    bench.sim.stop();
}

TEST(LiveStream, GraphStreamStartsAndEndsWithItsSequences) {
    struct Case {
        const char* name;
        GraphStreamEnd end;
        Bytes finish;
    };
    const Case cases[] = {
        {"Stop button", GraphStreamEnd::Stop, repeat(text("QTX"), 5)},
        {"leaving the Graph page", GraphStreamEnd::Leave, text("QTQTLTLTLT")},
    };
    for (const Case& c : cases) {
        Bench bench(pacedOptions());
        ASSERT_TRUE(bench.connect());
        // False means that no live stream has to be stopped first, so the start is plain GPGP
        // without a prefix.
        auto stream = std::make_shared<GraphStream>(false);
        bench.worker.startStream(stream);
        ASSERT_TRUE(waitUntil([&] { return stream->latest() && stream->latest()->sequence >= 2; }))
            << c.name;
        EXPECT_TRUE(isSimulatorGraphFrame(stream->latest()->frame)) << c.name;
        // The ending has to be chosen before stopStream(), since stopping is what sends it.
        stream->endWith(c.end);
        EXPECT_TRUE(bench.worker.stopStream().get().ok());
        // The start is 4 + 5 x 3 = 19 bytes. With the 15 bytes of the Stop button the log holds
        // 34, with the 10 bytes of leaving the page 29.
        const Bytes start = text("GPGP") + repeat(text("LXX"), 5);
        EXPECT_TRUE(bench.receivedExactly(start + c.finish)) << c.name;
        EXPECT_FALSE(bench.sim.graphStreaming()) << c.name;
        bench.sim.stop();
    }
}

TEST(LiveStream, GraphStartWhileLiveReadingStopsTheLiveStreamWithItsPrefix) {
    Bench bench(pacedOptions());
    ASSERT_TRUE(bench.connect());
    auto live = std::make_shared<LiveStream>();
    bench.worker.startStream(live);
    ASSERT_TRUE(waitUntil([&] { return live->latest().has_value(); }));

    // With false the live stream ends without sending its stop bytes. Stopping the controller is
    // left to the graph stream, which is built with true for that and sends cYQTQ ahead of GPGP.
    bench.worker.stopStream(false);
    auto graph = std::make_shared<GraphStream>(true);
    bench.worker.startStream(graph);
    ASSERT_TRUE(waitUntil([&] { return graph->latest().has_value(); }));
    EXPECT_TRUE(bench.receivedExactly(startLive() + text("cYQTQGPGP") + repeat(text("LXX"), 5)));
    EXPECT_TRUE(bench.sim.graphStreaming());
    EXPECT_FALSE(bench.sim.liveStreaming());
    EXPECT_TRUE(bench.worker.stopStream().get().ok());
    bench.sim.stop();
}

TEST(LiveStream, LostBytesCostOnlyTheirFrames) {
    tcusim::SimOptions options;
    options.dropProbability = 0.03;
    options.seed = 7;
    Bench bench(options);
    ASSERT_TRUE(bench.connect());
    // The listener refers to these two locals, and they are destroyed before the bench and its
    // worker. The stream must therefore be stopped before the test returns, so use EXPECT and not
    // ASSERT between start and stop.
    std::mutex mutex;
    std::vector<LiveValues> frames;
    auto stream = std::make_shared<LiveStream>(StreamTiming{}, [&](const LiveValues& v, auto) {
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(v);
    });
    bench.worker.startStream(stream);
    // Waits for both kinds: enough whole frames to check, and at least two skipped ones to show
    // that bytes were really lost.
    EXPECT_TRUE(waitUntil([&] {
        const StreamCounters c = stream->counters();
        return c.frames >= 10 && c.skippedFrames >= 2;
    }));
    EXPECT_TRUE(bench.worker.stopStream().get().ok());
    std::lock_guard<std::mutex> lock(mutex);
    // The two counts can be compared because the stream has been stopped and adds no more frames.
    EXPECT_EQ(frames.size(), stream->counters().frames) << "the listener saw every frame";
    for (const LiveValues& v : frames)
        EXPECT_TRUE(isSimulatorLiveFrame(v)) << "a frame with a lost byte was taken for whole";
    bench.sim.stop();
}

TEST(LiveStream, SilenceBringsTheReRequest) {
    struct Case {
        const char* name;
        // Builds a new stream for each case. The two lambdas return different stream types, and
        // std::function converts both to a pointer to the common base.
        std::function<std::shared_ptr<LinkStream>()> make;
        Bytes start;
        Bytes reRequest;
        Bytes stop;
    };
    const Case cases[] = {
        {"live", [] { return std::make_shared<LiveStream>(); }, startLive(),
         text("SM") + repeat(text("!"), 10), stopLive()},
        {"graph", [] { return std::make_shared<GraphStream>(false); },
         text("GPGP") + repeat(text("LXX"), 5), text("GP") + repeat(text("!"), 10),
         repeat(text("QTX"), 5)},
    };
    for (const Case& c : cases) {
        tcusim::SimOptions options;
        options.silent = true;
        Bench bench(options);
        ASSERT_TRUE(bench.connect());
        bench.worker.startStream(c.make());
        // For the graph case this waits for 19 + 12 = 31 bytes. The limit of four seconds leaves
        // room for the two seconds of silence that must pass before the re-request.
        EXPECT_TRUE(bench.sim.waitForReceived(c.start.size() + c.reRequest.size(), 4000)) << c.name;
        EXPECT_EQ(bench.sim.received(), c.start + c.reRequest) << c.name;
        EXPECT_TRUE(bench.worker.stopStream().get().ok());
        EXPECT_TRUE(bench.receivedExactly(c.start + c.reRequest + c.stop)) << c.name;
        bench.sim.stop();
    }
}

TEST(LiveStream, ALostLineEndsTheStreamSayingSo) {
    Bench bench(pacedOptions());
    ASSERT_TRUE(bench.connect());
    auto stream = std::make_shared<LiveStream>();
    bench.worker.startStream(stream);
    ASSERT_TRUE(waitUntil([&] { return stream->latest().has_value(); }));
    // The controller goes away: the re-request after the silence fails and the stream ends.
    bench.sim.stop();
    // The end is not noticed at once: the silence has to run out before the re-request is tried
    // and fails, hence a limit well above two seconds.
    EXPECT_TRUE(waitUntil([&] { return !bench.worker.streaming(); }, 4s));
    // A stream has no result of its own to carry messages, so they are collected from the worker
    // once streaming has ended.
    const LinkMessages messages = bench.worker.takeStreamMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("Connection lost"), std::string::npos) << messages[0].text;
    EXPECT_TRUE(bench.worker.state().lost);
}

}  // namespace
