// SPDX-License-Identifier: GPL-3.0-or-later
#include "math/cubic_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Extended precision where the platform has it; the solve is a handful of operations.
using Real = long double;

int distinctCount(const float* x, std::size_t n) {
    std::vector<float> values(x, x + n);
    std::sort(values.begin(), values.end());
    return static_cast<int>(std::unique(values.begin(), values.end()) - values.begin());
}

// Rounds to 1/scale, halves away from zero. Small whole-number data can make a coefficient an
// exact half (a1 = -82.3375); the solve leaves it some 1e-16 off, so a product within 1e-9 of a
// half counts as the half.
Real roundTo(Real value, Real scale) {
    const Real magnitude = std::floor(std::fabs(value * scale) + Real(0.5) + Real(1e-9));
    return (value < 0 ? -magnitude : magnitude) / scale;
}

// Solves the m x m system `a` (m <= 4, augmented by its right-hand side in column m) in place.
// Returns false when a pivot vanishes, which the distinct-x check makes impossible in practice.
bool solve(std::array<std::array<Real, 5>, 4>& a, int m, std::array<Real, 4>& out) {
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int row = col + 1; row < m; ++row) {
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        }
        if (a[pivot][col] == 0) return false;
        std::swap(a[col], a[pivot]);
        for (int row = col + 1; row < m; ++row) {
            const Real f = a[row][col] / a[col][col];
            for (int k = col; k <= m; ++k) a[row][k] -= f * a[col][k];
        }
    }
    for (int row = m - 1; row >= 0; --row) {
        Real sum = a[row][m];
        for (int k = row + 1; k < m; ++k) sum -= a[row][k] * out[k];
        out[row] = sum / a[row][row];
    }
    return true;
}

}  // namespace

CubicCoefficients fitCubicValues(const float* x, const int* y, std::size_t n) {
    const int unknowns = std::min(4, distinctCount(x, n));
    if (unknowns == 0) return {};

    // The powers are taken of u = (X - centre) / halfWidth, which lies in -1 .. 1: the normal
    // equations of raw X (sums from 0.005 up to about 1e9 once divided by 1000) lose digits that
    // decide the rounded coefficients, those of u are well conditioned.
    const auto [lo, hi] = std::minmax_element(x, x + n);
    const Real centre = (static_cast<Real>(*lo) + *hi) / 2;
    const Real halfWidth = *hi > *lo ? (static_cast<Real>(*hi) - *lo) / 2 : Real(1);

    std::array<Real, 7> s{};  // sums of u^k
    std::array<Real, 4> t{};  // sums of u^k Y
    for (std::size_t i = 0; i < n; ++i) {
        const Real u = (x[i] - centre) / halfWidth;
        Real power = 1;
        for (int k = 0; k < 7; ++k) {
            s[k] += power;
            if (k < 4) t[k] += power * y[i];
            power *= u;
        }
    }

    std::array<std::array<Real, 5>, 4> system{};
    for (int row = 0; row < unknowns; ++row) {
        for (int col = 0; col < unknowns; ++col) system[row][col] = s[row + col];
        system[row][unknowns] = t[row];
    }
    std::array<Real, 4> b{};
    if (!solve(system, unknowns, b)) return {};

    // Back from powers of u to powers of X: b_k u^k = b_k (X - centre)^k / halfWidth^k.
    std::array<Real, 4> a{};
    const int binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    Real scale = 1;
    for (int k = 0; k < unknowns; ++k) {
        const Real bk = b[k] / scale;
        Real shift = 1;  // (-centre)^(k - j), j running down from k
        for (int j = k; j >= 0; --j) {
            a[j] += bk * binomial[k][j] * shift;
            shift *= -centre;
        }
        scale *= halfWidth;
    }

    const CubicCoefficients c{
        static_cast<float>(roundTo(a[0], 100)), static_cast<float>(roundTo(a[1], 1000)),
        static_cast<float>(roundTo(a[2], 1000)), static_cast<float>(roundTo(a[3], 1000000))};
    if (!std::isfinite(c.a0) || !std::isfinite(c.a1) || !std::isfinite(c.a2) ||
        !std::isfinite(c.a3)) {
        return {};
    }
    return c;
}

double evaluateCubic(const CubicCoefficients& c, double x) {
    const double a0 = c.a0, a1 = c.a1, a2 = c.a2, a3 = c.a3;
    return a0 + a1 * x + a2 * (x * x) + a3 * (x * x * x);
}
