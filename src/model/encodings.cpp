// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/encodings.h"

#include <climits>
#include <cmath>

namespace {

// Truncation toward zero that never overflows: NaN gives 0, huge values saturate.
int truncToInt(double v) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, where
    // converting it to int is undefined.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

int encodeSpeed(int x) {
    return x / 5;
}
int decodeSpeed(uint8_t b) {
    return 5 * b;
}

int encodeThrottle(int y) {
    // The subtraction runs in double, so an extreme y cannot overflow int. y = 100 gives 66.67 and
    // becomes 66, which decodeThrottle turns back into 102.
    return truncToInt((300.0 - y) / 3.0);
}
int decodeThrottle(uint8_t b) {
    return 300 - 3 * b;
}

BytePair encodeBase255Pair(int v) {
    const int high = v / 255;
    // 1000 gives high 3 and low 235. The division truncates toward zero, so a negative v gives no
    // positive part: -256 becomes (-1, -1).
    return {high, v - 255 * high};
}

BytePair encodeBase255PairSingle(int v) {
    const float f = static_cast<float>(v);
    const float high = std::trunc(f / 255.0f);
    const float low = std::trunc(f - 255.0f * high);
    return {truncToInt(high), truncToInt(low)};
}

int decodeBase255Pair(uint8_t high, uint8_t low) {
    return 255 * high + low;
}

int hundredthsOf(float f) {
    if (!std::isfinite(f)) return 0;
    // The product is exact in double. A typed 2.10 is stored as 2.0999999 and would truncate to
    // 209; a product within float rounding of a whole number is taken as that number.
    const double v = static_cast<double>(f) * 100.0;
    const double nearest = std::round(v);
    // For 2.10 the product misses 210 by about 0.00001, inside the tolerance of about 0.000025, so
    // 210 is returned. 3.356 gives 335.6, which is 0.4 away from 336 and is truncated below.
    if (std::fabs(v - nearest) <= std::fabs(v) * 0x1p-23) return truncToInt(nearest);
    return truncToInt(std::trunc(v));
}

BytePair encodeHundredthsPair(float f) {
    return encodeBase255Pair(hundredthsOf(f));
}

float decodeHundredthsPair(uint8_t high, uint8_t low) {
    return static_cast<float>(decodeBase255Pair(high, low)) / 100.0f;
}

std::array<int, 3> encodeRpmPoint(const Point& p) {
    // Widened first because 20 * x can overflow int. x = 1000 gives 20000, split into 78 and 110;
    // decodeRpmPoint forms (19890 + 110) / 20 = 1000 again.
    const long long e = 20LL * p.x;
    return {static_cast<int>(e / 255), static_cast<int>(e % 255),
            static_cast<int>((300LL - p.y) / 3)};
}

Point decodeRpmPoint(uint8_t b0, uint8_t b1, uint8_t b2) {
    return {(255 * b0 + b1) / 20, 300 - 3 * b2};
}

std::array<int, 2> encodePwmPoint(const Point& p) {
    return {p.x / 2, static_cast<int>((300LL - p.y) / 3)};
}

Point decodePwmPoint(uint8_t b0, uint8_t b1) {
    return {2 * b0, 300 - 3 * b1};
}

std::array<int, 2> encodeOilPoint(const Point& p) {
    return {p.x / 2, p.y / 2};
}

Point decodeOilPoint(uint8_t b0, uint8_t b1) {
    return {2 * b0, 2 * b1};
}

int encodeIntegerDiv10(int v) {
    return v / 10;
}

int encodeA650eRatio(float f) {
    return hundredthsOf(f);
}

float decodeA650eRatio(uint8_t b) {
    return static_cast<float>(b) / 100.0f;
}

int encodeA650eRatioMinus255(float f) {
    const int h = hundredthsOf(f);
    // Subtracting 255 from a value this close to INT_MIN would overflow, so the result saturates
    // instead.
    return h < INT_MIN + 255 ? INT_MIN : h - 255;
}

float decodeA650eRatioMinus255(uint8_t b) {
    return static_cast<float>(b + 255) / 100.0f;
}
