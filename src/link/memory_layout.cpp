// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/memory_layout.h"

#include <stdexcept>
#include <string>

#include "model/field_table.h"

namespace {

using E = Encoding;
using Id = MemoryItemId;

// The control of an item is the control of the setting it holds (field table); it is filled
// in when the table is first used.
constexpr MemoryItem item(Id id, const char* name, unsigned address, unsigned length, E encoding,
                          bool readBack, int bias = 0) {
    // The empty string stands in the control's place until memoryLayout() copies the rows and
    // fills it in. Bias is 0 unless given, which suits items that store their number unshifted.
    return MemoryItem{id, name, address, length, encoding, readBack, "", bias};
}

// clang-format off
constexpr std::array<MemoryItem, kMemoryItemCount> kRows{{
    item(Id::EconomyMap,          "economyMap",          0,   184, E::ShiftPoint,     true),
    item(Id::SportMap,            "sportMap",            184, 184, E::ShiftPoint,     true),
    item(Id::GearCount,           "gearCount",           368, 1,   E::Plain,          true),
    item(Id::MaxRpmAfterGearDown, "maxRpmAfterGearDown", 369, 2,   E::Base255Pair,    true),
    item(Id::MinRpmAfterGearUp,   "minRpmAfterGearUp",   371, 2,   E::Base255Pair,    true),
    item(Id::GearDownRpm,         "gearDownRpm",         373, 2,   E::Base255Pair,    true),
    item(Id::GearUpRpm,           "gearUpRpm",           375, 2,   E::Base255Pair,    true),
    item(Id::EnginePulsesChoice,  "enginePulsesChoice",  377, 1,   E::Plain,          true),
    item(Id::TorqueLockup,        "torqueLockup",        378, 1,   E::Plain,          true),
    item(Id::TyreWidthChoice,     "tyreWidthChoice",     379, 1,   E::Plain,          true),
    item(Id::RimSizeChoice,       "rimSizeChoice",       380, 1,   E::Plain,          true),
    item(Id::AspectRatioChoice,   "aspectRatioChoice",   381, 1,   E::Plain,          true),
    item(Id::FinalDriveRatio,     "finalDriveRatio",     382, 2,   E::HundredthsPair, true),
    item(Id::RoadPulsesChoice,    "roadPulsesChoice",    384, 1,   E::Plain,          true),
    item(Id::GearRatio1,          "gearRatio1",          385, 2,   E::HundredthsPair, true),
    item(Id::GearRatio2,          "gearRatio2",          387, 2,   E::HundredthsPair, true),
    item(Id::GearRatio3,          "gearRatio3",          389, 2,   E::HundredthsPair, true),
    item(Id::GearRatio4,          "gearRatio4",          391, 2,   E::HundredthsPair, true),
    item(Id::GearRatio5,          "gearRatio5",          393, 2,   E::HundredthsPair, true),
    item(Id::GearRatio6,          "gearRatio6",          395, 2,   E::HundredthsPair, true),
    item(Id::GearRatio7,          "gearRatio7",          397, 2,   E::HundredthsPair, true),
    item(Id::GearRatio8,          "gearRatio8",          399, 2,   E::HundredthsPair, true),
    item(Id::SolenoidMasks,       "solenoidMasks",       401, 18,  E::Mask,           true),
    item(Id::SpareCurve,          "spareCurve",          419, 10,  E::PwmPoint,       true),
    item(Id::Ch6TpsLow,           "ch6TpsCurve 0-1",     429, 4,   E::PwmPoint,       true),
    item(Id::Ch6Duty,             "ch6DutyCurve",        433, 10,  E::PwmPoint,       true),
    item(Id::Ch7TpsLow,           "ch7TpsCurve 0-1",     443, 4,   E::PwmPoint,       true),
    item(Id::Ch7Duty,             "ch7DutyCurve",        447, 10,  E::PwmPoint,       true),
    item(Id::Ch8TpsLow,           "ch8TpsCurve 0-1",     457, 4,   E::PwmPoint,       true),
    item(Id::Ch8Duty,             "ch8DutyCurve",        461, 10,  E::PwmPoint,       true),
    item(Id::Ch9TpsLow,           "ch9TpsCurve 0-1",     471, 4,   E::PwmPoint,       true),
    item(Id::Ch9Duty,             "ch9DutyCurve",        475, 10,  E::PwmPoint,       true),
    item(Id::RpmMap,              "rpmMap",              485, 36,  E::RpmPoint,       true),
    item(Id::MakeDigitalBits,     "makeDigitalBits",     521, 1,   E::Plain,          true),
    item(Id::Selector1Calibration, "selector1Calibration", 600, 8, E::Plain,          false),
    item(Id::Selector2Calibration, "selector2Calibration", 608, 3, E::Plain,          false),
    item(Id::Selector4Calibration, "selector4Calibration", 614, 4, E::Plain,          false),
    item(Id::TransferCaseRatio,   "transferCaseRatio",   618, 2,   E::HundredthsPair, true),
    item(Id::Channel9Masks,       "channel9Masks",       626, 3,   E::Mask,           true),
    item(Id::A650eEnabled,        "a650eEnabled",        629, 1,   E::Plain,          true),
    item(Id::Ch6TpsHigh,          "ch6TpsCurve 2-3",     630, 4,   E::PwmPoint,       true),
    item(Id::Ch7TpsHigh,          "ch7TpsCurve 2-3",     634, 4,   E::PwmPoint,       true),
    item(Id::Ch8TpsHigh,          "ch8TpsCurve 2-3",     638, 4,   E::PwmPoint,       true),
    item(Id::Ch9TpsHigh,          "ch9TpsCurve 2-3",     642, 4,   E::PwmPoint,       true),
    item(Id::ConverterTeethChoice, "converterTeethChoice",     646, 1,   E::Plain,          true, 10),
    item(Id::PwmFitCh7,           "pwmFit ch7",          700, 15,  E::Fitted,         false),
    item(Id::PwmFitCh6,           "pwmFit ch6",          715, 15,  E::Fitted,         false),
    item(Id::PwmFitCh9,           "pwmFit ch9",          730, 15,  E::Fitted,         false),
    item(Id::PwmFitCh8,           "pwmFit ch8",          745, 15,  E::Fitted,         false),
    item(Id::PwmLineASigns,       "pwmLineASigns",       800, 4,   E::Fitted,         false),
    item(Id::OilCompensationLine, "oilCompensationCurves 5-9",   800, 10, E::OilPoint, true),
    item(Id::OilCompensationAccumulator, "oilCompensationCurves 10-14", 810, 10, E::OilPoint, true),
    item(Id::LinePressureFit,     "linePressureFit",     820, 11,  E::Fitted,         false),
    item(Id::AccumulatorFit,      "accumulatorFit",      831, 11,  E::Fitted,         false),
    item(Id::RoadSpeedConstant,   "roadSpeedConstant",   852, 3,   E::Plain,          false),
    item(Id::PulsesPerRevolution, "pulsesPerRevolution", 855, 1,   E::Plain,          false),
    item(Id::EnginePulsesPerRev,  "enginePulsesPerRev",  856, 1,   E::Plain,          false, 1),
    item(Id::ConverterFit,        "converterFit",        857, 11,  E::Fitted,         false),
    item(Id::A650eLowTps21Pwm0,        "a650e low TPS 2->1 PWM@0",  880, 1, E::Plain, true),
    item(Id::A650eLowTps21Accumulator, "a650e low TPS 2->1 acc",    881, 1, E::Plain, true),
    item(Id::A650eLowTps32Pwm0,        "a650e low TPS 3->2 PWM@0",  882, 1, E::Plain, true),
    item(Id::A650eLowTps32Accumulator, "a650e low TPS 3->2 acc",    883, 1, E::Plain, true),
    item(Id::A650eSlope21,        "a650e slope 2-1",     884, 2,   E::Base255Pair,    false),
    item(Id::PwmLineBValues,      "pwmLineBValues",      920, 20,  E::Fitted,         false),
    item(Id::A650e12Pwm0,         "a650e 1->2 PWM@0",    951, 1,   E::Plain,          true),
    item(Id::A650e12Pwm100,       "a650e 1->2 PWM@100",  954, 1,   E::Plain,          true),
    item(Id::OilCalibration,      "oilCalibrationCurves 0-4",  958, 10, E::OilPoint,  true),
    item(Id::OilCompensationConverter, "oilCompensationCurves 0-4", 968, 10, E::OilPoint, true),
    item(Id::OilCalibrationFit,   "oilCalibrationFit",   978, 11,  E::Fitted,         false),
    item(Id::A650eSlope12,        "a650e slope 1-2",     992, 1,   E::IntegerDiv10,   false),
    item(Id::A650eSlope32,        "a650e slope 3-2",     993, 1,   E::IntegerDiv10,   false),
    item(Id::ErrorFlags,          "errorFlags",          994, 5,   E::Plain,          true),
    item(Id::A650e12Accumulator,  "a650e 1->2 acc",      1000, 1,  E::Plain,          true),
    item(Id::A650e23Pwm0,         "a650e 2->3 PWM@0",    1001, 1,  E::Plain,          true),
    item(Id::A650e23Pwm100,       "a650e 2->3 PWM@100",  1002, 1,  E::Plain,          true),
    item(Id::A650e23Accumulator,  "a650e 2->3 acc",      1003, 1,  E::Plain,          true),
    item(Id::A650e21Pwm0,         "a650e 2->1 PWM@0",    1004, 1,  E::Plain,          true),
    item(Id::A650e21Pwm100,       "a650e 2->1 PWM@100",  1005, 1,  E::Plain,          true),
    item(Id::A650e21Accumulator,  "a650e 2->1 acc",      1006, 1,  E::Plain,          true),
    item(Id::A650e32Pwm0,         "a650e 3->2 PWM@0",    1007, 1,  E::Plain,          true),
    item(Id::A650e32Pwm100,       "a650e 3->2 PWM@100",  1008, 1,  E::Plain,          true),
    item(Id::A650e32Accumulator,  "a650e 3->2 acc",      1009, 1,  E::Plain,          true),
    item(Id::Selector3Calibration, "selector3Calibration", 1011, 1, E::Plain,         false),
    item(Id::OverdriveMaxGear,    "overdriveMaxGear",    1012, 1,  E::Plain,          true, 2),
    item(Id::MomentarySignal,     "momentarySignal",     1013, 1,  E::Plain,          true),
    item(Id::A650eRatio12,        "a650e 1->2 ratio",    1018, 1,  E::Ratio100,       true),
    item(Id::MainSetupMarker,     "mainSetupMarker",     1019, 1,  E::Plain,          false),
    item(Id::A650eRatio21,        "a650e 2->1 ratio",    1020, 1,  E::Ratio100Minus255, true),
    item(Id::A650eRatio32,        "a650e 3->2 ratio",    1021, 1,  E::Ratio100,       true),
    item(Id::A650eRatio32Again,   "a650e 3->2 ratio again", 1022, 1, E::Ratio100,     false),
    item(Id::A650eRatio23,        "a650e 2->3 ratio",    1023, 1,  E::Ratio100,       true),
    item(Id::FirmwareVersion,     "firmwareVersion",     1024, 2,  E::Plain,          true),
}};

// clang-format on

// The table is indexed by id, so its order must follow the enum.
constexpr bool tableFollowsIds() {
    // memoryItem and firstAddress use an id directly as the position in the table. A row out of
    // place would make them return another item's address without any error.
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<std::size_t>(kRows[i].id) != i) return false;
    }
    return true;
}
// Checked while compiling: a new item has to go into the enum and into this table at the same
// place, or the build stops.
static_assert(tableFollowsIds(), "memory layout rows must be in MemoryItemId order");

