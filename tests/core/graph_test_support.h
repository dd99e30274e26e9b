// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readable GoogleTest output for the graph tests.

#include <ostream>

#include "math/cubic_fit.h"
#include "model/point.h"

inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

inline void PrintTo(const CubicCoefficients& c, std::ostream* os) {
    os->precision(9);
    *os << "a0 " << c.a0 << " a1 " << c.a1 << " a2 " << c.a2 << " a3 " << c.a3;
}
