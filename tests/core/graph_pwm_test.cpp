// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "graph_test_support.h"
#include "graphs/pwm_curve_editor.h"

namespace {

// Dots 0 and 1 define line A, dots 2 and 3 line B. Heights are percentages, (300 - y) / 3, and
// slopes are per 200 px. In "dragged", line A goes from 50 % to 80 % over 180 px: 30 x 200 / 180 =
// 33.3. Its intercept is extrapolated to x 0 in tenths of a percent: 500 - 16.7 = 483. Line B's
// intercept is simply the height of dot 2 in whole percent, 20.
TEST(PwmCurves, StraightLines) {
    struct {
        const char* what;
        PointList tps;
        float slopeA;
        int interceptA;
        float slopeB;
        int interceptB;
    } cases[] = {
        {"channel 6 default", {{0, 0}, {200, 0}, {0, 3}, {198, 3}}, 0.0f, 1000, 0.0f, 99},
        {"channel 7 default", {{0, 0}, {200, 300}, {0, 300}, {200, 0}}, -100.0f, 1000, 100.0f, 0},
        {"dragged", {{10, 150}, {190, 60}, {5, 240}, {195, 120}}, 100.0f / 3, 483, 42.105263f, 20},
        {"vertical lines",
         {{10, 150}, {11, 60}, {5, 240}, {4, 120}},
         65025.0f,
         -32012,
         65025.0f,
         20},
        {"vertical falling",
         {{10, 60}, {10, 150}, {5, 120}, {5, 240}},
         -65025.0f,
         33312,
         -65025.0f,
         60},
        {"coincident points", {{10, 150}, {10, 150}, {5, 240}, {5, 240}}, 0.0f, 500, 0.0f, 20},
        {"loaded bytes at their extremes",
         {{510, -465}, {0, 300}, {0, 0}, {2, 300}},
         100.0f,
         0,
         -10000.0f,
         100},
    };
    // Dots at most 1 px apart in x count as vertical and get slope 65025, its sign taken from
    // whether the second dot is higher; coincident dots give 0. A gap of 2 px is still computed:
    // -100 x 200 / 2 = -10000.
    for (const auto& c : cases) {
        const StraightLine a = computeLineA(c.tps);
        const StraightLine b = computeLineB(c.tps);
        EXPECT_EQ(a.lineSlope, c.slopeA) << c.what;
        EXPECT_EQ(a.lineIntercept, c.interceptA) << c.what;
        EXPECT_EQ(b.lineSlope, c.slopeB) << c.what;
        EXPECT_EQ(b.lineIntercept, c.interceptB) << c.what;
    }
    // A line whose two dots are not both present comes back as zero: one dot is too few for A, and
    // three are too few for B.
    const StraightLine none = computeLineA(PointList{{10, 150}});
    EXPECT_EQ(none.lineSlope, 0.0f);
    EXPECT_EQ(none.lineIntercept, 0);
    EXPECT_EQ(computeLineB(PointList{{10, 150}, {20, 20}, {5, 5}}).lineIntercept, 0);
}

// The segment runs from x 0 to x 200, with the height cut to whole percent before scaling.
// Intercept 483 is 48.3 %, taken as 48: 300 - 144 = 156. At the right edge 48.3 + 33.3 gives 81 %,
// height 57.
TEST(PwmCurves, LineASpansTheGraph) {
    struct {
        StraightLine line;
        Point from, to;
    } cases[] = {
        {{0.0f, 1000}, {0, 0}, {200, 0}},
        {{-100.0f, 1000}, {0, 0}, {200, 300}},
        {{100.0f / 3, 483}, {0, 156}, {200, 57}},
        {{65025.0f, -325050}, {0, 97815}, {200, 97815 - 3 * 65025}},
        {{0.0f, 2147483647}, {0, -644244792}, {200, -644244792}},
    };
    for (const auto& c : cases) {
        const auto seg = lineASegment(c.line);
        EXPECT_EQ(seg[0], c.from) << "slope " << c.line.lineSlope;
        EXPECT_EQ(seg[1], c.to) << "slope " << c.line.lineSlope;
    }
}

TEST(PwmCurves, DefaultDutyCurveIsDrawnNearItsDots) {
    // Room for 400 points but 100 are written, 2 px apart; the returned count marks the end of the
    // valid part.
    PointList scratch(400, Point{0, 300});
    EXPECT_EQ(sampleDutyCurve(fitCubic(defaultTuningModel().ch6DutyCurve), scratch), 100);
    const int y[] = {300, 267, 186, 99, 33, 30};
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(scratch[i], (Point{2 * i, y[i]})) << "X " << i;
    EXPECT_EQ(scratch[7], (Point{14, 342}));
    // From sample 7 on, the fitted cubic runs below the graph's bottom edge at 300. These points
    // are kept as computed, not limited to the panel.
    for (int i = 7; i < 100; ++i) EXPECT_GE(scratch[i].y, 342) << "X " << i;

    PointList small;
    // The percentage is limited to 10000 before it becomes a pixel height, which keeps the int
    // conversion in range.
    sampleDutyCurve(CubicCoefficients{0, 0, 0, 1e30f}, small);  // a wild fit stays drawable
    ASSERT_EQ(small.size(), 100u);
    EXPECT_EQ(small[99], (Point{198, 300 - 3 * 10000}));
}

// The pointer's x is ignored: dots 0 to 3 stay at 10, 190, 5 and 195. The height is clamped to
// 0..300, so pointer y 420 becomes 300 and -80 becomes 0.
TEST(PwmCurves, TpsDotsStayInTheirColumnsAndBytes) {
    struct {
        int point;
        Point mouse;
        Point expected;
    } cases[] = {
        {0, {150, 120}, {10, 120}}, {1, {-40, 30}, {190, 30}}, {2, {0, 300}, {5, 300}},
        {3, {500, 0}, {195, 0}},    {3, {100, -80}, {195, 0}}, {0, {100, 420}, {10, 300}},
    };
    for (const auto& c : cases) {
        TuningModel model = defaultTuningModel();
        GraphEditState state;
        state.selectedTpsPoint = c.point;
        // The last argument is the channel number, which selects the curve to be edited.
        PwmTpsEditor editor(model, state, 8);
        EXPECT_TRUE(editor.motion(c.mouse, true));
        EXPECT_EQ(model.ch8TpsCurve[c.point], c.expected) << "point " << c.point;
    }
}

// Unlike the TPS dots, a coordinate out of range is dropped, not clamped: y 295 leaves the dot at
// 150 while x 40 is taken. The shared selection index may exceed this five-dot curve; such an
// index must move nothing.
TEST(PwmCurves, DutyDotsHaveIndependentLimits) {
    struct {
        const char* what;
        int selected;
        Point mouse;
        Point expected;  // of the selected dot, or of dot 2 when nothing moves
    } cases[] = {
        {"inside", 2, {100, 100}, {100, 100}},
        {"pointer at x 5 keeps x", 2, {5, 200}, {5, 200}},
        {"pointer at y 295 keeps y", 2, {40, 295}, {40, 150}},
        {"corners", 2, {189, 11}, {189, 11}},
        {"outside both", 2, {190, 290}, {5, 150}},
        {"index picked on an oil graph", 7, {100, 100}, {5, 150}},
    };
    for (const auto& c : cases) {
        TuningModel model = defaultTuningModel();
        GraphEditState state;
        state.selectedCurvePoint = c.selected;
        PwmDutyEditor editor(model, state, 9);
        // The result is true whenever the button is held, even if both coordinates were refused,
        // so it cannot be used to tell whether a dot moved.
        EXPECT_TRUE(editor.motion(c.mouse, true)) << c.what;
        EXPECT_EQ(model.ch9DutyCurve[c.selected < 5 ? c.selected : 2], c.expected) << c.what;
    }
}

// Both editors share one state. They keep separate selections, but the arming is common, so the
// release through the duty editor re-arms picking after the TPS editor's miss.
TEST(PwmCurves, PressesPickWithinTheirChannel) {
    TuningModel model = defaultTuningModel();
    GraphEditState state;
    PwmTpsEditor tps(model, state, 7);
    EXPECT_TRUE(tps.press({190, 290}));
    EXPECT_EQ(state.selectedTpsPoint, 1);
    EXPECT_FALSE(tps.press({0, 0}));  // not re-armed
    tps.release();
    EXPECT_FALSE(tps.press({100, 150}));  // 180 px from every dot
    EXPECT_EQ(state.selectedTpsPoint, 1);

    PwmDutyEditor duty(model, state, 7);
    duty.release();
    EXPECT_TRUE(duty.press({6, 95}));
    EXPECT_EQ(state.selectedCurvePoint, 3);
    // Without the button the selected dot stays where it is, although the pick itself succeeded.
    EXPECT_FALSE(duty.motion({50, 50}, false));
    EXPECT_EQ(model.ch7DutyCurve[3], (Point{6, 90}));
}

}  // namespace