// The guard of the address functions below. Both bounds are allowed values. The exception names
// the offending argument, for example "TPS point 4 is outside 0..3".
void requireRange(const char* what, int value, int low, int high) {
    if (value < low || value > high) {
        throw std::out_of_range(std::string(what) + " " + std::to_string(value) + " is outside " +
                                std::to_string(low) + ".." + std::to_string(high));
    }
}

// Reads the constant rows and not memoryLayout(), so computing an address never needs the field
// table. Both give the same result, because the filled-in copy differs only in `control`.
unsigned firstAddress(Id id) {
    return kRows[static_cast<std::size_t>(id)].address;
}

}  // namespace

// The control names come from the field table at run time, so the constant rows are copied and
// completed once, at the first call. fieldHoldingItem must not call back into this function, since
// entering a static's initialization again from within is undefined behaviour.
const std::array<MemoryItem, kMemoryItemCount>& memoryLayout() {
    static const std::array<MemoryItem, kMemoryItemCount> layout = [] {
        std::array<MemoryItem, kMemoryItemCount> rows = kRows;
        for (MemoryItem& it : rows) {
            const FieldRow* field = fieldHoldingItem(it.id);
            // Items without a setting, or whose setting has no control, keep the empty string.
            if (field && field->control) it.control = field->control;
        }
        return rows;
    }();
    return layout;
}

