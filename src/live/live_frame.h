// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live frame's values, decoded, and the texts, colours and gauge values the pages show.
// Stored values stay in km/h and degrees C; the units change the texts only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "live/rgb.h"

constexpr size_t kLiveFrameSize = 33;
/** A whole live frame as it came from the line: 0x0A 'S' ... 'E' 0x0A. */
using LiveFrameBytes = std::array<uint8_t, kLiveFrameSize>;

/** Every value of one live frame. The defaults are the values before the first frame. */
struct LiveValues {
    int liveSpeed = 0;        ///< km/h, 0 to 250 (a larger byte counts as 250)
    int liveTps = 0;          ///< throttle percent, the byte taken as signed
    int liveGear = 1;         ///< below 10 a gear number, otherwise a character code (signed byte)
    uint8_t gearLever = 0;    ///< gear-lever position character
    uint8_t drivingMode = 0;  ///< "S2" indicator character
    uint8_t overdrive = 0;    ///< "S3" indicator character
    uint8_t lowRange = 0;     ///< "S4" indicator character
    int rpm = 0;              ///< engine speed
    int torqueConverter = 0;  ///< value shown under "TC"
    /** Raw readings 0 to 255 of selectors 1 to 4 (index 0 is selector 1). */
    std::array<int, 4> selectorReading{};
    int oilSensorRaw = 0;               ///< raw oil-temperature sensor reading, 0 to 255
    int oilTemperature = 0;             ///< degrees C
    float lineCompensation = 0;         ///< percent
    float converterCompensation = 0;    ///< percent
    float accumulatorCompensation = 0;  ///< percent

    bool operator==(const LiveValues& o) const;
    bool operator!=(const LiveValues& o) const { return !(*this == o); }
};

/** Decodes a live frame. The fixed bytes are not looked at (the parser matched them). */
LiveValues decodeLiveFrame(const LiveFrameBytes& frame);

/** Volts of a raw sensor reading: reading / 255 x 5. */
float oilSensorVolts(int oilSensorRaw);

/** The unit choice as the read-outs need it. */
struct LiveUnits {
    float speedFactor = 1.0f;    ///< 1 for km/h, imperialSpeedFactor for mph
    bool imperialUnits = false;  ///< temperatures in degrees F
};

/** The read-outs of the live values; the pages name the fields that show them. */
enum class LiveReadout {
    Speed,            ///< liveSpeed x speedFactor, "250" or "155.343"
    Gear,             ///< the gear number, or the gear code's character ("P")
    Tps,              ///< throttle percent
    DrivingMode,      ///< "S2" character
    Overdrive,        ///< "S3" character
    LowRange,         ///< "S4" character
    GearLever,        ///< gear-lever character
    Rpm,              ///< engine speed
    TorqueConverter,  ///< "TC" value
    SensorVolts,      ///< oil sensor volts, "2.5098"
    OilTemperature,   ///< "-20 deg C" or "-4 deg F", then a line end
};
constexpr size_t kLiveReadoutCount = 11;

/** The gauges the live values move; index 0 is the throttle, 1 to 4 the selectors. */
enum class LiveGauge { Tps, Selector1, Selector2, Selector3, Selector4 };
constexpr size_t kLiveGaugeCount = 5;

/** The two indicator pairs with a colour rule. */
enum class LiveBlink { Overdrive, LowRange };

/** A colour rule of an indicator pair: the pair blinks (a toggle flips on each frame shown,
 *  red when on, white when off) while the shown text is the indicator character, or while it
 *  is not; otherwise it is white. */
struct BlinkRule {
    char indicator;
    bool blinksWhenShown;  ///< true: blink on the indicator; false: blink on anything else
};
/** "S3" blinks while the controller reports 'O'. */
constexpr BlinkRule kOverdriveBlink{'O', true};
/** "S4" is white while the controller reports '4' and blinks on anything else. */
constexpr BlinkRule kLowRangeBlink{'4', false};

constexpr Rgb kReadoutWhite{255, 255, 255};
constexpr Rgb kReadoutRed{255, 0, 0};

/** Applies `rule` to `shownText`: flips `toggle` when the pair blinks, and gives its colour. */
Rgb blinkColour(const BlinkRule& rule, const std::string& shownText, bool& toggle);

/** The toggles of the two blinking pairs; both start off. Kept by the window. */
struct LiveBlinkState {
    bool overdrive = false;
    bool lowRange = false;
};

/** Everything the pages show of one live frame. Texts are UTF-8. */
struct LiveReadouts {
    std::array<std::string, kLiveReadoutCount> texts;
    /** Gauge values, each within its gauge's range (the throttle gauge 0..100). */
    std::array<int, kLiveGaugeCount> gauges{};
    Rgb overdriveColour = kReadoutWhite;  ///< background of the "S3" pair
    Rgb lowRangeColour = kReadoutWhite;   ///< background of the "S4" pair

    const std::string& text(LiveReadout r) const { return texts[static_cast<size_t>(r)]; }
    int gauge(LiveGauge g) const { return gauges[static_cast<size_t>(g)]; }
    Rgb colour(LiveBlink pair) const {
        return pair == LiveBlink::Overdrive ? overdriveColour : lowRangeColour;
    }
};

/** The read-outs of `values`. Call once per frame shown: the blink toggles flip. */
LiveReadouts liveReadouts(const LiveValues& values, const LiveUnits& units, LiveBlinkState& blink);
/** A frame decoded but not shown (a newer one came before the display's next turn): the blink
 *  toggles flip as if it had been shown, so the pairs blink on every decoded frame. */
void blinkPast(const LiveValues& values, LiveBlinkState& blink);

/** A character read-out: printable ASCII as itself, 0xA0..0xFF as its Latin-1 character;
 *  control codes show nothing (a NUL or line feed would cut or break the field). */
std::string indicatorText(uint8_t code);
/** The gear read-out: a code below 10 as its number, otherwise its character. */
std::string gearText(int liveGear);
/** The oil temperature read-out: "<C> deg C", or "<F> deg F" (rounded), then a line end. */
std::string oilTemperatureText(int celsius, bool imperialUnits);
