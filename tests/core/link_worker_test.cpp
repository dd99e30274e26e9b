// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The operations share plain data with this thread, and the test passes only if the worker runs
// them strictly one after another in submission order. Five are queued up front so that a worker
// running two at once would have plenty of chances to do so.
TEST(LinkWorker, RunsOperationsOneAtATimeInOrder) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    // Declared after the data the operations capture by reference, so it is destroyed first and
    // nothing it still runs can touch dead locals.
    LinkWorker worker;
    std::vector<std::future<LinkResult<int>>> results;
    for (int i = 0; i < 5; ++i) {
        // The index is captured by value because the loop variable has moved on by the time a
        // queued operation runs.
        results.push_back(worker.submit([&, i](LinkContext&) {
            // fetch_add returns the count before the addition, so anything but 0 means another
            // operation has not yet reached its fetch_sub.
            if (running.fetch_add(1) != 0) overlapped = true;
            // The sleep keeps each operation open long enough for an overlap to show.
            std::this_thread::sleep_for(5ms);
            // No lock here: the vector relies on the very serial execution that the test checks.
            order.push_back(i);
            running.fetch_sub(1);
            return i * 10;
        }));
    }
    for (int i = 0; i < 5; ++i) {
        const auto result = results[i].get();
        EXPECT_EQ(result.status, LinkStatus::Done);
        ASSERT_TRUE(result.value.has_value());
        EXPECT_EQ(*result.value, i * 10) << "each caller gets its own operation's value";
        EXPECT_TRUE(result.messages.empty());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(overlapped);
}

TEST(LinkWorker, FailuresComeBackAsFailedWithTheirMessage) {
    // Does not derive from std::exception, so a handler for that class misses it and there is no
    // text to pass on. The expected message is therefore a general one.
    struct NotAnException {};
    struct Case {
        const char* name;
        std::function<void(LinkContext&)> operation;
        const char* expectedText;
    };
    const Case cases[] = {
        {"fail()", [](LinkContext& c) { c.fail("Connection lost on /dev/ttyUSB0"); },
         "Connection lost on /dev/ttyUSB0"},
        {"std::exception", [](LinkContext&) { throw std::runtime_error("line gone"); },
         "line gone"},
        {"anything thrown", [](LinkContext&) { throw NotAnException{}; },
         "Controller operation failed."},
    };
    LinkWorker worker;
    for (const Case& c : cases) {
        const auto result = worker.submit(c.operation).get();
        EXPECT_EQ(result.status, LinkStatus::Failed) << c.name;
        // An ASSERT, because the next check reads messages[0].
        ASSERT_EQ(result.messages.size(), 1u) << c.name;
        // Searches for the text instead of comparing it whole, so the message may carry more words
        // around it.
        EXPECT_NE(result.messages[0].text.find(c.expectedText), std::string::npos)
            << c.name << ": " << result.messages[0].text;
    }
    // The worker survives every kind of failure.
    EXPECT_TRUE(worker.submit([](LinkContext&) { return true; }).get().ok());
}

