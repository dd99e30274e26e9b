// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/encodings.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

// Pins the conversions between setting values and the integers that stand for them in bytes, in
// both directions. Tables fix worked values, including ones that truncate, go negative or outgrow
// a byte; loops then run whole ranges through an encoder, lowByte and the matching decoder.
// Encoders can return numbers outside 0 to 255, so lowByte stands between the two. PrintTo stays
// outside the unnamed namespace so that googletest finds it by argument-dependent lookup beside
// Point.
static void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace {

// A decimal number as a text field holds it, parsed as the numeric readers do.
float parseFloat(const std::string& text) {
    std::istringstream in(text);
    // Fixes the decimal point as a dot. Under a global locale with a decimal comma, "3.35" could
    // be read as 3.
    in.imbue(std::locale::classic());
    float f = 0;
    in >> f;
    return f;
}

// Streams print six significant digits by default, so 3.35f, held as about 3.3499999, shows as
// 3.35, and 1.0f shows as 1.
std::string shown(float f) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << static_cast<double>(f);
    return out.str();
}

TEST(Encodings, SingleByteValues) {
    struct Case {
        const char* what;
        int actual;
        int expected;
    };
    // Speed is divided by 5 and throttle is (300 - y) / 3, both cut toward zero: y 302 gives -2 /
    // 3 = 0. The 2->1 ratio is its hundredths minus 255, so 2.17 gives 217 - 255 = -38. lowByte
    // then wraps modulo 256: -38 becomes 218, and speed 1300 gives 260, which becomes 4.
    const Case cases[] = {
        {"speed x 1260", encodeSpeed(1260), 252},
        {"speed x 4", encodeSpeed(4), 0},
        {"speed byte 252", decodeSpeed(252), 1260},
        {"throttle y 300", encodeThrottle(300), 0},
        {"throttle y 0", encodeThrottle(0), 100},
        {"throttle y 1", encodeThrottle(1), 99},
        {"throttle y 302 truncates toward zero", encodeThrottle(302), 0},
        {"throttle y -3", encodeThrottle(-3), 101},
        {"throttle byte 100", decodeThrottle(100), 0},
        {"throttle byte 0", decodeThrottle(0), 300},
        {"slope 250 div 10", encodeIntegerDiv10(250), 25},
        {"slope 9 div 10", encodeIntegerDiv10(9), 0},
        {"a650e ratio 2.19", encodeA650eRatio(2.19f), 219},
        {"a650e ratio 2.17", encodeA650eRatio(2.17f), 217},
        {"a650e ratio 2.29", encodeA650eRatio(2.29f), 229},
        {"a650e ratio 2.55", encodeA650eRatio(2.55f), 255},
        {"a650e 2->1 ratio 3.35", encodeA650eRatioMinus255(3.35f), 80},
        {"a650e 2->1 ratio 4.18", encodeA650eRatioMinus255(4.18f), 163},
        {"a650e 2->1 ratio 2.55", encodeA650eRatioMinus255(2.55f), 0},
        {"a650e 2->1 ratio 5.10", encodeA650eRatioMinus255(5.10f), 255},
        {"a650e 2->1 ratio 2.17 goes negative", encodeA650eRatioMinus255(2.17f), -38},
        {"low byte of 300", lowByte(300), 44},
        {"low byte of -1", lowByte(-1), 255},
        {"low byte of -38", lowByte(-38), 218},
        {"speed x 1300 wraps", lowByte(encodeSpeed(1300)), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(Encodings, DecimalReadBack) {
    struct Case {
        const char* what;
        float actual;
        const char* shownAs;
    };
    // A pair reads as (high * 255 + low) / 100, so 1 and 80 give 3.35. The 2->1 byte has 255 added
    // back: 218 reads as 473 hundredths, so a sent 2.17 returns as 4.73.
    const Case cases[] = {
        {"pair 1, 80", decodeHundredthsPair(1, 80), "3.35"},
        {"pair 1, 71", decodeHundredthsPair(1, 71), "3.26"},
        {"pair 0, 100", decodeHundredthsPair(0, 100), "1"},
        {"pair 0, 75", decodeHundredthsPair(0, 75), "0.75"},
        {"a650e 219", decodeA650eRatio(219), "2.19"},
        {"a650e 2->1 80", decodeA650eRatioMinus255(80), "3.35"},
        {"a650e 2->1 218 (a sent -38)", decodeA650eRatioMinus255(218), "4.73"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.actual), c.shownAs) << c.what;
    // Six printed digits would hide an error in the last bits, so these two demand exactly the
    // float of the literal.
    EXPECT_EQ(decodeHundredthsPair(1, 80), 3.35f);
    EXPECT_EQ(decodeA650eRatioMinus255(80), 3.35f);
}

TEST(Encodings, Pairs) {
    struct Case {
        const char* what;
        BytePair actual;
        BytePair expected;
    };
    // The base is 255, so the low part runs from 0 to 254: 4000 is 15 * 255 + 175, and 255 is
    // already {1, 0}. A float cannot hold 2^24 + 1, so that row splits 16777216 instead. The high
    // part may outgrow a byte: 65280 hundredths are 256 * 255.
    const Case cases[] = {
        {"rpm 4000", encodeBase255Pair(4000), {15, 175}},
        {"rpm 255", encodeBase255Pair(255), {1, 0}},
        {"rpm 254", encodeBase255Pair(254), {0, 254}},
        {"slope 1500", encodeBase255Pair(1500), {5, 225}},
        {"rpm 4000 via float", encodeBase255PairSingle(4000), {15, 175}},
        {"rpm 65279 via float", encodeBase255PairSingle(65279), {255, 254}},
        {"2^24 + 1 via float rounds first", encodeBase255PairSingle(16777217), {65793, 1}},
        {"2^24 + 1 as integer", encodeBase255Pair(16777217), {65793, 2}},
        {"ratio 3.35", encodeHundredthsPair(3.35f), {1, 80}},
        {"ratio 0.75", encodeHundredthsPair(0.75f), {0, 75}},
        {"ratio 3.26", encodeHundredthsPair(3.26f), {1, 71}},
        {"ratio 2.10", encodeHundredthsPair(2.10f), {0, 210}},
        {"ratio 3.356 truncates", encodeHundredthsPair(3.356f), {1, 80}},
        {"ratio 0", encodeHundredthsPair(0.0f), {0, 0}},
        {"652.80 needs a high byte of 256", encodeHundredthsPair(652.80f), {256, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual.high, c.expected.high) << c.what;
        EXPECT_EQ(c.actual.low, c.expected.low) << c.what;
    }
    EXPECT_EQ(decodeBase255Pair(15, 175), 4000);
}

TEST(Encodings, HundredthsOfUnusualNumbers) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float f;
        int expected;
    };
    // Converting NaN, infinity or a float beyond int's range straight to int is undefined in C++,
    // so these inputs need fixed results. The largest float must stay apart from true infinity:
    // one gives INT_MAX, the other 0.
    const Case cases[] = {
        {"NaN", std::nanf(""), 0},
        {"infinity", inf, 0},
        {"largest float saturates", std::numeric_limits<float>::max(), INT_MAX},
        {"negative", -2.29f, -229},
        {"a thousandth", 0.001f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(hundredthsOf(c.f), c.expected) << c.what;
}

// Every two-decimal text a pair can hold (up to 652.79) comes back as the same number.
TEST(Encodings, EveryHundredthRoundTripsThroughAPair) {
    int failures = 0;
    // The last i is 65279, the pair {255, 254}. Stopping after five failures keeps a broken
    // conversion from flooding the report.
    for (int i = 0; i <= 255 * 255 + 254 && failures < 5; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d.%02d", i / 100, i % 100);
        const float typed = parseFloat(text);
        const BytePair p = encodeHundredthsPair(typed);
        const float back = decodeHundredthsPair(lowByte(p.high), lowByte(p.low));
        // The comparison is exact, without a tolerance. The high part needs its own check because
        // lowByte would let 256 pass into the decoder as 0.
        if (back != typed || p.high > 255) {
            ADD_FAILURE() << text << " sent as (" << p.high << ", " << p.low << ") reads back as "
                          << shown(back);
            ++failures;
        }
    }
}

TEST(Encodings, EveryRatioByteRoundTrips) {
    for (int b = 0; b <= 255; ++b) {
        char text[16];
        std::snprintf(text, sizeof text, "%d.%02d", b / 100, b % 100);
        EXPECT_EQ(encodeA650eRatio(parseFloat(text)), b) << text;
        // The same byte stands for a ratio 2.55 higher here: byte 0 is 2.55 and byte 255 is 5.10.
        std::snprintf(text, sizeof text, "%d.%02d", (b + 255) / 100, (b + 255) % 100);
        EXPECT_EQ(encodeA650eRatioMinus255(parseFloat(text)), b) << text;
        EXPECT_EQ(decodeA650eRatioMinus255(static_cast<uint8_t>(b)), parseFloat(text)) << text;
    }
}

TEST(Encodings, Points) {
    struct Case {
        const char* what;
        std::array<int, 3> actual;
        std::array<int, 3> expected;
    };
    auto two = [](std::array<int, 2> a) { return std::array<int, 3>{a[0], a[1], 0}; };
    // For rpm, x * 20 is split by 255 and y becomes (300 - y) / 3: x 250 is 5000 = 19 * 255 + 155,
    // and y 150 gives 50. Pwm halves x and treats y alike; oil halves both, so 181 gives 90.
    const Case cases[] = {
        {"rpm (250, 300)", encodeRpmPoint({250, 300}), {19, 155, 0}},
        {"rpm (250, 150)", encodeRpmPoint({250, 150}), {19, 155, 50}},
        {"rpm (50, 0)", encodeRpmPoint({50, 0}), {3, 235, 100}},
        {"pwm (0, 0)", two(encodePwmPoint({0, 0})), {0, 100, 0}},
        {"pwm (200, 300)", two(encodePwmPoint({200, 300})), {100, 0, 0}},
        {"pwm (3, 225)", two(encodePwmPoint({3, 225})), {1, 25, 0}},
        {"pwm (10, 30)", two(encodePwmPoint({10, 30})), {5, 90, 0}},
        {"pwm (-3, 302)", two(encodePwmPoint({-3, 302})), {-1, 0, 0}},
        {"oil (20, 90)", two(encodeOilPoint({20, 90})), {10, 45, 0}},
        {"oil (181, 301)", two(encodeOilPoint({181, 301})), {90, 150, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;

    struct Back {
        const char* what;
        Point actual;
        Point expected;
    };
    // Decoding cannot restore what a division cut off: pwm (3, 225) is encoded as 1, 25 and comes
    // back as (2, 225).
    const Back backs[] = {
        {"rpm 19, 155, 50", decodeRpmPoint(19, 155, 50), {250, 150}},
        {"rpm 3, 235, 100", decodeRpmPoint(3, 235, 100), {50, 0}},
        {"pwm 1, 25", decodePwmPoint(1, 25), {2, 225}},
        {"pwm 100, 0", decodePwmPoint(100, 0), {200, 300}},
        {"oil 10, 45", decodeOilPoint(10, 45), {20, 90}},
    };
    for (const Back& b : backs) {
        EXPECT_EQ(b.actual.x, b.expected.x) << b.what;
        EXPECT_EQ(b.actual.y, b.expected.y) << b.what;
    }
}

// Points on the grid each encoding can express come back unchanged.
TEST(Encodings, GridPointsRoundTrip) {
    for (int x = 0; x <= 650; x += 1) {
        // Only multiples of 3 survive the division of y by 3, hence the step.
        for (int y = 0; y <= 300; y += 3) {
            const Point p{x, y};
            const auto r = encodeRpmPoint(p);
            ASSERT_EQ(decodeRpmPoint(lowByte(r[0]), lowByte(r[1]), lowByte(r[2])), p)
                << "rpm " << x << ", " << y;
            // Halving keeps even x only, and 510 = 2 * 255 is the most one byte carries; 512 would
            // wrap to 0.
            if (x % 2 == 0 && x <= 510) {
                const auto w = encodePwmPoint(p);
                ASSERT_EQ(decodePwmPoint(lowByte(w[0]), lowByte(w[1])), p)
                    << "pwm " << x << ", " << y;
            }
            // Oil halves y as well, so only every second step, 0, 6, 12 and so on, comes back
            // unchanged.
            if (x % 2 == 0 && y % 2 == 0 && x <= 510) {
                const auto o = encodeOilPoint(p);
                ASSERT_EQ(decodeOilPoint(lowByte(o[0]), lowByte(o[1])), p)
                    << "oil " << x << ", " << y;
            }
        }
    }
    for (int x = 0; x <= 1275; x += 5) {
        EXPECT_EQ(decodeSpeed(lowByte(encodeSpeed(x))), x);
    }
}

// Bits count from 0 at the lowest, so 0b101 holds bits 0 and 2. Setting a bit that is already set
// changes nothing: it is no toggle.
TEST(Encodings, MaskBits) {
    EXPECT_TRUE(maskBit(0b101, 0));
    EXPECT_FALSE(maskBit(0b101, 1));
    EXPECT_TRUE(maskBit(0x80, 7));
    EXPECT_EQ(withMaskBit(0, 3, true), 8);
    EXPECT_EQ(withMaskBit(0xFF, 0, false), 0xFE);
    EXPECT_EQ(withMaskBit(8, 3, true), 8);
}

}  // namespace
