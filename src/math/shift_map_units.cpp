// SPDX-License-Identifier: GPL-3.0-or-later
#include "math/shift_map_units.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Five gears use 8 lines, 0 .. 7; nine would want 16 and stop at 14, the first lock-up line.
int shiftLinesInUse(int gearCount, const LineSet& map) {
    const long long wanted = 2LL * gearCount - 2;  // lines 0 .. 2N-3
    const long long available = std::min<long long>(lockupOnLine, map.size());
    // Zero gears want -2 lines, raised to 0.
    return static_cast<int>(std::clamp<long long>(wanted, 0, available));
}

bool isLockupLine(int line) {
    return line == lockupOnLine || line == lockupOffLine;
}

float tyreDiameter(float tyreWidth, float aspectRatio, float rimSize) {
    // Width 195, aspect 65, rim 15: 25350 / 2540 + 15, about 24.98.
    return 2.0f * tyreWidth * aspectRatio / 2540.0f + rimSize;
}

int rpmReadout(float gearRatio, int speedKmh, float finalDriveRatio, float diameter) {
    // Written as a negation so that not-a-number is turned away too.
    if (!(diameter > 0.0f)) return 0;
    const double rpm =
        2.0 * 104.3906 * gearRatio * speedKmh * static_cast<double>(finalDriveRatio) / diameter;
    if (!std::isfinite(rpm)) return 0;
    // Limited before the cast, since converting an out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(rpm, static_cast<double>(INT_MIN), double(INT_MAX)));
}