TEST(LinkWorker, ProgressArrivesWhileTheOperationRuns) {
    LinkWorker worker;
    // Guards seen and overs, which the progress callback writes while the operation polls seen.
    std::mutex mutex;
    std::vector<int> seen;
    int overs = 0;
    std::atomic<bool> seenBeforeEnd{false};
    SubmitOptions options;
    options.progress = [&](const Progress& p) {
        std::lock_guard<std::mutex> lock(mutex);
        // The closing report returns before the checks below, so it adds no value to seen and
        // needs no gauge name.
        if (p.over) {
            ++overs;
            return;
        }
        EXPECT_EQ(overs, 0) << "nothing after the end";
        EXPECT_EQ(p.gauge, "ID_GAUGE1");
        seen.push_back(p.value);
    };
    auto future = worker.submit(
        [&](LinkContext& c) {
            for (int v : {0, 50, 100}) c.progress("ID_GAUGE1", v);
            // The submitter has the values before the operation ends.
            const auto deadline = Clock::now() + 2s;
            // Polling stays inside the operation: if the reports were delivered only after it
            // returned, the three values would not appear here and seenBeforeEnd would stay false.
            // The deadline turns that into a failed check instead of a hang.
            while (Clock::now() < deadline) {
                {
                    // The lock covers just the size check and is released before the sleep, so the
                    // callback can get in to append.
                    std::lock_guard<std::mutex> lock(mutex);
                    if (seen.size() == 3) {
                        seenBeforeEnd = true;
                        break;
                    }
                }
                std::this_thread::sleep_for(1ms);
            }
        },
        options);
    EXPECT_TRUE(future.get().ok());
    EXPECT_TRUE(seenBeforeEnd);
    // Read without the lock, as the operation has ended; the closing report must also have arrived
    // by the time get() returns.
    EXPECT_EQ(seen, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(overs, 1) << "the last report says the operation ended";
}

TEST(LinkWorker, StopEndsALongWaitAndSaysStopped) {
    LinkWorker worker;
    std::atomic<bool> started{false};
    auto future = worker.submit([&](LinkContext& c) {
        // Tells the test that the operation is running, so that stopCurrent() below hits this
        // operation and not an idle worker.
        started = true;
        // sleepFor returns true after a full wait and false when a stop request cuts it short.
        const bool fullWait = c.sleepFor(30s);
        return fullWait;
    });
    while (!started) std::this_thread::sleep_for(1ms);
    const auto before = Clock::now();
    worker.stopCurrent();
    const auto result = future.get();
    // The limit lies far below the 30 s wait, so meeting it proves that the sleep was interrupted.
    EXPECT_LT(Clock::now() - before, 5s);
    EXPECT_EQ(result.status, LinkStatus::Stopped);
    // A stopped operation that still returns normally keeps its value alongside the Stopped
    // status.
    ASSERT_TRUE(result.value.has_value());
    EXPECT_FALSE(*result.value);
    // The next operation starts with a clear stop request.
    EXPECT_TRUE(worker.submit([](LinkContext& c) { return c.sleepFor(1ms); }).get().value.value());
}

TEST(LinkWorker, ShutdownIsBoundedAndDropsQueuedOperations) {
    // The futures live outside the block because their results are read after the worker has been
    // destroyed.
    std::future<LinkResult<std::monostate>> running, queued;
    std::atomic<bool> queuedRan{false};
    const auto before = Clock::now();
    {
        LinkWorker worker;
        // Destroyed before the worker, whose operation writes to it. The wait at the end of the
        // block makes sure that this single write has already happened.
        std::atomic<bool> started{false};
        running = worker.submit([&](LinkContext& c) {
            started = true;
            c.sleepFor(60s);
        });
        // Sits behind the 60 s operation, so it is still waiting when the destructor runs.
        queued = worker.submit([&](LinkContext&) { queuedRan = true; });
        while (!started) std::this_thread::sleep_for(1ms);
    }
    EXPECT_LT(Clock::now() - before, 5s);
    EXPECT_EQ(running.get().status, LinkStatus::Stopped);
    // A dropped operation still gets a result; an abandoned promise would make get() throw
    // instead.
    EXPECT_EQ(queued.get().status, LinkStatus::Stopped);
    EXPECT_FALSE(queuedRan);
}

TEST(LinkWorker, WakeRunsBeforeTheResultIsHandedOver) {
    LinkWorker worker;
    auto woken = std::make_shared<std::atomic<bool>>(false);
    SubmitOptions options;
    // The shared pointer is captured by value, so the flag lives as long as any copy of the
    // callback.
    options.wake = [woken] { *woken = true; };
    worker.submit([](LinkContext&) {}, options).get();
    // Checked straight after get() with no waiting, so a wake that came after the result could be
    // caught here.
    EXPECT_TRUE(*woken);
}

// A stream that records what the worker asks of it.
class RecordingStream : public LinkStream {
public:
    void start(LinkContext&) override { log("start"); }
    bool step(LinkContext& c) override {
        // Slices are counted but not logged, which keeps the event list the same however many of
        // them run.
        ++steps;
        c.sleepFor(2ms);
        // True asks for another slice, false ends the stream.
        return !endNow;
    }
    void pause(LinkContext&) override { log("pause"); }
    void resume(LinkContext& c) override {
        log("resume");
        // Notes a stop request that is still set from an earlier operation at the moment of
        // resuming.
        if (c.stopRequested()) resumedUnderStop = true;
    }
    void finish(LinkContext&) override { log("finish"); }

    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(mutex);
        return m_events;
    }
    void log(const std::string& e) {
        // The test's own operations log here too, so one list shows their order relative to the
        // stream's events.
        std::lock_guard<std::mutex> lock(mutex);
        m_events.push_back(e);
    }
    std::atomic<int> steps{0};
    std::atomic<bool> endNow{false};
    std::atomic<bool> resumedUnderStop{false};
    std::mutex mutex;

private:
    std::vector<std::string> m_events;
};

