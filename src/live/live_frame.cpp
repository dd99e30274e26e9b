// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/live_frame.h"

#include <algorithm>
#include <cmath>

#include "model/numeric_fields.h"

namespace {

// Offsets of the live frame.
constexpr size_t kSpeed = 2;
constexpr size_t kTps = 3;
constexpr size_t kGearLever = 4;
constexpr size_t kGear = 5;
// Offset 6 sits between the gear and this byte and is not decoded.
constexpr size_t kDrivingMode = 7;
constexpr size_t kOverdrive = 8;
constexpr size_t kRpm = 9;
// First of four consecutive selector bytes, offsets 11 to 14.
constexpr size_t kSelector1 = 11;
constexpr size_t kTorqueConverter = 16;
// Each compensation takes three bytes, a pair and then its sign, so this one covers offsets 18 to
// 20. The oil temperature has a single value byte before its sign.
constexpr size_t kLineCompensation = 18;
constexpr size_t kConverterCompensation = 21;
constexpr size_t kOilTemperature = 24;
constexpr size_t kAccumulatorCompensation = 26;
constexpr size_t kOilSensor = 29;
constexpr size_t kLowRange = 30;

// The log replay accepts speed_kmh only up to 250, so a higher cap here would let a log hold rows
// that replay rejects.
constexpr int kMaxLiveSpeed = 250;
constexpr uint8_t kNegative = 1;

int signedByte(uint8_t b) {
    // Two's complement: 127 stays 127, 128 becomes -128 and 255 becomes -1.
    return b < 128 ? b : b - 256;
}

// Two bytes as the controller splits numbers: first x 255 + second.
int pairAt(const LiveFrameBytes& f, size_t at) {
    // Bytes 10 and 50 give 2600. The largest result is 65280, the limit the log replay sets for
    // rpm and tc.
    return f[at] * 255 + f[at + 1];
}

// Hundredths of a percent with a sign byte after them: 1 means negative.
float compensationAt(const LiveFrameBytes& f, size_t at) {
    const float percent = static_cast<float>(pairAt(f, at)) / 100.0f;
    // Bytes 4, 226, 1 give 1246 hundredths, so -12.46. Any sign byte other than 1 leaves the value
    // positive.
    return f[at + 2] == kNegative ? -percent : percent;
}

size_t index(LiveReadout r) {
    // The enumerator's position is the array slot, so kLiveReadoutCount must grow with
    // LiveReadout.
    return static_cast<size_t>(r);
}

}  // namespace

bool LiveValues::operator==(const LiveValues& o) const {
    return liveSpeed == o.liveSpeed && liveTps == o.liveTps && liveGear == o.liveGear &&
           gearLever == o.gearLever && drivingMode == o.drivingMode && overdrive == o.overdrive &&
           lowRange == o.lowRange && rpm == o.rpm && torqueConverter == o.torqueConverter &&
           selectorReading == o.selectorReading && oilSensorRaw == o.oilSensorRaw &&
           oilTemperature == o.oilTemperature && lineCompensation == o.lineCompensation &&
           converterCompensation == o.converterCompensation &&
           accumulatorCompensation == o.accumulatorCompensation;
}

LiveValues decodeLiveFrame(const LiveFrameBytes& f) {
    LiveValues v;
    for (size_t i = 0; i < v.selectorReading.size(); ++i) v.selectorReading[i] = f[kSelector1 + i];
    v.liveSpeed = std::min<int>(f[kSpeed], kMaxLiveSpeed);
    // Codes from 128 up turn negative here, so gearText() prints them as numbers; 'P' (80) keeps
    // its character.
    v.liveGear = signedByte(f[kGear]);
    v.liveTps = signedByte(f[kTps]);
    v.drivingMode = f[kDrivingMode];
    v.overdrive = f[kOverdrive];
    v.lowRange = f[kLowRange];
    v.gearLever = f[kGearLever];
    v.rpm = pairAt(f, kRpm);
    v.torqueConverter = pairAt(f, kTorqueConverter);
    v.oilSensorRaw = f[kOilSensor];
    v.lineCompensation = compensationAt(f, kLineCompensation);
    v.converterCompensation = compensationAt(f, kConverterCompensation);
    // The sign is a byte of its own, unlike the throttle's, so the range is -255 to 255: bytes 20
    // and 1 give -20.
    v.oilTemperature =
        f[kOilTemperature + 1] == kNegative ? -f[kOilTemperature] : f[kOilTemperature];
    v.accumulatorCompensation = compensationAt(f, kAccumulatorCompensation);
    return v;
}

