// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/field_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace {

using Id = MemoryItemId;
using E = Encoding;
using F = FieldFormat;
using P = FieldPage;
using A = A650eField;
using T = TuningModel;
using S = ControlSettings;

// Accessors. Templates give one plain function per setting, so a row holds a function pointer.
template <std::string ControlSettings::*M>
std::string& textOf(ControlSettings& s) {
    // M is a template argument, so each member gets its own function with the plain signature that
    // the row's text pointer takes. Returning a reference lets that one function serve both
    // reading (textIn) and writing (copySetting, setFieldText).
    return s.*M;
}
template <int Gear>
std::string& gearRatioOf(ControlSettings& s) {
    // Gear counts from 1, as the row keys do, while the array counts from 0: gearRatioOf<1>
    // reaches gearRatios[0] and gearRatioOf<8> reaches gearRatios[7].
    return s.gearRatios[Gear - 1];
}
template <A650eField Field>
std::string& a650eOf(ControlSettings& s) {
    // These texts are reached through a650eText and not through a member pointer. The enumerator
    // is still a template argument, so the row can hold this accessor like the others.
    return s.a650eText(Field);
}
template <int ControlSettings::*M>
int& indexOf(ControlSettings& s) {
    return s.*M;
}
template <bool ControlSettings::*M>
bool& tickOf(ControlSettings& s) {
    return s.*M;
}
template <int TuningModel::*M>
int& modelIntOf(TuningModel& m, int) {
    // A single int has no element number, so the second parameter is ignored. It is there to share
    // one signature with solenoidRowMask and channel9Mask, which do use it.
    return m.*M;
}
int& solenoidRowMask(TuningModel& m, int row) {
    // The row number is cast without a range check, so the caller must pass the number of an
    // existing SolenoidRow. The map file sets aside one mask byte for each of the solenoidRowCount
    // rows.
    return m.solenoids.rowMask(static_cast<SolenoidRow>(row));
}
int& channel9Mask(TuningModel& m, int index) {
    // The order of this list defines the element numbers: 0 is mask A, 1 is mask B and 2 is mask
    // C. Reordering it would silently swap what modelIntIn returns for the channel9Masks row.
    static int SolenoidTable::*const masks[] = {&SolenoidTable::channel9MaskA,
                                                &SolenoidTable::channel9MaskB,
                                                &SolenoidTable::channel9MaskC};
    // index must be 0, 1 or 2; nothing checks it here. The subscript binds tighter than .*, so the
    // member pointer is picked first and then applied to m.solenoids.
    return m.solenoids.*masks[index];
}

constexpr FilePlace at(unsigned offset, unsigned length, Encoding encoding) {
    // Offset and length count bytes, not elements. The number of elements is the length divided by
    // encodingWidth: the RPM map's 36 bytes at 3 bytes per point make 12 points.
    return {offset, length, encoding};
}
// Used for rows that have memory items but no offset in the map file, such as the three A650E
// slopes and the converter teeth.
constexpr FilePlace kNotInFile{};

// The largest whole hundredths a pair keeps: 652.79.
constexpr long long kPairHundredths = kMaxPairValue;

// Row builders, one per format.
using Items = std::vector<MemoryItemId>;

