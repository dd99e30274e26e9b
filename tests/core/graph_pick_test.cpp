// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "graph_test_support.h"
#include "graphs/curve_pick.h"

namespace {

// The limit is strict: (60, 80) lies at sqrt(3600 + 6400) = 100 and misses, while (99, 14) at
// 99.985 hits. Distance 0 is a valid hit.
TEST(GraphPick, OnlyDotsStrictlyNearerThanOneHundredPixels) {
    struct {
        Point mouse;
        bool picked;
    } cases[] = {
        {{100, 0}, false},                       // exactly 100
        {{60, 80}, false},                       // exactly 100 on a slant
        {{99, 14}, true},                        // 99.985
        {{0, 99}, true},   {{-71, -71}, false},  // 100.4
        {{0, 0}, true},
    };
    for (const auto& c : cases) {
        // A new object for each case, since it remembers the nearest dot offered so far.
        NearestDot nearest;
        nearest.offer(Point{0, 0}, c.mouse, 0, 0);
        EXPECT_EQ(nearest.hit().has_value(), c.picked)
            << "mouse " << testing::PrintToString(c.mouse) << " distance "
            << pickDistance({0, 0}, c.mouse);
    }
}

// An offer replaces the kept dot only when strictly nearer, so the order of offering settles ties.
// Code that wants the lowest line to win must offer the lines in rising order.
TEST(GraphPick, TiesKeepTheEarlierCandidate) {
    NearestDot nearest;
    nearest.offer({10, 0}, {0, 0}, 3, 2);
    nearest.offer({0, 10}, {0, 0}, 3, 4);   // same distance, later
    nearest.offer({-10, 0}, {0, 0}, 7, 0);  // same distance, later line
    ASSERT_TRUE(nearest.hit());
    EXPECT_EQ(nearest.hit()->line, 3);
    EXPECT_EQ(nearest.hit()->point, 2);
    nearest.offer({0, 9}, {0, 0}, 9, 1);  // strictly nearer
    EXPECT_EQ(nearest.hit()->line, 9);
}

// The x difference is 2^32 - 1, more than an int holds, so the subtraction has to be done in a
// wider type.
TEST(GraphPick, FarCoordinatesDoNotOverflow) {
    EXPECT_FLOAT_EQ(pickDistance({2147483647, 0}, {-2147483647 - 1, 0}), 4294967295.0f);
}

// Two indices are probed on either side of the list, so a range that lets through a negative index
// or one past the end shows up in the set.
std::set<int> candidates(CurvePickRange range, std::size_t count) {
    std::set<int> s;
    for (int i = -2; i < static_cast<int>(count) + 2; ++i) {
        if (isPickCandidate(range, i, count)) s.insert(i);
    }
    return s;
}

std::set<int> span(int first, int last) {
    std::set<int> s;
    for (int i = first; i <= last; ++i) s.insert(i);
    return s;
}

// The end of a range is exclusive and cut at the list's size: {5, 10} gives 5-9, and {5, 100} of 8
// gives 5-7. {0, 0} accepts all five dots, although {3, 3} is empty. {0, -1} leaves off the last
// five, and {-5, -10} of 20 skips both 5-9 and 15-19.
TEST(GraphPick, CurvePickRanges) {
    std::set<int> twoSpans = span(0, 4);
    for (int i : span(10, 14)) twoSpans.insert(i);
    struct {
        CurvePickRange range;
        std::size_t count;
        std::set<int> expected;
    } cases[] = {
        {{0, 0}, 5, span(0, 4)},   {{0, -1}, 10, span(0, 4)}, {{0, -1}, 5, {}},
        {{-5, -10}, 20, twoSpans}, {{5, 10}, 20, span(5, 9)}, {{3, 3}, 20, {}},
        {{7, 4}, 20, {}},          {{5, 100}, 8, span(5, 7)}, {{-1, -1}, 20, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candidates(c.range, c.count), c.expected)
            << "range (" << c.range.first << ", " << c.range.last << ") of " << c.count;
    }
}

TEST(GraphPick, PickCurvePointSkipsPointsOutsideTheRange) {
    // The last dot repeats the first, so the range end alone decides whether index 5 is found: {1,
    // 5} excludes it and {1, 6} reaches it. Results are indices into the whole curve, not into the
    // range.
    const PointList curve = {{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}, {0, 0}};
    EXPECT_EQ(pickCurvePoint({4, 0}, curve, {0, 0}), 0);
    EXPECT_EQ(pickCurvePoint({4, 0}, curve, {1, 5}), 1);  // (50, 0) is 46 px away
    EXPECT_EQ(pickCurvePoint({4, 0}, curve, {1, 6}), 5);
    EXPECT_EQ(pickCurvePoint({4, 0}, curve, {0, -1}), 0);
    EXPECT_EQ(pickCurvePoint({4, 0}, curve, {2, 2}), std::nullopt);
    EXPECT_EQ(pickCurvePoint({4, 0}, PointList{}, {0, 0}), std::nullopt);
}

}  // namespace