float oilSensorVolts(int oilSensorRaw) {
    return static_cast<float>(oilSensorRaw) / 255.0f * 5.0f;
}

std::string indicatorText(uint8_t code) {
    if (code >= 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
    // 0xE9 becomes 0xC3 0xA9. The lead byte is always 0xC2 or 0xC3, the two that the log replay
    // turns back into a code.
    if (code >= 0xA0) {
        // Latin-1 character as UTF-8.
        return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    }
    // Reached by 0x00 to 0x1F and 0x7F to 0x9F, which all give the same empty text.
    return {};
}

std::string gearText(int liveGear) {
    if (liveGear < 10) return formatInt(liveGear);
    return indicatorText(static_cast<uint8_t>(liveGear));
}

std::string oilTemperatureText(int celsius, bool imperialUnits) {
    if (!imperialUnits) return formatInt(celsius) + " deg C\n";
    // The floating-point factors keep the fraction until rounding: 21 degrees C is 69.8, shown as
    // 70.
    const long fahrenheit = std::lround(celsius * 9.0 / 5.0 + 32.0);
    return formatInt(static_cast<int>(fahrenheit)) + " deg F\n";
}

Rgb blinkColour(const BlinkRule& rule, const std::string& shownText, bool& toggle) {
    // An empty text never equals the indicator, so a control code leaves "S3" white but makes "S4"
    // blink.
    const bool shown = shownText == std::string(1, rule.indicator);
    // The toggle is left alone here, so a later blink carries on from the phase where the last one
    // ended.
    if (shown != rule.blinksWhenShown) return kReadoutWhite;
    // Flipped before it is read, so with a toggle that starts off the first blinking frame is red.
    toggle = !toggle;
    return toggle ? kReadoutRed : kReadoutWhite;
}

void blinkPast(const LiveValues& v, LiveBlinkState& blink) {
    // Only the toggle change matters, so the colour is dropped. Rules and texts must match those
    // in liveReadouts(), or skipped frames would shift the blink.
    blinkColour(kOverdriveBlink, indicatorText(v.overdrive), blink.overdrive);
    blinkColour(kLowRangeBlink, indicatorText(v.lowRange), blink.lowRange);
}

LiveReadouts liveReadouts(const LiveValues& v, const LiveUnits& units, LiveBlinkState& blink) {
    LiveReadouts r;
    auto& t = r.texts;
    t[index(LiveReadout::Speed)] = formatFloat(static_cast<float>(v.liveSpeed) * units.speedFactor);
    t[index(LiveReadout::Gear)] = gearText(v.liveGear);
    t[index(LiveReadout::Tps)] = formatInt(v.liveTps);
    t[index(LiveReadout::DrivingMode)] = indicatorText(v.drivingMode);
    t[index(LiveReadout::Overdrive)] = indicatorText(v.overdrive);
    t[index(LiveReadout::LowRange)] = indicatorText(v.lowRange);
    t[index(LiveReadout::GearLever)] = indicatorText(v.gearLever);
    t[index(LiveReadout::Rpm)] = formatInt(v.rpm);
    t[index(LiveReadout::TorqueConverter)] = formatInt(v.torqueConverter);
    t[index(LiveReadout::SensorVolts)] = formatFloat(oilSensorVolts(v.oilSensorRaw));
    t[index(LiveReadout::OilTemperature)] =
        oilTemperatureText(v.oilTemperature, units.imperialUnits);

    // The colours read the texts stored above, so they must come after them; a text still empty
    // would count as "not the indicator".
    r.overdriveColour =
        blinkColour(kOverdriveBlink, r.text(LiveReadout::Overdrive), blink.overdrive);
    r.lowRangeColour = blinkColour(kLowRangeBlink, r.text(LiveReadout::LowRange), blink.lowRange);

    // A gauge asked for a value outside its range shows nothing useful; the throttle byte is
    // signed and may be anything.
    r.gauges[static_cast<size_t>(LiveGauge::Tps)] = std::clamp(v.liveTps, 0, 100);
    // Selector1 to Selector4 must stay consecutive in LiveGauge, because the slot is computed by
    // adding i.
    for (size_t i = 0; i < v.selectorReading.size(); ++i)
        r.gauges[static_cast<size_t>(LiveGauge::Selector1) + i] =
            std::clamp(v.selectorReading[i], 0, 255);
    return r;
}
