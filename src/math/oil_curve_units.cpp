// SPDX-License-Identifier: GPL-3.0-or-later
#include "math/oil_curve_units.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "math/truncation.h"
#include "model/numeric_fields.h"

namespace {

// Degrees C of a calibration-graph y: (226 - y) / 1.87, truncated. Done on whole hundredths so
// that y 39 reads exactly 100 C, where 187 / 1.87 in binary floating point falls just short.
int calibrationDegrees(int y) {
    return static_cast<int>((226 - static_cast<std::int64_t>(y)) * 100 / 187);
}

// Percent of a compensation-graph y: (150 - y) / 5, truncated.
int compensationPercent(int y) {
    return (150 - y) / 5;
}

// Degrees C of a compensation-graph x: x 0.4 - 40, the single-precision value nearest it.
float compensationDegrees(int x) {
    return static_cast<float>((2.0 * x - 200.0) / 5.0);
}

template <typename Unit>
CubicCoefficients fitFivePoints(const PointList& curve, int first, Unit unit) {
    std::array<float, 5> x{};
    std::array<int, 5> y{};
    std::size_t n = 0;
    for (int i = first; i < first + 5; ++i) {
        if (i < 0 || i >= static_cast<int>(curve.size())) continue;
        unit(curve[i], x[n], y[n]);
        ++n;
    }
    return fitCubicValues(x.data(), y.data(), n);
}

}  // namespace

CubicCoefficients fitOilCalibration(const PointList& curve, int first) {
    return fitFivePoints(curve, first, [](Point p, float& x, int& y) {
        x = static_cast<float>(p.x) / 50.0f;
        y = calibrationDegrees(p.y);
    });
}

CubicCoefficients fitOilCompensation(const PointList& curve, int first) {
    return fitFivePoints(curve, first, [](Point p, float& x, int& y) {
        x = compensationDegrees(p.x);
        y = compensationPercent(p.y);
    });
}

std::string oilCalibrationReadout(int x, int y, bool imperialUnits) {
    const double celsius = (226.0 - y) / 1.87;
    const std::string volts = formatFloat(static_cast<float>(x) / 50.0f);
    if (imperialUnits) {
        return volts + " V : " + std::to_string(truncToInt(std::round(celsius * 9 / 5 + 32))) +
               " deg F";
    }
    return volts + " V : " + std::to_string(truncToInt(std::round(celsius))) + " deg C";
}

std::string oilCompensationReadout(int x, int y, bool imperialUnits) {
    const int celsius = truncToInt(std::round((2.0 * x - 200.0) / 5.0));
    const std::string percent = ":" + std::to_string(compensationPercent(y)) + " %";
    if (imperialUnits) {
        return std::to_string(truncToInt(std::round(celsius * 9.0 / 5.0 + 32.0))) + " deg F" +
               percent;
    }
    return std::to_string(celsius) + " deg C" + percent;
}
