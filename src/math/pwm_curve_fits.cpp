// SPDX-License-Identifier: GPL-3.0-or-later
#include "math/pwm_curve_fits.h"

#include <algorithm>
#include <array>

#include "math/truncation.h"
#include "model/tuning_model.h"

namespace {

// Integer division drops an odd pixel, so x 101 becomes 50. Only the two straight lines use this;
// fitCubic works out its own X and keeps the half.
int unitX(Point p) {
    return p.x / 2;
}
int unitY(Point p) {
    return (graphHeight - p.y) / 3;
}

// 100 x rise / run in single precision, or the signed bound when the run is zero.
float slopeOf(int x0, int y0, int x1, int y1) {
    // Widened before subtracting, so two int coordinates far apart cannot overflow.
    const long long rise = static_cast<long long>(y1) - y0;
    const long long run = static_cast<long long>(x1) - x0;
    if (run == 0) return rise == 0 ? 0.0f : (rise > 0 ? lineSlopeLimit : -lineSlopeLimit);
    return static_cast<float>(100.0 * static_cast<double>(rise) / static_cast<double>(run));
}

}  // namespace

StraightLine computeLineA(const PointList& tpsCurve) {
    if (tpsCurve.size() < 2) return StraightLine{0.0f, 0};
    const int x0 = unitX(tpsCurve[0]), y0 = unitY(tpsCurve[0]);
    const int x1 = unitX(tpsCurve[1]), y1 = unitY(tpsCurve[1]);
    // slopeOf bounds only a vertical line, so a steep one still needs limiting: rise 1000 over run
    // 1 gives 100000, cut to 65025. computeLineB leaves this out.
    const float m = std::clamp(slopeOf(x0, y0, x1, y1), -lineSlopeLimit, lineSlopeLimit);
    // With units (10, 20) and (60, 70), m is 100 and the intercept (20 - 100 x 10 / 100) x 10 =
    // 100.
    const float intercept = (static_cast<float>(y0) - m * static_cast<float>(x0) / 100.0f) * 10.0f;
    return StraightLine{m, truncToInt(intercept)};
}

StraightLine computeLineB(const PointList& tpsCurve) {
    if (tpsCurve.size() < 4) return StraightLine{0.0f, 0};
    const int x2 = unitX(tpsCurve[2]), y2 = unitY(tpsCurve[2]);
    const int x3 = unitX(tpsCurve[3]), y3 = unitY(tpsCurve[3]);
    return StraightLine{slopeOf(x2, y2, x3, y3), y2};
}

CubicCoefficients fitCubic(const PointList& dutyCurve) {
    std::array<float, 5> x{};
    std::array<int, 5> y{};
    const std::size_t n = std::min<std::size_t>(dutyCurve.size(), 5);
    for (std::size_t i = 0; i < n; ++i) {
        // An odd pixel keeps its half here: x 101 gives 50.5.
        x[i] = 0.5f * static_cast<float>(dutyCurve[i].x);
        y[i] = unitY(dutyCurve[i]);
    }
    return fitCubicValues(x.data(), y.data(), n);
}