// The check guards the unchecked index below it; a negative value cast to std::size_t becomes huge
// and is caught too. The reference stays valid for the whole run.
const MemoryItem& memoryItem(MemoryItemId id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= kRows.size()) throw std::out_of_range("no memory item with this id");
    return memoryLayout()[index];
}

// Goes through the whole table instead of stopping at the first hit, because items may share
// addresses. 803 lies in both PwmLineASigns (800 to 803) and OilCompensationLine (800 to 809),
// while 804 lies only in the second. The ids come in table order.
std::vector<MemoryItemId> itemsAt(unsigned address) {
    std::vector<MemoryItemId> ids;
    for (const MemoryItem& it : memoryLayout()) {
        if (address >= it.address && address < it.end()) ids.push_back(it.id);
    }
    return ids;
}

std::vector<std::pair<MemoryItemId, MemoryItemId>> overlappingItems() {
    std::vector<std::pair<MemoryItemId, MemoryItemId>> pairs;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // Starting at i + 1 gives each pair once, with the lower id first, and never compares an
        // item with itself.
        for (std::size_t j = i + 1; j < kRows.size(); ++j) {
            // Ranges are half open, so neighbours do not count: the economy map ends at 184, where
            // the sport map begins. With the present rows only PwmLineASigns and
            // OilCompensationLine overlap, both starting at 800.
            if (kRows[i].address < kRows[j].end() && kRows[j].address < kRows[i].end()) {
                pairs.emplace_back(kRows[i].id, kRows[j].id);
            }
        }
    }
    return pairs;
}