FieldRow base(const char* key, const char* label, P page, const char* control, F format,
              const char* unit, FilePlace file, Items memory) {
    // Value-initialised because a builder fills in only the accessors its own format uses. Code
    // that reads a row must therefore look at format before it calls text, index, tick or
    // modelInt.
    FieldRow r{};
    r.key = key;
    r.label = label;
    r.page = page;
    r.control = control;
    r.format = format;
    r.unit = unit;
    r.file = file;
    // The list is taken by value and moved along through each builder. One row may name several
    // items: the engine pulses choice and the A650E 3->2 ratio each list two.
    r.memory = std::move(memory);
    return r;
}
FieldRow whole(const char* key, const char* label, P page, const char* control, const char* unit,
               long long high, std::string& (*get)(ControlSettings&), FilePlace file,
               Items memory) {
    FieldRow r = base(key, label, page, control, F::WholeNumber, unit, file, std::move(memory));
    // Whole-number fields start at 0, so only the upper limit is passed in. Both ends are accepted
    // by fieldAccepts.
    r.range = {0, high};
    r.text = get;
    return r;
}
// Range in hundredths.
FieldRow decimal(const char* key, const char* label, P page, const char* control, long long low,
                 long long high, std::string& (*get)(ControlSettings&), FilePlace file,
                 Items memory) {
    FieldRow r = base(key, label, page, control, F::Decimal, "", file, std::move(memory));
    // Both limits are hundredths, matching what fieldRangeText prints and what fieldAccepts must
    // be given. A high of 65279 stands for 652.79; passing 652 here would limit the field to 6.52.
    r.range = {low, high};
    r.text = get;
    return r;
}
FieldRow choice(const char* key, const char* label, P page, const char* control, const char* unit,
                int& (*get)(ControlSettings&), const std::vector<std::string>& (*items)(),
                FilePlace file, Items memory) {
    FieldRow r = base(key, label, page, control, F::Choice, unit, file, std::move(memory));
    r.index = get;
    // The row keeps the function and not the list, so building the table does not call it;
    // fieldText and setFieldText fetch the list when they need it. The setting is stored as a
    // position in that list, so the order of the items is part of its meaning.
    r.choiceItems = items;
    return r;
}
FieldRow tick(const char* key, const char* label, P page, const char* control,
              bool& (*get)(ControlSettings&), FilePlace file, Items memory,
              bool T::*mirror = nullptr) {
    FieldRow r = base(key, label, page, control, F::TickBox, "", file, std::move(memory));
    r.tick = get;
    // Optional pointer to a bool in TuningModel that belongs to the same setting; the torqueLockup
    // row is the one that passes it. sameSetting, copySetting and setFieldText work on
    // ControlSettings alone and leave the mirrored bool as it is.
    r.mirror = mirror;
    return r;
}
FieldRow modelInts(const char* key, const char* label, P page, F format,
                   int& (*get)(TuningModel&, int), FilePlace file, Items memory) {
    // The control is null for these rows, as it is for lines and points, so fieldByControl cannot
    // find them. Their values live in TuningModel, which is why the functions that compare or copy
    // ControlSettings have nothing to do for them.
    FieldRow r = base(key, label, page, nullptr, format, "", file, std::move(memory));
    r.modelInt = get;
    return r;
}
FieldRow gearButtons(const char* key, const char* label, P page, int low, int high,
                     int& (*get)(TuningModel&, int), FilePlace file, Items memory) {
    FieldRow r = modelInts(key, label, page, F::GearButtons, get, file, std::move(memory));
    // Set after modelInts, which leaves the range alone. The gear count row passes 3 and 8, and
    // both are accepted.
    r.range = {low, high};
    return r;
}
FieldRow lines(const char* key, const char* label, P page, const char* unit, LineSet T::*member,
               FilePlace file, Items memory) {
    FieldRow r = base(key, label, page, nullptr, F::Lines, unit, file, std::move(memory));
    // A member pointer and not an address, so the one shared table works for any TuningModel: the
    // caller applies it to the model at hand.
    r.lines = member;
    return r;
}
FieldRow points(const char* key, const char* label, P page, PointList T::*member, FilePlace file,
                Items memory) {
    FieldRow r = base(key, label, page, nullptr, F::Points, "", file, std::move(memory));
    // Like lines, this names the member without tying the row to one model.
    r.points = member;
    return r;
}
// A text field of the A650E page; its control is named by the A650E field list.
template <A650eField Field>
FieldRow a650eWhole(const char* key, const char* label, long long high, FilePlace file,
                    Items memory) {
    // The template argument supplies both the control name and the accessor, so the two cannot
    // refer to different fields.
    return whole(key, label, P::A650e, a650eControl(Field), "", high, a650eOf<Field>, file,
                 std::move(memory));
}
template <A650eField Field>
FieldRow a650eRatio(const char* key, const char* label, long long low, FilePlace file,
                    Items memory) {
    // One byte holds 256 values, so the span is fixed at 255 hundredths above low. With low 0 the
    // field takes 0 to 2.55; the 2->1 ratio passes 255 and takes 2.55 to 5.10, stored as 0 to 255.
    return decimal(key, label, P::A650e, a650eControl(Field), low, low + 255, a650eOf<Field>, file,
                   std::move(memory));
}

