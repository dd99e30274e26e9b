// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Least-squares cubic through a handful of points, as the PWM duty curves and the oil curves
// use it: Y = a0 + a1 X + a2 X^2 + a3 X^3.

#include <cstddef>

/** Coefficients of a fitted cubic, rounded and kept in single precision. */
struct CubicCoefficients {
    float a0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    bool operator==(const CubicCoefficients& o) const {
        return a0 == o.a0 && a1 == o.a1 && a2 == o.a2 && a3 == o.a3;
    }
};

/** Fits the cubic through (x[i], y[i]), i < n, by least squares. The normal equations are
 *  formed in powers of x centred and scaled to -1 .. 1, in extended precision, and solved by
 *  Gaussian elimination with partial pivoting; the solution is carried back to powers of x. Then
 *  a3 is rounded to millionths, a2 and a1 to thousandths and a0 to hundredths, halves away from
 *  zero, and stored in single precision. This gives the rounded exact solution: raw powers of x
 *  make the system too badly conditioned for that.
 *
 *  Fewer than four distinct x leave the cubic undetermined. The fit then drops the powers the
 *  data cannot carry: three distinct x give the least-squares parabola (a3 = 0), two the
 *  straight line (a2 = a3 = 0), one the mean of y (a1 = a2 = a3 = 0); no points give all 0.
 *  The result is always finite. */
CubicCoefficients fitCubicValues(const float* x, const int* y, std::size_t n);

/** a0 + a1 x + a2 x^2 + a3 x^3 with the stored coefficients, in double precision. */
double evaluateCubic(const CubicCoefficients& c, double x);