// ---------------------------------------------------------------------------------------------
// Addresses

int shiftMapLinePoints(int line) {
    requireRange("shift-map line", line, 0, kShiftMapLineCount - 1);
    return line < 14 ? 6 : 4;
}

int shiftMapPointNumber(int line, int point) {
    // Checks the line as well, through shiftMapLinePoints, so a bad line throws before the formula
    // is used.
    requireRange("shift-map point", point, 0, shiftMapLinePoints(line) - 1);
    return line < 14 ? 6 * line + point : 84 + 4 * (line - 14) + point;
}

// Gives the address of the speed byte; the throttle byte is the next one. Point 91 of the sport
// map is at 184 + 2 * 91 = 366, so its second byte, 367, is the last before gearCount at 368.
unsigned shiftMapPointAddress(int mapIndex, int pointNumber) {
    requireRange("shift map", mapIndex, kEconomyMapIndex, kSportMapIndex);
    requireRange("shift-map point number", pointNumber, 0, kShiftMapPointCount - 1);
    const Id map = mapIndex == kEconomyMapIndex ? Id::EconomyMap : Id::SportMap;
    return firstAddress(map) + 2 * static_cast<unsigned>(pointNumber);
}

// Points follow each other line by line at three bytes each, and the result is the first of the
// three. The item's 36 bytes have room for 12 points over both lines.
unsigned rpmPointAddress(int line, int point) {
    requireRange("RPM-map line", line, 0, kRpmMapLineCount - 1);
    requireRange("RPM-map point", point, 0, kRpmMapLinePoints - 1);
    return firstAddress(Id::RpmMap) + 3 * static_cast<unsigned>(kRpmMapLinePoints * line + point);
}

