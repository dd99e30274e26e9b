#include "graphs/pwm_curve_editor.h"

#include <algorithm>
#include <cmath>

#include "graphs/curve_pick.h"

namespace {

int unitX(Point p) {
    return p.x / 2;
}
int unitY(Point p) {
    return (graphHeight - p.y) / 3;
}

// 100 x rise / run in single precision, or the signed bound when the run is zero.
float slopeOf(int x0, int y0, int x1, int y1) {
    const long long rise = static_cast<long long>(y1) - y0;
    const long long run = static_cast<long long>(x1) - x0;
    if (run == 0) return rise == 0 ? 0.0f : (rise > 0 ? lineSlopeLimit : -lineSlopeLimit);
    return static_cast<float>(100.0 * static_cast<double>(rise) / static_cast<double>(run));
}

// Truncation toward zero, limited to the int range; not-a-number gives 0.
int truncToInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Panel y of a value on the 0 .. 100 scale (3 px per unit), limited to the int range.
int yOfValue(long long value) {
    return truncToInt(static_cast<double>(graphHeight - 3 * value));
}

}  // namespace

StraightLine computeLineA(const PointList& tpsCurve) {
    if (tpsCurve.size() < 2) return StraightLine{0.0f, 0};
    const int x0 = unitX(tpsCurve[0]), y0 = unitY(tpsCurve[0]);
    const int x1 = unitX(tpsCurve[1]), y1 = unitY(tpsCurve[1]);
    const float m = std::clamp(slopeOf(x0, y0, x1, y1), -lineSlopeLimit, lineSlopeLimit);
    const float intercept = (static_cast<float>(y0) - m * static_cast<float>(x0) / 100.0f) * 10.0f;
    return StraightLine{m, truncToInt(intercept)};
}

StraightLine computeLineB(const PointList& tpsCurve) {
    if (tpsCurve.size() < 4) return StraightLine{0.0f, 0};
    const int x2 = unitX(tpsCurve[2]), y2 = unitY(tpsCurve[2]);
    const int x3 = unitX(tpsCurve[3]), y3 = unitY(tpsCurve[3]);
    return StraightLine{slopeOf(x2, y2, x3, y3), y2};
}

std::array<Point, 2> lineASegment(const StraightLine& lineA) {
    const int v0 = lineA.lineIntercept / 10;
    const int v100 = truncToInt((static_cast<float>(v0) + lineA.lineSlope) * 10.0f);
    return {Point{0, yOfValue(v0)}, Point{200, yOfValue(v100 / 10)}};
}

CubicCoefficients fitCubic(const PointList& dutyCurve) {
    std::array<float, 5> x{};
    std::array<int, 5> y{};
    const std::size_t n = std::min<std::size_t>(dutyCurve.size(), 5);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 0.5f * static_cast<float>(dutyCurve[i].x);
        y[i] = unitY(dutyCurve[i]);
    }
    return fitCubicValues(x.data(), y.data(), n);
}

int sampleDutyCurve(const CubicCoefficients& c, PointList& scratch) {
    if (scratch.size() < static_cast<std::size_t>(dutySampleCount)) {
        scratch.resize(dutySampleCount);
    }
    for (int i = 0; i < dutySampleCount; ++i) {
        const double value = std::clamp(evaluateCubic(c, i), -10000.0, 10000.0);
        scratch[i] = Point{2 * i, graphHeight - 3 * static_cast<int>(value)};
    }
    return dutySampleCount;
}

bool PwmTpsEditor::press(Point mouse) {
    if (!takePick()) return false;
    const auto picked = pickCurvePoint(mouse, m_model.tpsCurve(m_channel), CurvePickRange{0, 0});
    if (!picked) return false;
    m_state.selectedTpsPoint = *picked;
    return true;
}

bool PwmTpsEditor::motion(Point mouse, bool leftButtonHeld) {
    if (!leftButtonHeld) return false;
    PointList& curve = m_model.tpsCurve(m_channel);
    const int j = m_state.selectedTpsPoint;
    if (j >= 0 && j < static_cast<int>(tpsPointColumns.size()) &&
        j < static_cast<int>(curve.size())) {
        curve[j] = Point{tpsPointColumns[j], std::clamp(mouse.y, 0, graphHeight)};
    }
    return true;
}

bool PwmDutyEditor::press(Point mouse) {
    if (!takePick()) return false;
    const auto picked = pickCurvePoint(mouse, m_model.dutyCurve(m_channel), CurvePickRange{0, 0});
    if (!picked) return false;
    m_state.selectedCurvePoint = *picked;
    return true;
}

bool PwmDutyEditor::motion(Point mouse, bool leftButtonHeld) {
    if (!leftButtonHeld) return false;
    PointList& curve = m_model.dutyCurve(m_channel);
    const int j = m_state.selectedCurvePoint;
    if (j >= 0 && j < static_cast<int>(curve.size())) {
        if (mouse.x >= dutyMin && mouse.x <= dutyMaxX) curve[j].x = mouse.x;
        if (mouse.y >= dutyMin && mouse.y <= dutyMaxY) curve[j].y = mouse.y;
    }
    return true;
}
