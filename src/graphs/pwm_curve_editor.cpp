// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/pwm_curve_editor.h"

#include <algorithm>

#include "graphs/curve_pick.h"
#include "math/truncation.h"

namespace {

// Panel y of a value on the 0 .. 100 scale (3 px per unit), limited to the int range.
int yOfValue(long long value) {
    // The long long parameter keeps 3 * value out of int arithmetic, where a wild line could
    // overflow. A value of 50 gives 300 - 150 = 150.
    return truncToInt(static_cast<double>(graphHeight - 3 * value));
}

}  // namespace

std::array<Point, 2> lineASegment(const StraightLine& lineA) {
    // lineIntercept holds tenths, and lineSlope is the rise over the whole width. With 105 and
    // 40.5, v0 is 10 and v100 is 505, so the line runs from y 270 to y 150.
    const int v0 = lineA.lineIntercept / 10;
    const int v100 = truncToInt((static_cast<float>(v0) + lineA.lineSlope) * 10.0f);
    return {Point{0, yOfValue(v0)}, Point{200, yOfValue(v100 / 10)}};
}

int sampleDutyCurve(const CubicCoefficients& c, PointList& scratch) {
    if (scratch.size() < static_cast<std::size_t>(dutySampleCount)) {
        scratch.resize(dutySampleCount);
    }
    for (int i = 0; i < dutySampleCount; ++i) {
        // Limited before the cast, since converting a double beyond the int range is undefined. At
        // 10000 the y is -29700, far above the panel.
        const double value = std::clamp(evaluateCubic(c, i), -10000.0, 10000.0);
        scratch[i] = Point{2 * i, graphHeight - 3 * static_cast<int>(value)};
    }
    return dutySampleCount;
}

bool PwmTpsEditor::press(Point mouse) {
    if (!takePick()) return false;
    const auto picked = pickCurvePoint(mouse, m_model.tpsCurve(m_channel), CurvePickRange{0, 0});
    // A press that hits no dot leaves the earlier selection as it was.
    if (!picked) return false;
    m_state.selectedTpsPoint = *picked;
    return true;
}

bool PwmTpsEditor::motion(Point mouse, bool leftButtonHeld) {
    if (!leftButtonHeld) return false;
    PointList& curve = m_model.tpsCurve(m_channel);
    const int j = m_state.selectedTpsPoint;
    // The index must name both a column and an existing dot, as it is used on both arrays.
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
        // A coordinate out of range keeps its last value while the other still follows: a pointer
        // at (200, 100) changes y only.
        if (mouse.x >= dutyMin && mouse.x <= dutyMaxX) curve[j].x = mouse.x;
        if (mouse.y >= dutyMin && mouse.y <= dutyMaxY) curve[j].y = mouse.y;
    }
    return true;
}
