// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The oil-temperature graphs' dots in their own units: the sensor calibration curve (degrees C
// over volts) and the three compensation curves (percent over degrees C), the cubics fitted
// through them and the read-outs of a drag.

#include <string>

#include "math/cubic_fit.h"
#include "model/point.h"

/** The curves of the compensation graph, by their first point in oilCompensationCurves. */
enum class CompensationCurve { Converter = 0, LinePressure = 5, Accumulator = 10, Reference = 15 };

/** The cubic T(V) through points first .. first + 4 of the calibration curves:
 *  X = x / 50 volts, Y = trunc((226 - y) / 1.87) degrees C. */
CubicCoefficients fitOilCalibration(const PointList& curve, int first);
/** The cubic p(t) through points first .. first + 4 of the compensation curves:
 *  X = x 0.4 - 40 degrees C, Y = (150 - y) / 5 percent. */
CubicCoefficients fitOilCompensation(const PointList& curve, int first);

/** Read-out of a calibration drag: "<volts> V : <temp> deg C" (or deg F), volts of x / 50. */
std::string oilCalibrationReadout(int x, int y, bool imperialUnits);
/** Read-out of a compensation drag: "<temp> deg C:<percent> %" (or deg F). */
std::string oilCompensationReadout(int x, int y, bool imperialUnits);