// clang-format off
std::vector<FieldRow> buildTable() {
    constexpr long long kByte = 255;
    // The highest input whose tenth still fits a byte: 2559 / 10 is 255, while 2560 / 10 is 256
    // and would wrap to 0. Slopes 1-2 and 3-2 use this limit; slope 2-1 has the base-255 pair
    // limit instead.
    constexpr long long kSlopeMax = 10 * 255 + 9;  // sent divided by 10 in one byte
    // Keys must stay unique, because fieldByKey returns the first match, and a memory id belongs
    // in one row, because rowsByItem keeps the last. Row order is what fieldsOnPage returns. File
    // offsets need not follow it, but the byte ranges must not overlap: the economy map fills 0 to
    // 183, the sport map starts at 184 and the gear count sits at 368.
    return {
        // Main Setup
        gearButtons("gearCount", "Number of gears", P::MainSetup, 3, 8, modelIntOf<&T::gearCount>,
                    at(368, 1, E::Plain), {Id::GearCount}),
        whole("maxRpmAfterGearDown", "Max RPM after gear down", P::MainSetup, "ID_TEXTCTRL6", "rpm", kMaxPairValue,
              textOf<&S::maxRpmAfterGearDown>, at(369, 2, E::Base255Pair), {Id::MaxRpmAfterGearDown}),
        whole("minRpmAfterGearUp", "Min RPM after gear up", P::MainSetup, "ID_TEXTCTRL7", "rpm", kMaxPairValue,
              textOf<&S::minRpmAfterGearUp>, at(371, 2, E::Base255Pair), {Id::MinRpmAfterGearUp}),
        whole("gearDownRpm", "Gear down when RPM <", P::MainSetup, "ID_TEXTCTRL8", "rpm", kMaxPairValue,
              textOf<&S::gearDownRpm>, at(373, 2, E::Base255Pair), {Id::GearDownRpm}),
        whole("gearUpRpm", "Gear up when RPM >", P::MainSetup, "ID_TEXTCTRL9", "rpm", kMaxPairValue,
              textOf<&S::gearUpRpm>, at(375, 2, E::Base255Pair), {Id::GearUpRpm}),
        tick("torqueLockup", "Enable Torque  Lockup", P::MainSetup, "ID_CHECKBOX1", tickOf<&S::lockupTicked>,
             at(378, 1, E::Plain), {Id::TorqueLockup}, &T::lockupEnabled),
        choice("tyreWidth", "Tire Size (mm)", P::MainSetup, "ID_CHOICE1", "mm", indexOf<&S::tyreWidthIndex>,
               tyreWidthItems, at(379, 1, E::Plain), {Id::TyreWidthChoice}),
        choice("rimSize", "Rim Size", P::MainSetup, "ID_CHOICE2", "in", indexOf<&S::rimSizeIndex>,
               rimSizeItems, at(380, 1, E::Plain), {Id::RimSizeChoice}),
        choice("aspectRatio", "Aspect Ratio %", P::MainSetup, "ID_CHOICE3", "%", indexOf<&S::aspectRatioIndex>,
               aspectRatioItems, at(381, 1, E::Plain), {Id::AspectRatioChoice}),
        decimal("finalDriveRatio", "Final Drive Ratio", P::MainSetup, "ID_TEXTCTRL10", 0, kPairHundredths,
                textOf<&S::finalDriveRatio>, at(382, 2, E::HundredthsPair), {Id::FinalDriveRatio}),
        choice("speedPulses", "Pulses Per Revolution", P::MainSetup, "ID_CHOICE4", "", indexOf<&S::speedPulsesIndex>,
               speedPulsesItems, at(384, 1, E::Plain), {Id::RoadPulsesChoice}),
        // Hundredths like the other decimal fields, so 2.5 keeps its decimals; a file holding
        // only the whole part times 100 opens as that whole number.
        decimal("transferCaseRatio", "Transfer Case Ratio", P::MainSetup, "ID_TEXTCTRL31", 0, kPairHundredths,
                textOf<&S::transferCaseRatio>, at(619, 2, E::HundredthsPair), {Id::TransferCaseRatio}),
        decimal("gearRatio1", "Gear ratio 1st", P::MainSetup, "ID_TEXTCTRL11", 0, kPairHundredths, gearRatioOf<1>,
                at(385, 2, E::HundredthsPair), {Id::GearRatio1}),
        decimal("gearRatio2", "Gear ratio 2nd", P::MainSetup, "ID_TEXTCTRL12", 0, kPairHundredths, gearRatioOf<2>,
                at(387, 2, E::HundredthsPair), {Id::GearRatio2}),
        decimal("gearRatio3", "Gear ratio 3rd", P::MainSetup, "ID_TEXTCTRL13", 0, kPairHundredths, gearRatioOf<3>,
                at(389, 2, E::HundredthsPair), {Id::GearRatio3}),
        decimal("gearRatio4", "Gear ratio 4th", P::MainSetup, "ID_TEXTCTRL14", 0, kPairHundredths, gearRatioOf<4>,
                at(391, 2, E::HundredthsPair), {Id::GearRatio4}),
        decimal("gearRatio5", "Gear ratio 5th", P::MainSetup, "ID_TEXTCTRL15", 0, kPairHundredths, gearRatioOf<5>,
                at(393, 2, E::HundredthsPair), {Id::GearRatio5}),
        decimal("gearRatio6", "Gear ratio 6th", P::MainSetup, "ID_TEXTCTRL16", 0, kPairHundredths, gearRatioOf<6>,
                at(395, 2, E::HundredthsPair), {Id::GearRatio6}),
        decimal("gearRatio7", "Gear ratio 7th", P::MainSetup, "ID_TEXTCTRL17", 0, kPairHundredths, gearRatioOf<7>,
                at(397, 2, E::HundredthsPair), {Id::GearRatio7}),
        decimal("gearRatio8", "Gear ratio 8th", P::MainSetup, "ID_TEXTCTRL18", 0, kPairHundredths, gearRatioOf<8>,
                at(399, 2, E::HundredthsPair), {Id::GearRatio8}),
        choice("enginePulses", "Number of pulses per rev X2", P::MainSetup, "ID_CHOICE5", "",
               indexOf<&S::enginePulsesIndex>, enginePulsesItems, at(377, 1, E::Plain),
               {Id::EnginePulsesChoice, Id::EnginePulsesPerRev}),
        tick("a650eEnabled", "A650E", P::MainSetup, "ID_CHECKBOX168", tickOf<&S::a650eTicked>,
             at(538, 1, E::Plain), {Id::A650eEnabled}),
        choice("torqueConverterTeeth", "Torque Converter Teeth", P::MainSetup, "ID_CHOICE6", "",
               indexOf<&S::converterTeethIndex>, converterTeethItems, kNotInFile, {Id::ConverterTeethChoice}),

        // Solenoids
        modelInts("solenoidMasks", "Solenoid table", P::Solenoids, F::Bits, solenoidRowMask,
                  at(401, solenoidRowCount, E::Mask), {Id::SolenoidMasks}),
        modelInts("channel9Masks", "CH9 column", P::Solenoids, F::Bits, channel9Mask, kNotInFile,
                  {Id::Channel9Masks}),

        // Graph pages
        lines("economyMap", "Economy Map", P::EconomyMap, "km/h, %", &T::economyMap, at(0, 184, E::ShiftPoint),
              {Id::EconomyMap}),
        lines("sportMap", "Sport Map", P::SportMap, "km/h, %", &T::sportMap, at(184, 184, E::ShiftPoint),
              {Id::SportMap}),
        points("ch6TpsCurve",  "Channel 6 TPS curve",  P::PwmSolenoids, &T::ch6TpsCurve,  at(429, 8, E::PwmPoint),
               {Id::Ch6TpsLow, Id::Ch6TpsHigh}),
        points("ch6DutyCurve", "Channel 6 duty curve", P::PwmSolenoids, &T::ch6DutyCurve, at(437, 10, E::PwmPoint),
               {Id::Ch6Duty}),
        points("ch7TpsCurve",  "Channel 7 TPS curve",  P::PwmSolenoids, &T::ch7TpsCurve,  at(447, 8, E::PwmPoint),
               {Id::Ch7TpsLow, Id::Ch7TpsHigh}),
        points("ch7DutyCurve", "Channel 7 duty curve", P::PwmSolenoids, &T::ch7DutyCurve, at(455, 10, E::PwmPoint),
               {Id::Ch7Duty}),
        points("ch8TpsCurve",  "Channel 8 TPS curve",  P::PwmSolenoids, &T::ch8TpsCurve,  at(465, 8, E::PwmPoint),
               {Id::Ch8TpsLow, Id::Ch8TpsHigh}),
        points("ch8DutyCurve", "Channel 8 duty curve", P::PwmSolenoids, &T::ch8DutyCurve, at(473, 10, E::PwmPoint),
               {Id::Ch8Duty}),
        points("ch9TpsCurve",  "Channel 9 TPS curve",  P::PwmSolenoids, &T::ch9TpsCurve,  at(483, 8, E::PwmPoint),
               {Id::Ch9TpsLow, Id::Ch9TpsHigh}),
        points("ch9DutyCurve", "Channel 9 duty curve", P::PwmSolenoids, &T::ch9DutyCurve, at(491, 10, E::PwmPoint),
               {Id::Ch9Duty}),
        modelInts("makeDigitalBits", "Make Digital", P::PwmSolenoids, F::Bits, modelIntOf<&T::makeDigitalBits>,
                  at(537, 1, E::Plain), {Id::MakeDigitalBits}),
        lines("rpmMap", "RPM Map", P::RpmShift, "rpm, %", &T::rpmMap, at(501, 36, E::RpmPoint), {Id::RpmMap}),

        // A650E, in the order of the A650E field list
        a650eWhole<A::Shift12Pwm0>("a650e12Pwm0", "1->2 PWM@ 0% TPS", kByte, at(599, 1, E::Plain), {Id::A650e12Pwm0}),
        a650eWhole<A::Shift12Pwm100>("a650e12Pwm100", "1->2 PWM@ 100% TPS", kByte, at(603, 1, E::Plain),
                                     {Id::A650e12Pwm100}),
        a650eWhole<A::Shift12Accumulator>("a650e12Accumulator", "1->2 Accumulator", kByte, at(607, 1, E::Plain),
                                          {Id::A650e12Accumulator}),
        a650eRatio<A::Shift12Ratio>("a650e12Ratio", "1->2 Ratio", 0, at(611, 1, E::Ratio100), {Id::A650eRatio12}),
        a650eWhole<A::Shift23Pwm0>("a650e23Pwm0", "2->3 PWM@ 0% TPS", kByte, at(600, 1, E::Plain), {Id::A650e23Pwm0}),
        a650eWhole<A::Shift23Pwm100>("a650e23Pwm100", "2->3 PWM@ 100% TPS", kByte, at(604, 1, E::Plain),
                                     {Id::A650e23Pwm100}),
        a650eWhole<A::Shift23Accumulator>("a650e23Accumulator", "2->3 Accumulator", kByte, at(608, 1, E::Plain),
                                          {Id::A650e23Accumulator}),
        a650eRatio<A::Shift23Ratio>("a650e23Ratio", "2->3 Ratio", 0, at(612, 1, E::Ratio100), {Id::A650eRatio23}),
        a650eWhole<A::Shift21Pwm0>("a650e21Pwm0", "2->1 PWM@ 0% TPS", kByte, at(601, 1, E::Plain), {Id::A650e21Pwm0}),
        a650eWhole<A::Shift21Pwm100>("a650e21Pwm100", "2->1 PWM@ 100% TPS", kByte, at(605, 1, E::Plain),
                                     {Id::A650e21Pwm100}),
        a650eWhole<A::Shift21Accumulator>("a650e21Accumulator", "2->1 Accumulator", kByte, at(609, 1, E::Plain),
                                          {Id::A650e21Accumulator}),
        // Kept as hundredths minus 255: 2.55 to 5.10.
        a650eRatio<A::Shift21Ratio>("a650e21Ratio", "2->1 Ratio", 255, at(613, 1, E::Ratio100Minus255),
                                    {Id::A650eRatio21}),
        a650eWhole<A::Shift32Pwm0>("a650e32Pwm0", "3->2 PWM@ 0% TPS", kByte, at(602, 1, E::Plain), {Id::A650e32Pwm0}),
        a650eWhole<A::Shift32Pwm100>("a650e32Pwm100", "3->2 PWM@ 100% TPS", kByte, at(606, 1, E::Plain),
                                     {Id::A650e32Pwm100}),
        a650eWhole<A::Shift32Accumulator>("a650e32Accumulator", "3->2 Accumulator", kByte, at(610, 1, E::Plain),
                                          {Id::A650e32Accumulator}),
        a650eRatio<A::Shift32Ratio>("a650e32Ratio", "3->2 Ratio", 0, at(614, 1, E::Ratio100),
                                    {Id::A650eRatio32, Id::A650eRatio32Again}),
        a650eWhole<A::LowTps21Pwm0>("a650eLowTps21Pwm0", "TPS < 10 % 2->1 PWM@ 0% TPS", kByte, at(615, 1, E::Plain),
                                    {Id::A650eLowTps21Pwm0}),
        a650eWhole<A::LowTps21Accumulator>("a650eLowTps21Accumulator", "TPS < 10 % 2->1 Accumulator", kByte,
                                           at(617, 1, E::Plain), {Id::A650eLowTps21Accumulator}),
        a650eWhole<A::LowTps32Pwm0>("a650eLowTps32Pwm0", "TPS < 10 % 3->2 PWM@ 0% TPS", kByte, at(616, 1, E::Plain),
                                    {Id::A650eLowTps32Pwm0}),
        a650eWhole<A::LowTps32Accumulator>("a650eLowTps32Accumulator", "TPS < 10 % 3->2 Accumulator", kByte,
                                           at(618, 1, E::Plain), {Id::A650eLowTps32Accumulator}),
        a650eWhole<A::Slope21>("a650eSlope21", "Slope 2-1", kMaxPairValue, kNotInFile, {Id::A650eSlope21}),
        a650eWhole<A::Slope12>("a650eSlope12", "Slope 1-2", kSlopeMax, kNotInFile, {Id::A650eSlope12}),
        a650eWhole<A::Slope32>("a650eSlope32", "Slope 3-2", kSlopeMax, kNotInFile, {Id::A650eSlope32}),

        // Input Setup
        choice("overdriveGear", "Overdrive", P::InputSetup, "ID_CHOICE7", "", indexOf<&S::overdriveGearIndex>,
               overdriveGearItems, kNotInFile, {Id::OverdriveMaxGear}),
        tick("momentarySignal", "Momentary Signal", P::InputSetup, "ID_CHECKBOX173", tickOf<&S::momentarySignal>,
             kNotInFile, {Id::MomentarySignal}),

        // Oil Compensation: the calibration's reference curve and the compensation's reference
        // curve stay on the PC, so the memory holds points 0-4 and 0-14.
        points("oilCalibrationCurves", "Calibration Curve", P::OilCompensation, &T::oilCalibrationCurves,
               at(539, 20, E::OilPoint), {Id::OilCalibration}),
        points("oilCompensationCurves", "Compensation Curve", P::OilCompensation, &T::oilCompensationCurves,
               at(559, 40, E::OilPoint),
               {Id::OilCompensationConverter, Id::OilCompensationLine, Id::OilCompensationAccumulator}),

        // On no page
        points("spareCurve", "Spare curve", P::None, &T::spareCurve, at(419, 10, E::PwmPoint), {Id::SpareCurve}),
    };
}
// clang-format on

