// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Editing maths of the PWM solenoid curves: the drawn line A and duty cubic, and the dragging of
// both kinds of dots. The lines and the cubic themselves are fitted in math/pwm_curve_fits.h.

#include <array>

#include "graphs/graph_edit_state.h"
#include "math/pwm_curve_fits.h"
#include "model/point.h"
#include "model/tuning_model.h"

/** Columns the four TPS dots are held in while dragged (TPS 5, 95, 2.5 and 97.5 %). */
constexpr std::array<int, 4> tpsPointColumns = {10, 190, 5, 195};
/** Range a duty dot may be dragged to, each coordinate on its own. */
constexpr int dutyMin = 11, dutyMaxX = 189, dutyMaxY = 289;
/** Points of the drawn duty cubic, X = 0 .. 99. */
constexpr int dutySampleCount = 100;

/** Ends of line A as drawn across the TPS graph, from X = 0 to X = 100. */
std::array<Point, 2> lineASegment(const StraightLine& lineA);

/** Fills points 0 .. 99 of `scratch` (grown if shorter) with the drawn cubic:
 *  (2 i, 300 - 3 trunc(P(i))), P limited to +-10000 % so that a wild curve leaves the panel
 *  without overflowing; returns the count, 100. */
int sampleDutyCurve(const CubicCoefficients& c, PointList& scratch);

/** Press, motion and release on the TPS graph of PWM channel 6 .. 9. */
class PwmTpsEditor : public GraphEditor {
public:
    PwmTpsEditor(TuningModel& model, GraphEditState& state, int channel)
        : GraphEditor(model, state), m_channel(channel) {}

    /** Picks the nearest of the four dots into selectedTpsPoint when armed. */
    bool press(Point mouse);
    /** Puts the selected dot in its column at the pointer's height, limited to the panel's
     *  0 .. 300 so that its byte stays within 0 .. 100. Returns whether to refresh. */
    bool motion(Point mouse, bool leftButtonHeld);

private:
    int m_channel;
};

/** Press, motion and release on the duty graph of PWM channel 6 .. 9. */
class PwmDutyEditor : public GraphEditor {
public:
    PwmDutyEditor(TuningModel& model, GraphEditState& state, int channel)
        : GraphEditor(model, state), m_channel(channel) {}

    /** Picks the nearest of the curve's dots into selectedCurvePoint when armed. */
    bool press(Point mouse);
    /** Moves each coordinate of the selected dot that lies within its range; an index picked
     *  on another graph that names no dot here moves nothing. Returns whether to refresh. */
    bool motion(Point mouse, bool leftButtonHeld);

private:
    int m_channel;
};
