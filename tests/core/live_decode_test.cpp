// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding the live frame into its values and the read-outs the pages show: units, characters,
// the blinking "S3" and "S4" pairs and the gauges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/live_frame.h"
#include "model/units.h"

// Stands outside the unnamed namespace because GoogleTest looks for PrintTo in the namespace of
// the printed type. The int casts make the colour parts print as numbers, where byte-sized ones
// would come out as characters.
static void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

namespace {

// A live frame with the fixed bytes set and `bytes` placed at their offsets.
LiveFrameBytes frameWith(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    LiveFrameBytes f{};
    f[0] = 0x0A;
    f[1] = 'S';
    f[8] = 'N';
    f[30] = '4';
    f[31] = 'E';
    f[32] = 0x0A;
    // Placed last, so a case can replace a fixed byte: {30, 'L'} overrides the '4' and {8, 'O'}
    // the 'N'.
    for (const auto& [offset, value] : bytes) f[offset] = value;
    return f;
}

// The first member multiplies the km/h value for display, the second switches temperatures to
// Fahrenheit.
const LiveUnits kMetric{1.0f, false};
const LiveUnits kImperial{imperialSpeedFactor, true};

std::string shown(const LiveFrameBytes& frame, const LiveUnits& units, LiveReadout readout) {
    // A new blink state per call keeps one case from changing the toggle for the next.
    LiveBlinkState blink;
    return liveReadouts(decodeLiveFrame(frame), units, blink).text(readout);
}

TEST(LiveDecode, ReadOutTexts) {
    struct Case {
        const char* name;
        LiveFrameBytes frame;
        LiveUnits units;
        LiveReadout readout;
        std::string expected;
    };
    // Speed is capped at 250 before conversion, so byte 255 shows 250 x 0.621371 = 155.343 while
    // 100 shows 62.1371. Two-byte values weigh the high byte by 255: 12 x 255 + 30 = 3090 and 1 x
    // 255 + 2 = 257. Throttle and gear are signed bytes, so 0xFF is -1 and 0xFE is -2. Sensor
    // volts are raw x 5 / 255, so 128 gives 2.5098. A temperature is negative when its sign byte
    // is 1, and Fahrenheit is rounded to whole degrees: -17 gives 1.4, shown as 1.
    const Case cases[] = {
        {"speed 255 metric", frameWith({{2, 255}}), kMetric, LiveReadout::Speed, "250"},
        {"speed 255 imperial", frameWith({{2, 255}}), kImperial, LiveReadout::Speed, "155.343"},
        {"speed 100 imperial", frameWith({{2, 100}}), kImperial, LiveReadout::Speed, "62.1371"},
        {"gear 3", frameWith({{5, 3}}), kMetric, LiveReadout::Gear, "3"},
        {"gear 0x50", frameWith({{5, 0x50}}), kMetric, LiveReadout::Gear, "P"},
        {"gear 0xFE is -2", frameWith({{5, 0xFE}}), kMetric, LiveReadout::Gear, "-2"},
        {"gear 10 is a control code", frameWith({{5, 10}}), kMetric, LiveReadout::Gear, ""},
        {"tps 12", frameWith({{3, 12}}), kMetric, LiveReadout::Tps, "12"},
        {"tps 0xFF is -1", frameWith({{3, 0xFF}}), kMetric, LiveReadout::Tps, "-1"},
        {"rpm 0x0C 0x1E", frameWith({{9, 0x0C}, {10, 0x1E}}), kMetric, LiveReadout::Rpm, "3090"},
        {"TC 1 2", frameWith({{16, 1}, {17, 2}}), kMetric, LiveReadout::TorqueConverter, "257"},
        {"temperature -20", frameWith({{24, 0x14}, {25, 1}}), kMetric, LiveReadout::OilTemperature,
         "-20 deg C\n"},
        {"temperature -20 imperial", frameWith({{24, 0x14}, {25, 1}}), kImperial,
         LiveReadout::OilTemperature, "-4 deg F\n"},
        {"temperature 37 imperial rounds 98.6", frameWith({{24, 37}}), kImperial,
         LiveReadout::OilTemperature, "99 deg F\n"},
        {"temperature -17 imperial rounds 1.4", frameWith({{24, 17}, {25, 1}}), kImperial,
         LiveReadout::OilTemperature, "1 deg F\n"},
        {"sign byte 2 is positive", frameWith({{24, 90}, {25, 2}}), kMetric,
         LiveReadout::OilTemperature, "90 deg C\n"},
        {"sensor 0xFF", frameWith({{29, 0xFF}}), kMetric, LiveReadout::SensorVolts, "5"},
        {"sensor 0x80", frameWith({{29, 0x80}}), kMetric, LiveReadout::SensorVolts, "2.5098"},
        {"S2", frameWith({{7, 'E'}}), kMetric, LiveReadout::DrivingMode, "E"},
        {"S3", frameWith({{8, 'O'}}), kMetric, LiveReadout::Overdrive, "O"},
        {"S4", frameWith({{30, 'L'}}), kMetric, LiveReadout::LowRange, "L"},
        {"lever", frameWith({{4, 'R'}}), kMetric, LiveReadout::GearLever, "R"},
        {"lever NUL shows nothing", frameWith({{4, 0}}), kMetric, LiveReadout::GearLever, ""},
        {"lever 0xE9 as Latin-1", frameWith({{4, 0xE9}}), kMetric, LiveReadout::GearLever,
         "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // The texts are compared exactly, including the line break that ends a temperature; the
        // Latin-1 lever byte 0xE9 is expected as the two UTF-8 bytes C3 A9.
        EXPECT_EQ(shown(c.frame, c.units, c.readout), c.expected) << c.name;
    }
}

TEST(LiveDecode, StoredValuesStayInKilometresAndCelsius) {
    const LiveFrameBytes frame = frameWith({{2, 255},
                                            {3, 0xF6},
                                            {5, 0x50},
                                            {11, 1},
                                            {12, 2},
                                            {13, 254},
                                            {14, 255},
                                            {18, 1},
                                            {19, 44},
                                            {20, 1},
                                            {21, 0},
                                            {22, 50},
                                            {23, 0},
                                            {24, 20},
                                            {25, 1},
                                            {26, 2},
                                            {27, 0},
                                            {28, 7},
                                            {29, 128}});
    // Decoding takes no units, so switching the display between metric and imperial cannot change
    // what is stored.
    const LiveValues v = decodeLiveFrame(frame);
    EXPECT_EQ(v.liveSpeed, 250);
    // 0xF6 read as a signed byte is -10.
    EXPECT_EQ(v.liveTps, -10);
    // The gear keeps its raw byte here; turning 0x50 into "P" is left to the read-out.
    EXPECT_EQ(v.liveGear, 0x50);
    // Unlike the throttle, the selector bytes are unsigned, so 254 stays 254.
    EXPECT_EQ(v.selectorReading, (std::array<int, 4>{1, 2, 254, 255}));
    EXPECT_FLOAT_EQ(v.lineCompensation, -2.99f) << "(1 x 255 + 44) / 100, sign byte 1";
    // Bytes 21 to 23 give (0 x 255 + 50) / 100, and the sign byte 0 leaves it positive.
    EXPECT_FLOAT_EQ(v.converterCompensation, 0.5f);
    // (2 x 255 + 0) / 100 is 5.1.
    EXPECT_FLOAT_EQ(v.accumulatorCompensation, 5.1f) << "a sign byte of 7 is positive";
    EXPECT_EQ(v.oilTemperature, -20);
    EXPECT_EQ(v.oilSensorRaw, 128);

    LiveBlinkState blink;
    const LiveReadouts r = liveReadouts(v, kImperial, blink);
    // The gauge is held between 0 and 100 although the stored throttle of -10 keeps its sign.
    EXPECT_EQ(r.gauge(LiveGauge::Tps), 0) << "a negative throttle holds the gauge at 0";
    EXPECT_EQ(r.gauge(LiveGauge::Selector3), 254);
    EXPECT_EQ(r.gauge(LiveGauge::Selector4), 255);
    EXPECT_EQ(
        liveReadouts(decodeLiveFrame(frameWith({{3, 120}})), kMetric, blink).gauge(LiveGauge::Tps),
        100)
        << "above 100 the gauge is full";
}

TEST(LiveDecode, IndicatorPairsBlinkByTheirRules) {
    struct Case {
        const char* name;
        size_t offset;
        LiveBlink pair;
        std::string indicators;  // one frame per character
        std::vector<Rgb> colours;
    };
    const Rgb W = kReadoutWhite, R = kReadoutRed;
    // The first blinking frame is red and the next white. A frame that does not blink is white and
    // leaves the toggle as it was: in "OOONO" the third 'O' is red, so the 'O' after the 'N' takes
    // the white turn. In "4LL4L" the two 'L' frames use up red and white, so the last one is red
    // again. The match is exact, so a lower-case 'o' does not blink.
    const Case cases[] = {
        {"S3 'O' blinks, anything else is white at once",
         8,
         LiveBlink::Overdrive,
         "OOONO",
         {R, W, R, W, W}},
        {"S3 stays white without 'O'", 8, LiveBlink::Overdrive, "NNo", {W, W, W}},
        {"S4 '4' stays white, anything else blinks",
         30,
         LiveBlink::LowRange,
         "4LL4L",
         {W, R, W, W, R}},
    };
    for (const Case& c : cases) {
        // One state runs through all frames of a case, since each colour depends on the blinking
        // frames before it; the next case starts afresh.
        LiveBlinkState blink;
        std::vector<Rgb> colours;
        for (char indicator : c.indicators) {
            const auto frame = frameWith({{c.offset, static_cast<uint8_t>(indicator)}});
            colours.push_back(liveReadouts(decodeLiveFrame(frame), kMetric, blink).colour(c.pair));
        }
        EXPECT_EQ(colours, c.colours) << c.name;
    }
    // A frame decoded between two shown ones flips the toggle as well: on 'O' every shown frame
    // after one passed by keeps the colour of the one before.
    LiveBlinkState blink;
    const LiveValues overdrive = decodeLiveFrame(frameWith({{8, static_cast<uint8_t>('O')}}));
    EXPECT_EQ(liveReadouts(overdrive, kMetric, blink).colour(LiveBlink::Overdrive), R);
    // The first shown frame was red, so the next turn is white. Passing this frame by uses up that
    // turn without showing it, and the following shown frame is red again.
    blinkPast(overdrive, blink);
    EXPECT_EQ(liveReadouts(overdrive, kMetric, blink).colour(LiveBlink::Overdrive), R);
}

}  // namespace