constexpr std::size_t kItemCount = static_cast<std::size_t>(MemoryItemId::Count);

// Inverts the table, from memory item to the row that lists it, so fieldHoldingItem needs one
// array access and no search. It is built on the first call, which also builds fieldTable if that
// has not happened yet.
const std::array<const FieldRow*, kItemCount>& rowsByItem() {
    static const std::array<const FieldRow*, kItemCount> byItem = [] {
        // Starts with null pointers, so an id that no row lists stays null and can be told apart
        // from a known one.
        std::array<const FieldRow*, kItemCount> a{};
        for (const FieldRow& r : fieldTable()) {
            // The reference in the outer loop matters here: &r must point into the static table,
            // since the address of a copy would dangle. Both engine pulses ids end up pointing at
            // the same row.
            for (MemoryItemId id : r.memory) a[static_cast<std::size_t>(id)] = &r;
        }
        return a;
    }();
    return byItem;
}

// "2.55", "5.10"; a whole number without decimals ("0").
std::string hundredthsText(long long h) {
    // Expects h of 0 or more, as the table's limits are. 300 gives "3", and 205 gives "2.05"
    // because %02lld keeps the zero.
    if (h % 100 == 0) return std::to_string(h / 100);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", h / 100, h % 100);
    return text;
}

}  // namespace

