#pragma once
// Editing maths of the PWM solenoid curves: the two straight lines of a TPS curve, the cubic
// through a duty curve, and the dragging of both kinds of dots.

#include <array>

#include "graphs/cubic_fit.h"
#include "graphs/graph_edit_state.h"
#include "model/point.h"
#include "model/tuning_model.h"

/** Columns the four TPS dots are held in while dragged (TPS 5, 95, 2.5 and 97.5 %). */
constexpr std::array<int, 4> tpsPointColumns = {10, 190, 5, 195};
/** Limit of |slope| of line A, and of a vertical line B. */
constexpr float lineSlopeLimit = 65025.0f;
/** Range a duty dot may be dragged to, each coordinate on its own. */
constexpr int dutyMin = 11, dutyMaxX = 189, dutyMaxY = 289;
/** Points of the drawn duty cubic, X = 0 .. 99. */
constexpr int dutySampleCount = 100;

/** A straight line: slope M (rise in Y per 100 units of X) and intercept C. */
struct StraightLine {
    float lineSlope = 10.0f;
    int lineIntercept = 1000;
};

/** Line A through TPS points 0 and 1 in units X = x / 2, Y = (300 - y) / 3: M limited to
 *  -65025 .. 65025 (equal X with different Y gives the bound of the rise's sign) and C the value
 *  at X = 0 times ten. Equal points give M = 0 and C = 10 Y0; a curve without two points gives
 *  M = 0, C = 0. */
StraightLine computeLineA(const PointList& tpsCurve);
/** Line B through TPS points 2 and 3: C = Y2, M unlimited. Equal X gives M = 0 for equal Y and
 *  otherwise the bound of line A by the rise's sign; a curve without four points gives 0, 0. */
StraightLine computeLineB(const PointList& tpsCurve);
/** Ends of line A as drawn across the TPS graph, from X = 0 to X = 100. */
std::array<Point, 2> lineASegment(const StraightLine& lineA);

/** The least-squares cubic through the dots of a duty curve, X = 0.5 x and Y = (300 - y) / 3
 *  (see fitCubicValues for rounding and degenerate curves). */
CubicCoefficients fitCubic(const PointList& dutyCurve);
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
