// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fitted values of a PWM solenoid channel, from its curves in panel pixels: the two straight
// lines of its TPS curve and the cubic through its duty curve.

#include "math/cubic_fit.h"
#include "model/point.h"

/** Limit of |slope| of line A, and of a vertical line B. */
constexpr float lineSlopeLimit = 65025.0f;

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

/** The least-squares cubic through the dots of a duty curve, X = 0.5 x and Y = (300 - y) / 3
 *  (see fitCubicValues for rounding and degenerate curves). */
CubicCoefficients fitCubic(const PointList& dutyCurve);