const char* pageName(FieldPage page) {
    // In FieldPage order; FieldPage::None has no name.
    static const char* const kNames[] = {
        "Main Setup", "Solenoids", "Economy Map", "Sport Map",        "PWM Solenoids",
        "RPM Shift",  "A650E",     "Input Setup", "Oil Compensation", "",
    };
    // Stops the build when a page is added before None without a name here, which would otherwise
    // make the lookup read past the array. It checks the count only; the order has to be kept by
    // hand.
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<std::size_t>(FieldPage::None) + 1,
                  "one name per page");
    return kNames[static_cast<std::size_t>(page)];
}

// The accessors take a non-const reference so they can also write. Casting const away is valid
// here because the setting is only read. The returned reference lasts no longer than s, and the
// row must be a WholeNumber or Decimal one.
const std::string& FieldRow::textIn(const ControlSettings& s) const {
    return text(const_cast<ControlSettings&>(s));
}
int FieldRow::indexIn(const ControlSettings& s) const {
    return index(const_cast<ControlSettings&>(s));
}
bool FieldRow::tickIn(const ControlSettings& s) const {
    return tick(const_cast<ControlSettings&>(s));
}
// n selects the element for the two mask tables and is ignored for single ints such as the gear
// count. The row must come from modelInts or gearButtons, which set the accessor.
int FieldRow::modelIntIn(const TuningModel& m, int n) const {
    return modelInt(const_cast<TuningModel&>(m), n);
}

