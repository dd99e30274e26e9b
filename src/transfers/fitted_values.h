// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes of the fitted values the PWM and oil transfers compute (line slopes and intercepts,
// cubic coefficients). Products are formed exactly in double precision and truncated toward
// zero; values beyond 64 bits saturate. A quotient above 255 keeps only its low 8 bits on the
// wire, as every value handed to writeByteAt does.

#include <cmath>
#include <cstdint>
#include <limits>

namespace fitted {

/** trunc(v), saturating at the 64-bit range; NaN gives 0. */
inline long long truncate(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kLimit = 9.2233720368547748e18;  // 2^63
    if (v >= kLimit) return std::numeric_limits<long long>::max();
    if (v <= -kLimit) return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

/** trunc(|c| x m) of the stored single-precision value. */
inline long long scaledMagnitude(float c, double m) {
    return truncate(std::fabs(static_cast<double>(c)) * m);
}

/** The int handed to writeByteAt for a 64-bit value: its low 8 bits. */
inline int wire(long long v) {
    return static_cast<int>(static_cast<unsigned long long>(v) & 0xFFu);
}

/** 1 when negative, else 0. */
inline int signByte(double v) {
    return v < 0 ? 1 : 0;
}

/** |v| split on 255: the quotient and the remainder. */
struct Split {
    long long quotient;
    long long remainder;
};
inline Split splitMagnitude(long long v) {
    // |min| does not fit; one less changes nothing a byte can show that saturation did not.
    const long long m =
        v < 0 ? (v == std::numeric_limits<long long>::min() ? std::numeric_limits<long long>::max()
                                                            : -v)
              : v;
    return {m / 255, m % 255};
}

}  // namespace fitted
