// SPDX-License-Identifier: GPL-3.0-or-later
// The link worker against the simulated controller: a live stream runs between operations, a
// queued operation pauses it and finds a quiet line, and the stream resumes afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/link_worker.h"
#include "sim/pty_simulator.h"

namespace {

using namespace std::chrono_literals;

// Switches the controller's live stream on and counts the bytes that arrive.
class CountingLiveStream : public LinkStream {
public:
    void start(LinkContext& c) override { send(c, "SM"); }
    // Waits at most 20 ms, so the worker gets control back often and can pause the stream for a
    // queued operation. A quiet line returns true and keeps the stream going; false reports that
    // it is over.
    bool step(LinkContext& c) override {
        if (!c.link.port.WaitReadable(20)) return true;
        uint8_t buffer[128];
        // A line that is readable but has no bytes waiting has reached its end.
        const int waiting = c.link.port.BytesAvailable();
        if (waiting <= 0) return false;  // hung up
        received += c.link.port.Read(buffer, waiting < 128 ? waiting : 128);
        return true;
    }
    void pause(LinkContext& c) override { send(c, "QT"); }
    void resume(LinkContext& c) override { send(c, "SM"); }
    void finish(LinkContext& c) override { send(c, "QT"); }

    // Atomic because the worker thread adds to it while the test thread polls it.
    std::atomic<long> received{0};

private:
    static void send(LinkContext& c, const char* command) {
        for (const char* p = command; *p; ++p) sendByte(c.link, static_cast<uint8_t>(*p));
    }
};

// The default of -1 differs from every real count, so a dump that never looked at the line cannot
// pass for one that found it quiet.
struct DumpResult {
    int waitingAtStart = -1;
    std::vector<uint8_t> bytes;
};

// Asks for the memory dump and collects the reply (1026 frames of three bytes).
DumpResult requestDump(LinkContext& c) {
    DumpResult result;
    // Must be read before the request goes out, or bytes of the reply could be counted as
    // leftovers of the stream.
    result.waitingAtStart = c.link.port.BytesAvailable();
    for (uint8_t b : {'X', 'Y'}) sendByte(c.link, b);
    const size_t expected = 3 * 1026;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Ends on a full reply, after 5 seconds, or on a stop request; in the last two cases the
    // caller gets whatever has arrived.
    while (result.bytes.size() < expected && std::chrono::steady_clock::now() < deadline &&
           !c.stopRequested()) {
        // A short wait, so that a silent controller cannot keep the loop from looking at the
        // deadline and the stop request.
        if (!c.link.port.WaitReadable(50)) continue;
        uint8_t buffer[512];
        const int waiting = c.link.port.BytesAvailable();
        const int n = c.link.port.Read(buffer, waiting < 512 ? waiting : 512);
        result.bytes.insert(result.bytes.end(), buffer, buffer + n);
    }
    return result;
}

// The failed assertion leaves only this helper, not the test that called it. The condition is
// evaluated once more for the final check, so it must be harmless to repeat.
void waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(condition());
}

TEST(LinkWorkerStream, OperationSeesAQuietLineAndTheStreamResumes) {
    tcusim::SimOptions options;
    options.baud = 9600;
    tcusim::PtySimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    // Different values at the first and last address show that the dump is complete and in order.
    sim.setMemoryByte(0, 0x41);
    sim.setMemoryByte(1025, 0x07);

    LinkWorker worker;
    const std::string device = sim.devicePath();
    // The port is opened on the worker, which owns the link; get() blocks until that is done, so
    // the stream starts on an open line.
    ASSERT_TRUE(worker
                    .submit([&](LinkContext& c) {
                        c.link.connected = c.link.port.Open(device.c_str(), 9600, 0) == 0;
                        return c.link.connected;
                    })
                    .get()
                    .value.value());

    // Shared, so the test can go on reading the counter while the worker runs the stream.
    auto stream = std::make_shared<CountingLiveStream>();
    worker.startStream(stream);
    waitUntil([&] { return stream->received > 100; });
    ASSERT_TRUE(sim.liveStreaming());

    // Submitted while the stream is running, which forces the worker to pause it first.
    const auto dump = worker.submit(requestDump).get();
    ASSERT_TRUE(dump.ok());
    EXPECT_EQ(dump.value->waitingAtStart, 0) << "the stream's bytes were drained first";
    ASSERT_EQ(dump.value->bytes.size(), 3u * 1026) << "nothing but the dump arrived";
    EXPECT_EQ(dump.value->bytes[0], 0x0D);
    EXPECT_EQ(dump.value->bytes[1], 0x41);
    // Frame N starts at byte 3 * N and carries its value second, so address 1025 is found at byte
    // 3076 of 3078.
    EXPECT_EQ(dump.value->bytes[3 * 1025 + 1], 0x07);

    // Read after the dump has finished; only steps of a resumed stream can raise the count from
    // here.
    const long before = stream->received;
    waitUntil([&] { return stream->received > before + 100; });
    EXPECT_TRUE(sim.liveStreaming()) << "the stream was switched on again";

    EXPECT_TRUE(worker.stopStream().get().ok());
    // Polled, because the stop command still has to travel down the line after the worker has
    // reported success.
    waitUntil([&] { return !sim.liveStreaming(); });
    sim.stop();
}

TEST(LinkWorkerStream, StopEndsAnOperationWaitingOnASilentController) {
    tcusim::SimOptions options;
    // With no reply to the dump request, the operation can end only by its own deadline or by the
    // stop.
    options.silent = true;
    tcusim::PtySimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    LinkWorker worker;
    const std::string device = sim.devicePath();
    std::atomic<bool> started{false};
    auto future = worker.submit([&](LinkContext& c) {
        c.link.connected = c.link.port.Open(device.c_str(), 9600, 0) == 0;
        // Set from inside the operation, so the stop below cannot come before there is anything to
        // stop.
        started = true;
        return requestDump(c);
    });
    waitUntil([&] { return started.load(); });
    const auto before = std::chrono::steady_clock::now();
    worker.stopCurrent();
    const auto result = future.get();
    // The dump would give up by itself after 5 seconds, so ending within one second proves that
    // the stop did it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(result.status, LinkStatus::Stopped);
    sim.stop();
}

}  // namespace