namespace {

// In this and the next three arrays, position 0 is channel 6 and position 3 is channel 9, as
// channelIndex counts them. Entries must keep that order.
constexpr std::array<Id, 4> kTpsLow{Id::Ch6TpsLow, Id::Ch7TpsLow, Id::Ch8TpsLow, Id::Ch9TpsLow};
constexpr std::array<Id, 4> kTpsHigh{Id::Ch6TpsHigh, Id::Ch7TpsHigh, Id::Ch8TpsHigh,
                                     Id::Ch9TpsHigh};
constexpr std::array<Id, 4> kDuty{Id::Ch6Duty, Id::Ch7Duty, Id::Ch8Duty, Id::Ch9Duty};
// Listed by channel, not by address. In memory the blocks lie in the order 7, 6, 9, 8 (700, 715,
// 730, 745), so a fit address cannot be had by multiplying the channel index.
constexpr std::array<Id, 4> kFit{Id::PwmFitCh6, Id::PwmFitCh7, Id::PwmFitCh8, Id::PwmFitCh9};

// Turns channel 6..9 into 0..3 and throws for others, which keeps the array accesses of the
// callers in bounds.
std::size_t channelIndex(int channel) {
    requireRange("PWM channel", channel, 6, 9);
    return static_cast<std::size_t>(channel - 6);
}

}  // namespace

// A TPS curve lies in two separate places: points 0 and 1 in the low block, points 2 and 3 in the
// high one. Channel 7 has them at 443 and 634, so its point 3 is at 634 + 2 = 636. Code that steps
// through four points from the first address would run into the duty curve.
unsigned pwmTpsPointAddress(int channel, int point) {
    const std::size_t ch = channelIndex(channel);
    requireRange("TPS point", point, 0, 3);
    if (point < 2) return firstAddress(kTpsLow[ch]) + 2 * static_cast<unsigned>(point);
    return firstAddress(kTpsHigh[ch]) + 2 * static_cast<unsigned>(point - 2);
}

// Start of the low block, which covers only the first two points of the curve.
unsigned pwmTpsBlockAddress(int channel) {
    return firstAddress(kTpsLow[channelIndex(channel)]);
}

// Unlike the TPS curve, the five duty points lie in one piece. Channel 8, point 4 is at 461 + 8 =
// 469, and its second byte ends the block just before 471.
unsigned pwmDutyPointAddress(int channel, int point) {
    const std::size_t ch = channelIndex(channel);
    requireRange("duty point", point, 0, 4);
    return firstAddress(kDuty[ch]) + 2 * static_cast<unsigned>(point);
}

// Five points of two bytes each: 419 for point 0, 427 for point 4.
unsigned spareCurvePointAddress(int point) {
    requireRange("spare curve point", point, 0, 4);
    return firstAddress(Id::SpareCurve) + 2 * static_cast<unsigned>(point);
}

// Collects the places of one channel's fitted values, which are spread over three areas: the
// channel's own 15-byte block, the four bytes from 800, and the twenty from 920. For channel 8
// this gives lineA 745, lineASignC 802, lineASignM 926 and lineB 932.
PwmFitAddresses pwmFitAddresses(int channel) {
    const std::size_t ch = channelIndex(channel);
    const unsigned fit = firstAddress(kFit[ch]);
    const unsigned signs = firstAddress(Id::PwmLineBValues);
    // 920..939: channel 6 keeps its sign of M beside its line B (920, 921-924); channels 7..9
    // have their signs of M at 925..927 and their line B values from 928 on.
    PwmFitAddresses a{};
    // One byte per channel in channel order, 800 to 803. These addresses also belong to the oil
    // compensation line curve.
    a.lineASignC = firstAddress(Id::PwmLineASigns) + static_cast<unsigned>(ch);
    a.lineA = fit;
    // Channels 7 to 9 have `ch` 1 to 3, so adding 4 lands on 925 to 927, directly after the four
    // line B bytes of channel 6.
    a.lineASignM = ch == 0 ? signs : signs + 4 + static_cast<unsigned>(ch);
    // Line B takes four bytes a channel: 921 for channel 6, then 928, 932 and 936. The subtraction
    // runs only when `ch` is at least 1, so the unsigned value cannot wrap.
    a.lineB = ch == 0 ? signs + 1 : signs + 8 + 4 * static_cast<unsigned>(ch - 1);
    // lineA and the four cubic values start three bytes apart, which divides the 15-byte block
    // into five equal parts.
    a.cubicN = fit + 3;
    a.cubicP = fit + 6;
    a.cubicR = fit + 9;
    a.cubicU = fit + 12;
    return a;
}