// Built once on the first call and const from then on, so the row pointers handed out by the
// lookups below stay valid until static objects are destroyed at exit.
const std::vector<FieldRow>& fieldTable() {
    static const std::vector<FieldRow> table = buildTable();
    return table;
}

// Searches the table from the start. The key must match exactly, including case, and an unknown
// key gives null, which the caller has to check.
const FieldRow* fieldByKey(const std::string& key) {
    for (const FieldRow& r : fieldTable()) {
        if (key == r.key) return &r;
    }
    return nullptr;
}

const FieldRow* fieldByControl(const std::string& control) {
    for (const FieldRow& r : fieldTable()) {
        // The null test has to come first: rows without a control hold a null pointer, and
        // comparing a std::string with that is undefined.
        if (r.control && control == r.control) return &r;
    }
    return nullptr;
}

// The rows come out in table order, and a page without rows gives an empty vector. FieldPage::None
// selects the rows shown on no page, such as the spare curve.
std::vector<const FieldRow*> fieldsOnPage(FieldPage page) {
    std::vector<const FieldRow*> out;
    for (const FieldRow& r : fieldTable()) {
        if (r.page == page) out.push_back(&r);
    }
    return out;
}

const FieldRow* fieldHoldingItem(MemoryItemId id) {
    const auto index = static_cast<std::size_t>(id);
    // The check also rejects MemoryItemId::Count itself, and a negative id turns into a huge index
    // and is caught too. A valid id that no row lists does not throw but returns null.
    if (index >= kItemCount) throw std::out_of_range("no memory item with this id");
    return rowsByItem()[index];
}

