// SPDX-License-Identifier: GPL-3.0-or-later
// The pace of a stream: when the next frame will be whole, learnt from frame ends the worker saw,
// and given up when the pace is unsteady, unknown or due a fresh measurement.

#include "live/frame_rhythm.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = FrameRhythm::Clock;
using std::chrono::milliseconds;

const Clock::time_point t0{};

constexpr int kWhole = -1;

// Events in order: a frame end seen at that many ms (its frame then decoded), or kWhole for a
// frame read whole after sleeping for it.
FrameRhythm after(const std::vector<int>& events) {
    FrameRhythm rhythm;
    for (int event : events) {
        if (event != kWhole) rhythm.frameEndSeen(t0 + milliseconds(event));
        rhythm.frameDecoded();
    }
    return rhythm;
}

TEST(FrameRhythm, PredictsTheNextFrameOnlyOnceTheSamePaceWasMeasuredTwice) {
    const int w = kWhole;
    struct Case {
        const char* what;
        std::vector<int> events;
        int expectedMs;  // -1: no prediction
    };
    const Case cases[] = {
        {"nothing seen yet", {}, -1},
        {"one frame end", {0}, -1},
        {"one measurement", {0, 50}, -1},
        {"two that agree", {0, 50, 100}, 150},
        {"jitter within the tolerance", {0, 50, 102}, 154},
        {"two that disagree", {0, 50, 120}, -1},
        {"frames read whole count on", {0, 50, 100, w, w, w}, 300},
        {"the eighth frame is measured afresh", {0, 50, 100, w, w, w, w, w, w, w}, -1},
        {"a pace measured across frames read whole", {0, 50, 100, w, w, w, 300}, 350},
        {"a frame lost between two ends seen", {0, 50, 100, 200}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto next = after(c.events).nextFrameWhole();
        if (c.expectedMs < 0) {
            EXPECT_FALSE(next.has_value());
        } else {
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(*next, t0 + milliseconds(c.expectedMs));
        }
    }
}

TEST(FrameRhythm, ForgetsThePaceWhenTheStreamBeginsAgainOrAFrameIsMissing) {
    FrameRhythm rhythm = after({0, 50, 100});
    ASSERT_TRUE(rhythm.nextFrameWhole().has_value());
    rhythm.forget();
    EXPECT_FALSE(rhythm.nextFrameWhole().has_value());
    // Learnt again from two fresh measurements, not from before the gap.
    rhythm.frameEndSeen(t0 + milliseconds(1000));
    rhythm.frameDecoded();
    rhythm.frameEndSeen(t0 + milliseconds(1050));
    rhythm.frameDecoded();
    EXPECT_FALSE(rhythm.nextFrameWhole().has_value());
    rhythm.frameEndSeen(t0 + milliseconds(1100));
    rhythm.frameDecoded();
    EXPECT_EQ(rhythm.nextFrameWhole(), t0 + milliseconds(1150));
}

}  // namespace
