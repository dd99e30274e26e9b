// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Truncation toward zero of the graph maths, safe for any double.

#include <algorithm>
#include <cmath>

/** trunc(v) limited to the int range; not-a-number gives 0. */
inline int truncToInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}