std::vector<const FieldRow*> fieldsInFileOrder() {
    std::vector<const FieldRow*> out;
    for (const FieldRow& r : fieldTable()) {
        if (r.inFile()) out.push_back(&r);
    }
    // Table order follows the pages and not the file: the A650E rows begin with offsets 599, 603,
    // 607 and 611, and the transfer case at 619 comes before gear ratio 1 at 385. Offsets do not
    // repeat, so the unstable sort still gives one fixed order.
    std::sort(out.begin(), out.end(),
              [](const FieldRow* a, const FieldRow* b) { return a->file.offset < b->file.offset; });
    return out;
}

const FieldRow& gearRatioField(int gear) {
    // The check makes the dereference below valid: the table has a key for each of gearRatio1 to
    // gearRatio8. Raising the limit without adding a row would dereference null.
    if (gear < 1 || gear > 8) throw std::out_of_range("no gear " + std::to_string(gear));
    return *fieldByKey("gearRatio" + std::to_string(gear));
}

std::string fieldDisplayName(const FieldRow& row) {
    // A graph named as its page ("Economy Map") needs no page after it.
    if (row.page == FieldPage::None || row.label == pageName(row.page)) return row.label;
    return std::string(row.label) + " on " + pageName(row.page);
}

std::string fieldQuotedName(const FieldRow& row) {
    const std::string quoted = "\"" + std::string(row.label) + "\"";
    if (row.page == FieldPage::None) return quoted;
    // The page follows the label even where both read the same, so the economy map becomes
    // "Economy Map" on Economy Map, with only the label in quotes.
    return quoted + " on " + pageName(row.page);
}

