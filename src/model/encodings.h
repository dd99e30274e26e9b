// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How calibration values become the bytes the controller and the map file hold, and back.
// Integer divisions truncate toward zero. Every encoder returns the value handed to the writer,
// which keeps its low 8 bits; a negative or oversized result therefore wraps.

#include <array>
#include <cstdint>

#include "model/point.h"

/** How the bytes of a value are formed, in controller memory and in the map file. Every encoder
 *  returns the value handed to writeByteAt, which sends its low 8 bits; a negative or oversized
 *  result therefore wraps on the wire. */
enum class Encoding {
    ShiftPoint,        ///< speed byte (x div 5) then throttle byte (trunc((300 - y) / 3.0))
    Base255Pair,       ///< v div 255, then v - 255 high (high byte first)
    HundredthsPair,    ///< a decimal number as hundredths, split as a base-255 pair
    RpmPoint,          ///< 20 x as a base-255 pair, then (300 - y) div 3
    PwmPoint,          ///< x div 2, then (300 - y) div 3
    OilPoint,          ///< x div 2, then y div 2
    Mask,              ///< one bit per check box, bit 0 first
    Plain,             ///< the integer's low 8 bits (stored value = value + bias)
    IntegerDiv10,      ///< the integer divided by 10
    Ratio100,          ///< a decimal ratio as hundredths in one byte
    Ratio100Minus255,  ///< a decimal ratio as hundredths minus 255 in one byte
    Fitted,            ///< fitted-curve bytes of the PWM and oil transfers, opaque here
};

/** Bytes per element of an encoding (1 for the opaque fitted bytes). */
constexpr unsigned encodingWidth(Encoding e) {
    switch (e) {
        case Encoding::RpmPoint:
            return 3;
        case Encoding::ShiftPoint:
        case Encoding::Base255Pair:
        case Encoding::HundredthsPair:
        case Encoding::PwmPoint:
        case Encoding::OilPoint:
            return 2;
        default:
            return 1;
    }
}

/** The byte sent for an encoded value: its low 8 bits. */
constexpr uint8_t lowByte(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

/** A value split on 255: value == 255 * high + low. */
struct BytePair {
    int high = 0;
    int low = 0;
    bool operator==(const BytePair& o) const { return high == o.high && low == o.low; }
    bool operator!=(const BytePair& o) const { return !(*this == o); }
};

/** Shift-map speed byte: x div 5 (km/h). */
int encodeSpeed(int x);
int decodeSpeed(uint8_t b);
/** Shift-map throttle byte: trunc((300 - y) / 3.0). */
int encodeThrottle(int y);
int decodeThrottle(uint8_t b);

/** The largest whole number a base-255 pair gives back (255 x 255 + 254). */
constexpr int kMaxPairValue = 255 * 255 + 254;

/** high = v div 255, low = v - 255 high. */
BytePair encodeBase255Pair(int v);
/** The same split formed in single precision, as the main-setup RPM fields are sent. Equal to
 *  encodeBase255Pair for |v| <= 2^24. */
BytePair encodeBase255PairSingle(int v);
int decodeBase255Pair(uint8_t high, uint8_t low);

/** Whole hundredths of a decimal number typed into a field and parsed in single precision:
 *  trunc(f x 100), where a product that lies within float rounding of a whole number counts as
 *  that number (so 2.10 gives 210, not 209; 3.356 still gives 335). Non-finite input gives 0;
 *  results beyond the int range saturate. */
int hundredthsOf(float f);
/** A decimal setting (gear ratio, final drive, transfer case) as a base-255 pair of its
 *  hundredths: 3.35 gives (1, 80), 0.75 gives (0, 75). */
BytePair encodeHundredthsPair(float f);
/** (255 high + low) / 100 in single precision: (1, 80) gives 3.35f. */
float decodeHundredthsPair(uint8_t high, uint8_t low);

/** RPM-map point: e = 20 x; e div 255, e mod 255, (300 - y) div 3. */
std::array<int, 3> encodeRpmPoint(const Point& p);
/** x = (255 b0 + b1) div 20, y = 300 - 3 b2. */
Point decodeRpmPoint(uint8_t b0, uint8_t b1, uint8_t b2);

/** PWM curve point (TPS, duty and spare curves): x div 2, (300 - y) div 3. */
std::array<int, 2> encodePwmPoint(const Point& p);
/** x = 2 b0, y = 300 - 3 b1. */
Point decodePwmPoint(uint8_t b0, uint8_t b1);

/** Oil curve point: x div 2, y div 2. */
std::array<int, 2> encodeOilPoint(const Point& p);
/** x = 2 b0, y = 2 b1. */
Point decodeOilPoint(uint8_t b0, uint8_t b1);

/** Whether bit 0..7 of a mask is set. */
constexpr bool maskBit(int mask, int bit) {
    return ((mask >> bit) & 1) != 0;
}
/** `mask` with bit 0..7 set or cleared. */
constexpr int withMaskBit(int mask, int bit, bool on) {
    return on ? (mask | (1 << bit)) : (mask & ~(1 << bit));
}

/** A650E slope 1-2 and 3-2: the integer divided by 10 (250 gives 25). */
int encodeIntegerDiv10(int v);
/** A650E ratio as hundredths in one byte: 2.19 gives 219. */
int encodeA650eRatio(float f);
/** b / 100 in single precision. */
float decodeA650eRatio(uint8_t b);
/** A650E 2->1 ratio: hundredths minus 255 (3.35 gives 80). Ratios outside 2.55..5.10 do not
 *  fit the byte and wrap when sent. */
int encodeA650eRatioMinus255(float f);
/** (b + 255) / 100 in single precision: 80 gives 3.35f. */
float decodeA650eRatioMinus255(uint8_t b);
