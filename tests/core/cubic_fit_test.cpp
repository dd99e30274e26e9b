// SPDX-License-Identifier: GPL-3.0-or-later
#include "math/cubic_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graph_test_support.h"
#include "math/pwm_curve_fits.h"
#include "model/tuning_model.h"

namespace {

// The coefficient as the controller receives it: trunc(c x m) of the stored float.
long long units(float c, double m) {
    return static_cast<long long>(static_cast<double>(c) * m);
}

TEST(CubicFit, DefaultDutyCurveGivesTheDocumentedCoefficientsAndBytes) {
    const CubicCoefficients c = fitCubic(defaultTuningModel().ch7DutyCurve);
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_EQ(c.a0, 0.18f);
    EXPECT_EQ(c.a1, 0.083f);
    EXPECT_EQ(c.a2, 13.33f);
    EXPECT_NEAR(c.a3, -1.94985, 1e-6);
    EXPECT_EQ(units(c.a2, 1000), 13329);  // P
    EXPECT_EQ(units(c.a1, 1000), 82);     // R
    EXPECT_EQ(units(c.a0, 100), 18);      // U
}

// Coefficients of the exact least-squares solution (rational arithmetic), rounded as the
// controller expects: curves whose normal equations are badly conditioned, and one whose exact
// a1 is a rounding half (-82.3375).
TEST(CubicFit, MatchesTheExactSolutionOnHardCurves) {
    struct {
        PointList duty;
        CubicCoefficients expected;
    } cases[] = {
        {{{147, 240}, {139, 224}, {152, 96}, {189, 213}, {189, 210}},
         {80777.02f, -3109.303f, 39.584f, -0.166382f}},
        {{{136, 103}, {125, 89}, {128, 65}, {148, 74}, {148, 174}},
         {-48542.12f, 2150.332f, -31.62f, 0.154545f}},
        {{{32, 224}, {44, 11}, {12, 22}, {57, 89}, {12, 210}},
         {384.64f, -82.338f, 5.328f, -0.099167f}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitCubic(c.duty), c.expected);
    }
}

// Fewer than four distinct x: the highest degree the data carry, never NaN or infinity.
TEST(CubicFit, DegenerateCurvesGiveTheLowerDegreeFit) {
    struct {
        const char* what;
        std::vector<float> x;
        std::vector<int> y;
        CubicCoefficients expected;
    } cases[] = {
        {"no points", {}, {}, {}},
        {"one x", {3, 3, 3, 3, 3}, {10, 20, 30, 40, 50}, {30, 0, 0, 0}},
        {"two x", {0, 0, 10, 10, 10}, {5, 5, 25, 25, 25}, {5, 2, 0, 0}},
        {"three x, on a parabola", {10, 10, 20, 20, 30}, {10, 10, 40, 40, 90}, {0, 0, 0.1f, 0}},
        {"four points", {0, 1, 2, 3}, {1, 2, 9, 28}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const CubicCoefficients got = fitCubicValues(c.x.data(), c.y.data(), c.x.size());
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_TRUE(std::isfinite(got.a0 + got.a1 + got.a2 + got.a3)) << c.what;
    }
}

TEST(CubicFit, EvaluatesWithTheStoredCoefficients) {
    const CubicCoefficients c{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(evaluateCubic(c, 0), 1.0);
    EXPECT_EQ(evaluateCubic(c, 2), 1 + 4 + 12 + 32);
    EXPECT_EQ(evaluateCubic(c, -1), 1 - 2 + 3 - 4);
}

}  // namespace
