// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shift maps beyond their graph: which lines a gearbox uses, and the engine speed a road
// speed gives in a gear with the tyre and final drive set.

#include "model/point.h"

/** Line indices of the torque-converter lock-up points. */
constexpr int lockupOnLine = 14;
constexpr int lockupOffLine = 15;

/** Number of shift lines drawn and picked, lines 0 .. n-1: the 2N - 2 lines of N gears, none
 *  for N <= 1, never more than the map holds and never the lock-up lines 14 and 15, whatever
 *  byte a file or dump put into gearCount. */
int shiftLinesInUse(int gearCount, const LineSet& map);

/** Whether `line` holds lock-up points (14 ON, 15 OFF). */
bool isLockupLine(int line);

/** Overall tyre diameter in inches: two sidewalls of width x aspect / 100 mm, plus the rim. */
float tyreDiameter(float tyreWidth, float aspectRatio, float rimSize);

/** Engine speed at `speedKmh` in the given gear: 2 x 104.3906 x ratio x speed x final drive /
 *  tyre diameter, truncated. A diameter that is not positive, or a result that is not finite,
 *  gives 0; the result is limited to the int range. */
int rpmReadout(float gearRatio, int speedKmh, float finalDriveRatio, float tyreDiameter);