std::string fieldRangeText(const FieldRow& row) {
    // Decimal limits are stored as hundredths and must be converted: 255 and 510 print as "2.55 to
    // 5.10". Other formats print the stored limits directly, as in "3 to 8" for the gear count.
    if (row.format == FieldFormat::Decimal) {
        return hundredthsText(row.range.low) + " to " + hundredthsText(row.range.high);
    }
    return std::to_string(row.range.low) + " to " + std::to_string(row.range.high);
}

bool fieldAccepts(const FieldRow& row, long long value) {
    // Both ends count as accepted. For a Decimal row the value must already be in hundredths, so
    // 3.35 is passed as 335. Only rows built by whole, decimal or gearButtons are given a range,
    // so the answer means something for those alone.
    return value >= row.range.low && value <= row.range.high;
}

bool sameSetting(const FieldRow& row, const ControlSettings& a, const ControlSettings& b) {
    switch (row.format) {
        case F::WholeNumber:
        case F::Decimal:
            // The texts are compared as typed and not as numbers, so "2.5" and "2.50" count as
            // different.
            return row.textIn(a) == row.textIn(b);
        case F::Choice:
            return row.indexIn(a) == row.indexIn(b);
        case F::TickBox:
            return row.tickIn(a) == row.tickIn(b);
        default:
            // The remaining formats keep their data in TuningModel, so two ControlSettings cannot
            // differ in them. A true result says nothing about the models.
            return true;
    }
}

void copySetting(const FieldRow& row, const ControlSettings& from, ControlSettings& to) {
    switch (row.format) {
        case F::WholeNumber:
        case F::Decimal:
            // The text is copied as it stands, without parsing or a range check, so an invalid
            // entry is carried over too.
            row.text(to) = row.textIn(from);
            break;
        case F::Choice:
            row.index(to) = row.indexIn(from);
            break;
        case F::TickBox:
            row.tick(to) = row.tickIn(from);
            break;
        default:
            // Rows whose data is in TuningModel are skipped without an error; copying every row of
            // the table therefore transfers the control settings but no maps, curves or masks.
            break;
    }
}

std::string fieldText(const FieldRow& row, const ControlSettings& settings) {
    switch (row.format) {
        case F::WholeNumber:
        case F::Decimal:
            return row.textIn(settings);
        case F::Choice: {
            const int i = row.indexIn(settings);
            const auto& items = row.choiceItems();
            // An index outside the list, such as -1, gives an empty text and no invalid access. A
            // valid one gives the item's wording and not its number, which is the form
            // setFieldText looks up again.
            return i >= 0 && i < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(i)]
                                                                : std::string();
        }
        case F::TickBox:
            return row.tickIn(settings) ? "1" : "0";
        default:
            return {};
    }
}

bool setFieldText(const FieldRow& row, ControlSettings& settings, const std::string& text) {
    switch (row.format) {
        case F::WholeNumber:
        case F::Decimal:
            // Stored without a check, so true means only that the text was taken. Whether the
            // number is within limits is a separate question for fieldAccepts.
            row.text(settings) = text;
            return true;
        case F::Choice: {
            const auto& items = row.choiceItems();
            const auto found = std::find(items.begin(), items.end(), text);
            // The text must equal an item exactly. Returning before the assignment keeps the
            // previous choice when nothing matches.
            if (found == items.end()) return false;
            row.index(settings) = static_cast<int>(found - items.begin());
            return true;
        }
        case F::TickBox:
            // Accepts just the two texts that fieldText produces; anything else, such as "true",
            // is refused and the tick stays as it was.
            if (text != "1" && text != "0") return false;
            row.tick(settings) = text == "1";
            return true;
        default:
            // These formats have no text form here, so the caller learns that nothing was stored.
            // fieldText returns an empty text for the same rows.
            return false;
    }
}