// Waits for further slices beyond those already counted: with 7 done and a count of 3 the target
// is 10. The deadline keeps a stalled stream from hanging the test, and the ASSERT leaves just
// this helper, not the calling test.
void waitForSteps(RecordingStream& stream, int count) {
    const auto deadline = Clock::now() + 5s;
    const int target = stream.steps + count;
    while (stream.steps < target && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_GE(stream.steps, target) << "the stream runs between operations";
}

TEST(LinkWorker, StreamPausesForAnOperationAndResumesAfter) {
    LinkWorker worker;
    auto stream = std::make_shared<RecordingStream>();
    worker.startStream(stream);
    waitForSteps(*stream, 3);
    EXPECT_TRUE(worker.streaming());

    // Starts at -1 so that an operation that did not run cannot pass for one that saw 0 slices.
    int stepsDuringOperation = -1;
    worker
        .submit([&](LinkContext&) {
            const int before = stream->steps;
            // Ten times the 2 ms of a slice, so a stream that kept running would be noticed.
            std::this_thread::sleep_for(20ms);
            stepsDuringOperation = stream->steps - before;
            stream->log("operation");
        })
        .get();
    EXPECT_EQ(stepsDuringOperation, 0) << "no stream slice interleaves with an operation";
    waitForSteps(*stream, 3);

    EXPECT_TRUE(worker.stopStream().get().ok());
    EXPECT_FALSE(worker.streaming());
    EXPECT_EQ(stream->events(),
              (std::vector<std::string>{"start", "pause", "operation", "resume", "finish"}));
}

TEST(LinkWorker, HeldStreamStaysPausedBetweenTwoOperations) {
    LinkWorker worker;
    auto stream = std::make_shared<RecordingStream>();
    worker.startStream(stream);
    waitForSteps(*stream, 1);
    {
        // A question asked between two halves of an operation: the stream must not resume.
        auto hold = worker.holdStream();
        worker.submit([&](LinkContext&) { stream->log("first half"); }).get();
        const int steps = stream->steps;
        // Time for about fifteen slices if the stream had resumed between the halves.
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(stream->steps, steps);
        worker.submit([&](LinkContext&) { stream->log("second half"); }).get();
    }
    waitForSteps(*stream, 2);
    // With false the stream ends without a finish event, so the expected list stops at "resume";
    // the default argument in the test above does log "finish".
    worker.stopStream(false).get();
    EXPECT_EQ(stream->events(),
              (std::vector<std::string>{"start", "pause", "first half", "second half", "resume"}));
}

TEST(LinkWorker, StreamResumesFreeOfAStoppedOperationsRequest) {
    LinkWorker worker;
    auto stream = std::make_shared<RecordingStream>();
    worker.startStream(stream);
    waitForSteps(*stream, 1);
    std::atomic<bool> started{false};
    auto stopped = worker.submit([&](LinkContext& c) {
        started = true;
        c.sleepFor(30s);
    });
    while (!started) std::this_thread::sleep_for(1ms);
    worker.stopCurrent();
    EXPECT_EQ(stopped.get().status, LinkStatus::Stopped);
    // New slices can come only after resume(), so by now the flag below has had its chance to be
    // set.
    waitForSteps(*stream, 2);
    EXPECT_FALSE(stream->resumedUnderStop) << "the resume bytes would be refused";
    worker.stopStream(false).get();
}

TEST(LinkWorker, StreamThatEndsItselfIsGone) {
    LinkWorker worker;
    auto stream = std::make_shared<RecordingStream>();
    // Set before the start, so the very first slice returns false and the step count must end at
    // exactly 1.
    stream->endNow = true;
    worker.startStream(stream);
    const auto deadline = Clock::now() + 5s;
    while (worker.streaming() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(worker.streaming());
    EXPECT_EQ(stream->steps, 1);
}

}  // namespace