// First byte of a two-byte point; point 4 is at 958 + 8 = 966.
unsigned oilCalibrationPointAddress(int point) {
    requireRange("oil calibration point", point, 0, 4);
    return firstAddress(Id::OilCalibration) + 2 * static_cast<unsigned>(point);
}

// Points are numbered through four curves of five, 0 to 19. A number outside that throws, while 15
// to 19 are valid points without an address and give nullopt, so a caller going through all twenty
// has to test the result.
std::optional<unsigned> oilCompensationPointAddress(int point) {
    requireRange("oil compensation point", point, 0, 19);
    if (point >= 15) return std::nullopt;  // the reference curve stays on the PC
    // Ordered by point number, which is not address order: points 0 to 4 start at 968, 5 to 9 at
    // 800 and 10 to 14 at 810.
    static constexpr std::array<Id, 3> kCurves{
        Id::OilCompensationConverter, Id::OilCompensationLine, Id::OilCompensationAccumulator};
    // The quotient picks the curve and the remainder the point in it: point 7 is curve 1, point 2,
    // so 800 + 4 = 804.
    return firstAddress(kCurves[static_cast<std::size_t>(point / 5)]) +
           2 * static_cast<unsigned>(point % 5);
}

// One byte per row, with no gaps, from 401 on.
unsigned solenoidMaskAddress(int row) {
    requireRange("solenoid row", row, 0, kSolenoidMaskCount - 1);
    return firstAddress(Id::SolenoidMasks) + static_cast<unsigned>(row);
}

// These three masks have an item of their own at 626 to 628, apart from the block of
// solenoidMaskAddress.
unsigned channel9MaskAddress(int index) {
    requireRange("channel 9 mask", index, 0, 2);
    return firstAddress(Id::Channel9Masks) + static_cast<unsigned>(index);
}

// Gears count from 1. The step of two bytes relies on the eight ratio items lying next to each
// other in the layout: gear 8 gives 385 + 14 = 399, the address of GearRatio8.
unsigned gearRatioAddress(int gear) {
    requireRange("gear", gear, 1, 8);
    return firstAddress(Id::GearRatio1) + 2 * static_cast<unsigned>(gear - 1);
}

// Codes count from 1, so code 3 is at 994 + 2 = 996.
unsigned errorFlagAddress(int code) {
    requireRange("error code", code, 1, 5);
    return firstAddress(Id::ErrorFlags) + static_cast<unsigned>(code - 1);
}

// The selectors have different numbers of steps: 8, 3, 1 and 4 bytes. The upper bound for `step`
// is therefore taken from the item's length, and selector 3 accepts only step 0.
unsigned selectorCalibrationAddress(int selector, int step) {
    requireRange("selector", selector, 1, 4);
    // In selector order, although selector 3 lies far from the others, at 1011. The range check
    // above has to come first, because `selector - 1` is used as an index.
    static constexpr std::array<Id, 4> kSelectors{
        Id::Selector1Calibration, Id::Selector2Calibration, Id::Selector3Calibration,
        Id::Selector4Calibration};
    const MemoryItem& it = kRows[static_cast<std::size_t>(kSelectors[selector - 1])];
    requireRange("selector step", step, 0, static_cast<int>(it.length) - 1);
    return it.address + static_cast<unsigned>(step);
}

// Digits 0 to 2 are at 852 to 854, one byte each; the byte after them is pulsesPerRevolution.
unsigned roadSpeedDigitAddress(int digit) {
    requireRange("road-speed digit", digit, 0, 2);
    return firstAddress(Id::RoadSpeedConstant) + static_cast<unsigned>(digit);
}
