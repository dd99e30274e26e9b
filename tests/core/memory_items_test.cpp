// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/memory_items.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "model/notifier.h"

// Shows a write as "368 <- 5". Like the two printers below, it stands outside the unnamed
// namespace so that GoogleTest finds it through the argument's type.
static void PrintTo(const MemoryWrite& w, std::ostream* os) {
    *os << w.address << " <- " << w.value;
}
static void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
// The three boxes are printed without separators in the order lock-up, A650E, momentary, so "110"
// means that the first two are ticked.
static void PrintTo(const ControlSettings& s, std::ostream* os) {
    *os << "rpm " << s.maxRpmAfterGearDown << "/" << s.minRpmAfterGearUp << "/" << s.gearDownRpm
        << "/" << s.gearUpRpm << ", choices " << s.tyreWidthIndex << "/" << s.rimSizeIndex << "/"
        << s.aspectRatioIndex << "/" << s.speedPulsesIndex << "/" << s.enginePulsesIndex << "/"
        << s.converterTeethIndex << "/" << s.overdriveGearIndex << ", final " << s.finalDriveRatio
        << ", transfer " << s.transferCaseRatio << ", gears";
    for (const std::string& g : s.gearRatios) *os << " " << g;
    *os << ", boxes " << s.lockupTicked << s.a650eTicked << s.momentarySignal << ", a650e";
    for (const std::string& a : s.a650e) *os << " " << a;
}

namespace {

using Id = MemoryItemId;
using A = A650eField;

std::string nameOf(Id id) {
    return memoryItem(id).name;
}

// A set drops repeated addresses. A test that must notice an address written twice has to compare
// the number of writes too.
std::set<unsigned> addressesOf(const std::vector<MemoryWrite>& writes) {
    std::set<unsigned> s;
    for (const MemoryWrite& w : writes) s.insert(w.address);
    return s;
}

// Both ends are included: range(0, 17) holds 18 addresses. Callers with a past-the-end address
// subtract 1.
std::set<unsigned> range(unsigned first, unsigned last) {
    std::set<unsigned> s;
    for (unsigned a = first; a <= last; ++a) s.insert(a);
    return s;
}

std::set<unsigned> unite(std::initializer_list<std::set<unsigned>> sets) {
    std::set<unsigned> s;
    for (const auto& part : sets) s.insert(part.begin(), part.end());
    return s;
}

// A calibration unlike the defaults, with every point on the grid its encoding can express.
TuningModel unusualModel() {
    TuningModel m = defaultTuningModel();
    for (int line = 0; line < 16; ++line) {
        for (int p = 0; p < static_cast<int>(m.economyMap[line].size()); ++p) {
            m.economyMap[line][p] = {5 * (7 * line + 3 * p + 1), 300 - 3 * ((line + 13 * p) % 101)};
            // The loop bound comes from the economy line, so this relies on the sport map having
            // lines at least as long. Other factors than above make a mix-up of the two maps show.
            m.sportMap[line][p] = {5 * (6 * line + 5 * p + 2),
                                   300 - 3 * ((2 * line + 7 * p) % 101)};
        }
    }
    for (int line = 0; line < 2; ++line) {
        // An rpm point keeps x * 20 as a base-255 pair, so any whole x in this range survives. The
        // largest is 400 + 185 + 11 = 596, or 11920, which is 46 * 255 + 190.
        for (int p = 0; p < 6; ++p) m.rpmMap[line][p] = {400 * line + 37 * p + 11, 300 - 9 * p};
    }
    // k runs on through the channel curves and the oil curves, so neighbouring points and curves
    // get different values and a swap between two items shows up in the round trip.
    int k = 1;
    for (int ch = 6; ch <= 9; ++ch) {
        for (Point& p : m.tpsCurve(ch)) {
            // Even x below 400 and y in steps of 3 stay on the grid of a PWM point. The first
            // point, k = 1, is (14, 267).
            p = {2 * (k * 7 % 200), 300 - 3 * (k * 11 % 100)};
            ++k;
        }
        for (Point& p : m.dutyCurve(ch)) {
            p = {2 * (k * 5 % 200), 300 - 3 * (k * 13 % 100)};
            ++k;
        }
    }
    for (int i = 0; i < 5; ++i) {  // the second calibration curve stays on the PC
        // Oil points use steps of 2 on both axes, unlike the steps of 3 for y above.
        m.oilCalibrationCurves[i] = {2 * (k * 3 % 250), 2 * (k * 17 % 150)};
        ++k;
    }
    for (int i = 0; i < 15; ++i) {
        m.oilCompensationCurves[i] = {2 * (k * 9 % 250), 2 * (k * 19 % 150)};
        ++k;
    }
    // Has to lie between 3 and 8, or the read-back reports a problem and the round trip fails.
    m.gearCount = 6;
    // Must agree with lockupTicked in unusualSettings(). The byte is written from the box, and the
    // read-back sets both the box and this flag from it.
    m.lockupEnabled = true;
    m.makeDigitalBits = 0b1010;
    for (int row = 0; row < solenoidRowCount; ++row) {
        // The remainder keeps the mask within one byte. As 37 is odd, the values do not repeat
        // within 256 rows: row 0 gives 5, row 1 gives 42.
        m.solenoids.rowMask(static_cast<SolenoidRow>(row)) = (row * 37 + 5) % 256;
    }
    m.solenoids.channel9MaskA = 0xA5;
    m.solenoids.channel9MaskB = 0x3C;
    m.solenoids.channel9MaskC = 0x02;
    return m;
}

// Settings unlike the defaults, each text in the form a read-back shows it.
ControlSettings unusualSettings() {
    ControlSettings s;
    s.maxRpmAfterGearDown = "4100";
    s.minRpmAfterGearUp = "1300";
    // 255 is where the base-255 pair carries: it is stored as 1, 0.
    s.gearDownRpm = "255";
    s.gearUpRpm = "6600";
    s.tyreWidthIndex = 9;
    s.rimSizeIndex = 5;
    // The last entry of its list, as are the converter teeth index 10 and the overdrive index 5
    // below; one more would be refused on read-back.
    s.aspectRatioIndex = 13;
    s.speedPulsesIndex = 11;
    s.finalDriveRatio = "3.41";
    s.transferCaseRatio = "2.5";
    // The texts have no trailing zeros because the read-back writes none. "652.79" is 65279
    // hundredths, or 255 * 255 + 254, the largest pair with a low byte under 255, and "0.01" is
    // the smallest step above zero.
    s.gearRatios = {"2.1", "1.9", "1.33", "1.01", "0.8", "0.65", "652.79", "0.01"};
    s.enginePulsesIndex = 3;
    s.converterTeethIndex = 10;
    s.lockupTicked = true;
    s.a650eTicked = true;
    s.overdriveGearIndex = 5;
    s.momentarySignal = true;
    // "0" and "255" try both ends of a byte. The 2-1 ratio "4.18" is stored less 255, as 163. The
    // three slopes are left at their defaults because they do not come back from the controller.
    const std::pair<A, const char*> a650e[] = {
        {A::Shift12Pwm0, "40"},        {A::Shift12Pwm100, "61"},
        {A::Shift12Accumulator, "52"}, {A::Shift12Ratio, "2.21"},
        {A::Shift23Pwm0, "41"},        {A::Shift23Pwm100, "62"},
        {A::Shift23Accumulator, "53"}, {A::Shift23Ratio, "2.1"},
        {A::Shift21Pwm0, "42"},        {A::Shift21Pwm100, "63"},
        {A::Shift21Accumulator, "0"},  {A::Shift21Ratio, "4.18"},
        {A::Shift32Pwm0, "43"},        {A::Shift32Pwm100, "255"},
        {A::Shift32Accumulator, "55"}, {A::Shift32Ratio, "2.29"},
        {A::LowTps21Pwm0, "44"},       {A::LowTps21Accumulator, "56"},
        {A::LowTps32Pwm0, "45"},       {A::LowTps32Accumulator, "57"},
    };
    for (const auto& f : a650e) s.a650eText(f.first) = f.second;
    return s;
}

MemoryImage imageOf(const TuningModel& model, const ControlSettings& settings) {
    RecordingNotifier notifier;
    // Zeros first, so that addresses no item writes have a known value.
    MemoryImage image{};
    applyWrites(image, memoryWritesFor(model, settings, notifier));
    // A message would mean that a text was refused and written as zero. The check sits here so
    // that each test building an image gets it; it marks the failure and still returns the image.
    EXPECT_TRUE(notifier.messages.empty());
    return image;
}

// ---------------------------------------------------------------------------------------------
// The table against the memory layout

TEST(MemoryItems, EveryItemWithAControlOrReadBackHasExactlyOneRow) {
    std::map<Id, int> rows;
    for (const ItemField& f : itemFields()) ++rows[f.item];
    for (const MemoryItem& it : memoryLayout()) {
        SCOPED_TRACE(it.name);
        // An empty control name means that the item belongs to no control. An item that has no
        // control and is not read back may still have a row, as long as it has no more than one.
        const bool needsRow = it.control[0] != '\0' || it.readBack;
        if (needsRow) {
            // operator[] adds a count of 0 for an item without a row, so a missing row shows as 0
            // against 1.
            EXPECT_EQ(rows[it.id], 1);
        } else {
            EXPECT_LE(rows[it.id], 1);
        }
        if (rows[it.id] == 1) {
            // Looked up only when a row is known to exist, since itemField() returns null for an
            // item without one.
            EXPECT_EQ(itemField(it.id)->item, it.id);
        }
    }
}

// The items left to their transfers, as the header says.
TEST(MemoryItems, OnlyComputedItemsHaveNoRow) {
    std::set<std::string> without;
    for (const MemoryItem& it : memoryLayout()) {
        if (itemField(it.id) == nullptr) without.insert(it.name);
    }
    // The sets are compared as a whole: an item that loses its row fails the test, and so does a
    // computed item that gains one. Whoever adds a computed item has to add it here.
    const std::set<std::string> expected = {
        nameOf(Id::Selector1Calibration),
        nameOf(Id::Selector2Calibration),
        nameOf(Id::Selector3Calibration),
        nameOf(Id::Selector4Calibration),
        nameOf(Id::PwmFitCh6),
        nameOf(Id::PwmFitCh7),
        nameOf(Id::PwmFitCh8),
        nameOf(Id::PwmFitCh9),
        nameOf(Id::PwmLineASigns),
        nameOf(Id::PwmLineBValues),
        nameOf(Id::LinePressureFit),
        nameOf(Id::AccumulatorFit),
        nameOf(Id::ConverterFit),
        nameOf(Id::OilCalibrationFit),
        nameOf(Id::RoadSpeedConstant),
        nameOf(Id::PulsesPerRevolution),
    };
    EXPECT_EQ(without, expected);
}

TEST(MemoryItems, RulesFitTheirItemsEncodingAndControl) {
    using R = FieldRule;
    using E = Encoding;
    // Maps each rule to the encodings it can handle. A new rule needs an entry, because at()
    // throws for a missing one and the test fails.
    const std::map<R, std::set<E>> encodings = {
        {R::ShiftMap, {E::ShiftPoint}},
        {R::RpmMap, {E::RpmPoint}},
        {R::CurvePoints, {E::PwmPoint}},
        {R::OilPoints, {E::OilPoint}},
        {R::GearCount, {E::Plain}},
        {R::ModelBytes, {E::Plain, E::Mask}},
        {R::RpmText, {E::Base255Pair}},
        {R::DecimalText, {E::HundredthsPair}},
        {R::Choice, {E::Plain}},
        {R::TickNonZero, {E::Plain}},
        {R::TickExactlyOne, {E::Plain}},
        {R::A650eText,
         {E::Plain, E::Base255Pair, E::IntegerDiv10, E::Ratio100, E::Ratio100Minus255}},
        {R::Constant, {E::Plain}},
        {R::ErrorFlags, {E::Plain}},
        {R::FirmwareVersion, {E::Plain}},
    };
    // Rules whose value lives in a control of the window. The others work on the model, on
    // constants or on values that are only shown.
    const std::set<R> inControls = {R::RpmText,     R::DecimalText,    R::Choice,
                                    R::TickNonZero, R::TickExactlyOne, R::A650eText};
    for (const ItemField& f : itemFields()) {
        const MemoryItem& it = memoryItem(f.item);
        SCOPED_TRACE(it.name);
        EXPECT_EQ(encodings.at(f.rule).count(it.encoding), 1u) << "encoding does not fit";
        // Checked in both directions: a control rule on an item without a control fails, and so
        // does a control on an item with another rule.
        EXPECT_EQ(inControls.count(f.rule) == 1, it.control[0] != '\0')
            << "a setting held in a control needs the item's control, and only such a setting";
        // The rule finds its text by the item's control name, and a negative index stands for a
        // name that is no A650E field.
        if (f.rule == R::A650eText) {
            EXPECT_GE(a650eFieldIndex(it.control), 0) << "an A650E rule holds an A650E field";
        }
        EXPECT_EQ(f.writer == ItemWriter::None,
                  f.item == Id::ErrorFlags || f.item == Id::FirmwareVersion)
            << "only the error flags and the version are never written";
    }
}

TEST(MemoryItems, EveryA650eFieldIsHeldByAnItem) {
    std::set<std::string> held;
    for (const ItemField& f : itemFields()) {
        // A row with this rule must have its field set, as the pointer is followed without a test.
        // Collecting names in a set lets several items share one field, as the two 3-2 ratio bytes
        // at 1021 and 1022 do.
        if (f.rule == FieldRule::A650eText) held.insert(f.field->control);
    }
    for (const A650eFieldInfo& info : a650eFields()) {
        EXPECT_EQ(held.count(info.control), 1u) << info.control;
    }
    // The loop above finds fields without an item; the equal size rules out an item that names a
    // control missing from a650eFields().
    EXPECT_EQ(held.size(), a650eFields().size());
}

// With the standard shapes every written item fills its bytes exactly once.
TEST(MemoryItems, WritesFillEachWrittenItemExactly) {
    RecordingNotifier notifier;
    const TuningModel model = defaultTuningModel();
    const ControlSettings settings;
    for (const ItemField& f : itemFields()) {
        const MemoryItem& it = memoryItem(f.item);
        SCOPED_TRACE(it.name);
        const auto writes = itemWrites(f.item, model, settings, notifier);
        // Items that are only read must give no writes at all, not writes of zero.
        if (f.writer == ItemWriter::None) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        // The count and the address set belong together. The set alone would hide an address
        // written twice, and the count alone would accept a wrong address. end() is one past the
        // last byte, hence the - 1 in the range.
        EXPECT_EQ(writes.size(), it.length);
        EXPECT_EQ(addressesOf(writes), range(it.address, it.end() - 1));
    }
    EXPECT_TRUE(notifier.messages.empty());
}

TEST(MemoryItems, EachTransferWritesItsAddresses) {
    struct Case {
        ItemWriter writer;
        const char* what;
        // Addresses only; the values are checked in WriteRules.
        std::set<unsigned> expected;
    };
    // A transfer need not be one block: the main setup has its long run at 368 to 400 and six more
    // addresses, and the A650E values lie in several pieces. An address moved to another transfer
    // changes two of these sets.
    const Case cases[] = {
        {ItemWriter::EconomyMap, "economy map", range(0, 183)},
        {ItemWriter::SportMap, "sport map", range(184, 367)},
        {ItemWriter::RpmMap, "rpm map", range(485, 520)},
        {ItemWriter::MainSetup, "main setup",
         unite({range(368, 400), range(618, 619), {629, 646, 856, 1019}})},
        {ItemWriter::Solenoids, "solenoids", unite({range(401, 418), range(626, 628)})},
        {ItemWriter::PwmChannels, "pwm points and make digital",
         unite({range(429, 484), range(630, 645), {521}})},
        {ItemWriter::A650e, "a650e",
         unite({range(880, 885),
                {951, 954, 992, 993},
                range(1000, 1009),
                {1018},
                range(1020, 1023)})},
        {ItemWriter::OilCompensation, "oil points", unite({range(800, 819), range(958, 977)})},
        {ItemWriter::InputSetup, "input setup", {1012, 1013}},
        {ItemWriter::SpareCurve, "spare curve", range(419, 428)},
        {ItemWriter::None, "nothing", {}},
    };
    RecordingNotifier notifier;
    for (const Case& c : cases) {
        // The last argument limits the result to the items of one transfer. Without it, as in
        // imageOf(), the items of all transfers are written.
        const auto writes =
            memoryWritesFor(defaultTuningModel(), ControlSettings{}, notifier, c.writer);
        EXPECT_EQ(addressesOf(writes), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Round trip

TEST(MemoryItems, ModelAndSettingsComeBackFromTheirWrites) {
    const TuningModel model = unusualModel();
    const ControlSettings settings = unusualSettings();
    // Given the image alone, the decoder starts from the defaults. Since nearly every value sent
    // differs from its default, a value that was not read back shows as a mismatch.
    const DecodedMemory back = decodeMemoryImage(imageOf(model, settings));

    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.model.economyMap, model.economyMap);
    EXPECT_EQ(back.model.sportMap, model.sportMap);
    EXPECT_EQ(back.model.rpmMap, model.rpmMap);
    // tpsCurve() and dutyCurve() take the channel number itself, 6 to 9, not an index from 0.
    for (int ch = 6; ch <= 9; ++ch) {
        EXPECT_EQ(back.model.tpsCurve(ch), model.tpsCurve(ch)) << "channel " << ch;
        EXPECT_EQ(back.model.dutyCurve(ch), model.dutyCurve(ch)) << "channel " << ch;
    }
    EXPECT_EQ(back.model.oilCalibrationCurves, model.oilCalibrationCurves);
    EXPECT_EQ(back.model.oilCompensationCurves, model.oilCompensationCurves);
    EXPECT_EQ(back.model.gearCount, model.gearCount);
    EXPECT_EQ(back.model.lockupEnabled, model.lockupEnabled);
    EXPECT_EQ(back.model.makeDigitalBits, model.makeDigitalBits);
    EXPECT_EQ(back.model.solenoids, model.solenoids);
    // Compared with true and not with the model that was sent: loading an image has to leave this
    // flag set.
    EXPECT_TRUE(back.model.tyreSettingsChanged);
    EXPECT_EQ(back.model.spareCurve, model.spareCurve);

    // The slopes are written but not read back; they keep the starting (default) texts.
    ControlSettings expected = settings;
    for (A slope : {A::Slope21, A::Slope12, A::Slope32}) {
        expected.a650eText(slope) = ControlSettings{}.a650eText(slope);
    }
    EXPECT_EQ(back.settings, expected);
    // The comparison above already covers these fields. Going through them one by one names the
    // control that differs instead of printing two long lists.
    for (std::size_t i = 0; i < expected.a650e.size(); ++i) {
        EXPECT_EQ(back.settings.a650e[i], expected.a650e[i]) << a650eFields()[i].control;
    }
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(back.settings.gearRatios[g], expected.gearRatios[g]) << "gear " << g + 1;
    }
}

// Texts come back in the form the read-back writes them: "1.00" shows as "1".
TEST(MemoryItems, DefaultsComeBackWithTheirTextsAsNumbers) {
    const TuningModel model = defaultTuningModel();
    const DecodedMemory back = decodeMemoryImage(imageOf(model, ControlSettings{}));
    EXPECT_TRUE(back.problems.empty());
    ControlSettings expected;
    expected.transferCaseRatio = "1";
    // The list holds gear numbers counted from 1, while gearRatios counts from 0, hence the - 1.
    for (int gear : {4, 6, 7, 8}) expected.gearRatios[gear - 1] = "1";
    EXPECT_EQ(back.settings, expected);
    EXPECT_EQ(back.model.economyMap, model.economyMap);
    EXPECT_EQ(back.model.rpmMap, model.rpmMap);
}

// ---------------------------------------------------------------------------------------------
// Per-item rules

TEST(MemoryItems, WriteRules) {
    struct Case {
        const char* what;
        Id id;
        // Changes only what the case is about, starting from fresh defaults. A case with an empty
        // function tests the default itself.
        std::function<void(TuningModel&, ControlSettings&)> set;
        // Compared as a list, so the order counts too: the high byte of a pair comes first, at the
        // lower address.
        std::vector<MemoryWrite> expected;
    };
    // Pairs count in base 255, not 256: 4000 is 15 * 255 + 175, and the ratio 3.26 becomes 326
    // hundredths, 1 * 255 + 71. Some choices are stored with an offset, teeth index 5 as 15 and
    // overdrive index 2 as 4. The 2-1 ratio is stored less 255, so 3.35 becomes 335 - 255 = 80.
    const Case cases[] = {
        {"gearCount",
         Id::GearCount,
         [](TuningModel& m, ControlSettings&) { m.gearCount = 5; },
         {{368, 5}}},
        {"max rpm 4000",
         Id::MaxRpmAfterGearDown,
         [](TuningModel&, ControlSettings& s) { s.maxRpmAfterGearDown = "4000"; },
         {{369, 15}, {370, 175}}},
        {"lock-up ticked",
         Id::TorqueLockup,
         [](TuningModel&, ControlSettings& s) { s.lockupTicked = true; },
         {{378, 1}}},
        {"lock-up box rules, not the model flag",
         Id::TorqueLockup,
         [](TuningModel& m, ControlSettings& s) {
             // The flag and the box are set against each other, so the byte shows which of them is
             // used.
             m.lockupEnabled = true;
             s.lockupTicked = false;
         },
         {{378, 0}}},
        {"tyre width index",
         Id::TyreWidthChoice,
         [](TuningModel&, ControlSettings& s) { s.tyreWidthIndex = 24; },
         {{379, 24}}},
        {"final drive 3.26",
         Id::FinalDriveRatio,
         [](TuningModel&, ControlSettings& s) { s.finalDriveRatio = "3.26"; },
         {{382, 1}, {383, 71}}},
        {"gear ratio 0.75",
         Id::GearRatio5,
         [](TuningModel&, ControlSettings& s) { s.gearRatios[4] = "0.75"; },
         {{393, 0}, {394, 75}}},
        {"gear ratio 3.35",
         Id::GearRatio1,
         [](TuningModel&, ControlSettings& s) { s.gearRatios[0] = "3.35"; },
         {{385, 1}, {386, 80}}},
        {"transfer case 2.5 as hundredths",
         Id::TransferCaseRatio,
         [](TuningModel&, ControlSettings& s) { s.transferCaseRatio = "2.5"; },
         {{618, 0}, {619, 250}}},
        {"a650e ticked",
         Id::A650eEnabled,
         [](TuningModel&, ControlSettings& s) { s.a650eTicked = true; },
         {{629, 1}}},
        {"converter teeth index 5 plus 10",
         Id::ConverterTeethChoice,
         [](TuningModel&, ControlSettings& s) { s.converterTeethIndex = 5; },
         {{646, 15}}},
        {"engine pulses index 3",
         Id::EnginePulsesChoice,
         [](TuningModel&, ControlSettings& s) { s.enginePulsesIndex = 3; },
         {{377, 3}}},
        {"engine pulses index 3 plus 1",
         Id::EnginePulsesPerRev,
         [](TuningModel&, ControlSettings& s) { s.enginePulsesIndex = 3; },
         {{856, 4}}},
        {"overdrive index 2 plus 2",
         Id::OverdriveMaxGear,
         [](TuningModel&, ControlSettings& s) { s.overdriveGearIndex = 2; },
         {{1012, 4}}},
        {"momentary ticked",
         Id::MomentarySignal,
         [](TuningModel&, ControlSettings& s) { s.momentarySignal = true; },
         {{1013, 1}}},
        {"marker", Id::MainSetupMarker, [](TuningModel&, ControlSettings&) {}, {{1019, 200}}},
        {"a650e pwm 38",
         Id::A650e12Pwm0,
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift12Pwm0) = "38"; },
         {{951, 38}}},
        {"a650e pwm 300 goes out whole (low 8 bits on the wire)",
         Id::A650e23Pwm100,
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift23Pwm100) = "300"; },
         {{1002, 300}}},
        {"a650e slope 2-1 1500",
         Id::A650eSlope21,
         [](TuningModel&, ControlSettings&) {},
         {{884, 5}, {885, 225}}},
        {"a650e slope 1-2 250 div 10",
         Id::A650eSlope12,
         [](TuningModel&, ControlSettings&) {},
         {{992, 25}}},
        {"a650e ratio 1->2 2.19",
         Id::A650eRatio12,
         [](TuningModel&, ControlSettings&) {},
         {{1018, 219}}},
        {"a650e ratio 1->2 2.29 (hundredths, not 228)",
         Id::A650eRatio12,
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift12Ratio) = "2.29"; },
         {{1018, 229}}},
        {"a650e ratio 2->1 3.35 minus 255",
         Id::A650eRatio21,
         [](TuningModel&, ControlSettings&) {},
         {{1020, 80}}},
        {"a650e ratio 3->2 at 1021",
         Id::A650eRatio32,
         [](TuningModel&, ControlSettings&) {},
         {{1021, 217}}},
        {"a650e ratio 3->2 again at 1022",
         Id::A650eRatio32Again,
         [](TuningModel&, ControlSettings&) {},
         {{1022, 217}}},
        {"make digital",
         Id::MakeDigitalBits,
         [](TuningModel& m, ControlSettings&) { m.makeDigitalBits = 4; },
         {{521, 4}}},
        {"ch7 tps points 2-3",
         Id::Ch7TpsHigh,
         [](TuningModel&, ControlSettings&) {},
         {{634, 0}, {635, 0}, {636, 100}, {637, 100}}},
        {"rpm point x 250",
         Id::RpmMap,
         [](TuningModel& m, ControlSettings&) {
             // 250 * 20 = 5000 is 19 * 255 + 155, and y gives (300 - 150) / 3 = 50. The second
             // line is empty and adds no bytes.
             m.rpmMap = LineSet{PointList{Point{250, 150}}, PointList{}};
         },
         {{485, 19}, {486, 155}, {487, 50}}},
        {"economy point x 1260, y 0",
         Id::EconomyMap,
         [](TuningModel& m, ControlSettings&) {
             // 1260 / 5 = 252 and (300 - 0) / 3 = 100. The one point that exists is written and
             // the rest of the map is left out.
             m.economyMap = LineSet{PointList{Point{1260, 0}}};
         },
         {{0, 252}, {1, 100}}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no change carries over into the next one.
        TuningModel model = defaultTuningModel();
        ControlSettings settings;
        c.set(model, settings);
        RecordingNotifier notifier;
        EXPECT_EQ(itemWrites(c.id, model, settings, notifier), c.expected) << c.what;
        // Holds for the value 300 in a one-byte field as well: it is passed on whole and draws no
        // message here.
        EXPECT_TRUE(notifier.messages.empty()) << c.what;
    }
}

TEST(MemoryItems, TextsThatAreNoNumbersWriteZeroAndSaySo) {
    struct Case {
        const char* what;
        Id id;
        std::function<void(ControlSettings&)> set;
        // A refused text still fills its item, with 0 in both bytes of a pair. Leaving the write
        // out would keep the old value on the controller.
        std::vector<MemoryWrite> expected;
        const char* caption;  // "" when no message is due
    };
    // The caption depends on the kind of field: whole numbers (rpm, PWM, slopes) report "ERROR",
    // ratios report "Message". The entire text has to be a number, so a unit behind it, a decimal
    // comma, a letter O or a minus sign in a PWM field is refused, not read as far as it goes.
    const Case cases[] = {
        {"rpm field",
         Id::GearUpRpm,
         [](ControlSettings& s) { s.gearUpRpm = "65OO"; },
         {{375, 0}, {376, 0}},
         "ERROR"},
        {"gear ratio",
         Id::GearRatio2,
         [](ControlSettings& s) { s.gearRatios[1] = "2.1x"; },
         {{387, 0}, {388, 0}},
         "Message"},
        {"a650e pwm",
         Id::A650e21Pwm0,
         [](ControlSettings& s) { s.a650eText(A::Shift21Pwm0) = "-5"; },
         {{1004, 0}},
         "ERROR"},
        {"a650e ratio",
         Id::A650eRatio23,
         [](ControlSettings& s) { s.a650eText(A::Shift23Ratio) = "two"; },
         {{1023, 0}},
         "Message"},
        {"a650e slope 3-2",
         Id::A650eSlope32,
         [](ControlSettings& s) { s.a650eText(A::Slope32) = "x250"; },
         {{993, 0}},
         "ERROR"},
        {"a650e slope 3-2 with a unit after the number",
         Id::A650eSlope32,
         [](ControlSettings& s) { s.a650eText(A::Slope32) = " 125 units"; },
         {{993, 0}},
         "ERROR"},
        {"gear ratio with a decimal comma",
         Id::GearRatio1,
         [](ControlSettings& s) { s.gearRatios[0] = "2,5"; },
         {{385, 0}, {386, 0}},
         "Message"},
        {"empty gear ratio",
         Id::GearRatio1,
         [](ControlSettings& s) { s.gearRatios[0] = ""; },
         {{385, 0}, {386, 0}},
         "Message"},
    };
    for (const Case& c : cases) {
        ControlSettings settings;
        c.set(settings);
        RecordingNotifier notifier;
        EXPECT_EQ(itemWrites(c.id, defaultTuningModel(), settings, notifier), c.expected) << c.what;
        if (c.caption[0] == '\0') {
            EXPECT_TRUE(notifier.messages.empty()) << c.what;
        } else {
            // ASSERT, because the next line reads the first message and there must be one. Exactly
            // one also means that a pair of bytes does not report its text twice.
            ASSERT_EQ(notifier.messages.size(), 1u) << c.what;
            EXPECT_EQ(notifier.messages[0].caption, c.caption) << c.what;
        }
    }
}

TEST(MemoryItems, ReadBackRules) {
    using Look = std::function<std::string(const DecodedMemory&)>;
    const Look lockup = [](const DecodedMemory& d) {
        return std::string(d.settings.lockupTicked ? "ticked" : "clear") +
               (d.model.lockupEnabled ? ", enabled" : ", disabled");
    };
    const Look a650e = [](const DecodedMemory& d) {
        return std::string(d.settings.a650eTicked ? "ticked" : "clear");
    };
    const Look momentary = [](const DecodedMemory& d) {
        return std::string(d.settings.momentarySignal ? "ticked" : "clear");
    };
    // Takes a pointer to the member, so one helper serves each of the index fields. The pointer is
    // captured by value and stays valid after index() returns.
    auto index = [](int ControlSettings::*member) {
        return Look(
            [member](const DecodedMemory& d) { return std::to_string(d.settings.*member); });
    };
    const Look gears = [](const DecodedMemory& d) { return std::to_string(d.model.gearCount); };
    const Look errors = [](const DecodedMemory& d) {
        std::string s;
        // One digit for each code with code 1 first, so 100 at addresses 994 and 997 gives
        // "10010".
        for (bool set : d.errorCodes) s += set ? '1' : '0';
        return s;
    };
    auto a650eText = [](A field) {
        return Look([field](const DecodedMemory& d) { return d.settings.a650eText(field); });
    };

    struct Case {
        const char* what;
        // Bytes to change in the base image, as pairs of address and value. What is not listed
        // stays as written from the start settings.
        std::vector<std::pair<unsigned, uint8_t>> bytes;
        Look look;
        std::string expected;
        // Signed, so that -1 can stand for no problem; it is compared with the unsigned address
        // after a cast.
        int problemAddress;  // -1: no problem reported
    };
    // The image starts as the writes of settings whose choices all differ from the defaults, so
    // a refused index shows as the starting value.
    const Case cases[] = {
        {"378 = 2 ticks lock-up", {{378, 2}}, lockup, "ticked, enabled", -1},
        {"378 = 0 clears lock-up", {{378, 0}}, lockup, "clear, disabled", -1},
        {"629 = 2 does not tick A650E", {{629, 2}}, a650e, "clear", -1},
        {"629 = 1 ticks A650E", {{629, 1}}, a650e, "ticked", -1},
        {"1013 = 255 does not tick momentary", {{1013, 255}}, momentary, "clear", -1},
        {"1013 = 1 ticks momentary", {{1013, 1}}, momentary, "ticked", -1},
        {"646 = 15 selects teeth index 5",
         {{646, 15}},
         index(&ControlSettings::converterTeethIndex),
         "5",
         -1},
        {"646 = 20 selects the last teeth entry",
         {{646, 20}},
         index(&ControlSettings::converterTeethIndex),
         "10",
         -1},
        {"646 = 9 is refused", {{646, 9}}, index(&ControlSettings::converterTeethIndex), "3", 646},
        {"646 = 21 is refused",
         {{646, 21}},
         index(&ControlSettings::converterTeethIndex),
         "3",
         646},
        {"1012 = 7 selects overdrive index 5",
         {{1012, 7}},
         index(&ControlSettings::overdriveGearIndex),
         "5",
         -1},
        {"1012 = 8 is refused",
         {{1012, 8}},
         index(&ControlSettings::overdriveGearIndex),
         "1",
         1012},
        {"1012 = 0 is refused",
         {{1012, 0}},
         index(&ControlSettings::overdriveGearIndex),
         "1",
         1012},
        {"377 = 12 selects the last engine pulses entry",
         {{377, 12}},
         index(&ControlSettings::enginePulsesIndex),
         "12",
         -1},
        {"377 = 13 is refused", {{377, 13}}, index(&ControlSettings::enginePulsesIndex), "4", 377},
        {"379 = 24 selects the last tyre width",
         {{379, 24}},
         index(&ControlSettings::tyreWidthIndex),
         "24",
         -1},
        {"379 = 200 is refused", {{379, 200}}, index(&ControlSettings::tyreWidthIndex), "7", 379},
        {"380 = 14 is refused", {{380, 14}}, index(&ControlSettings::rimSizeIndex), "2", 380},
        {"381 = 14 is refused", {{381, 14}}, index(&ControlSettings::aspectRatioIndex), "6", 381},
        {"384 = 19 selects 20 pulses",
         {{384, 19}},
         index(&ControlSettings::speedPulsesIndex),
         "19",
         -1},
        {"384 = 20 is refused", {{384, 20}}, index(&ControlSettings::speedPulsesIndex), "8", 384},
        {"368 = 5 sets gearCount", {{368, 5}}, gears, "5", -1},
        {"368 = 9 sets gearCount and is reported", {{368, 9}}, gears, "9", 368},
        {"369-370 = 15, 175",
         {{369, 15}, {370, 175}},
         [](const DecodedMemory& d) { return d.settings.maxRpmAfterGearDown; },
         "4000",
         -1},
        {"382-383 = 1, 71",
         {{382, 1}, {383, 71}},
         [](const DecodedMemory& d) { return d.settings.finalDriveRatio; },
         "3.26",
         -1},
        {"385-386 = 0, 100",
         {{385, 0}, {386, 100}},
         [](const DecodedMemory& d) { return d.settings.gearRatios[0]; },
         "1",
         -1},
        {"618-619 = 0, 250",
         {{618, 0}, {619, 250}},
         [](const DecodedMemory& d) { return d.settings.transferCaseRatio; },
         "2.5",
         -1},
        {"951 = 38", {{951, 38}}, a650eText(A::Shift12Pwm0), "38", -1},
        {"1018 = 219", {{1018, 219}}, a650eText(A::Shift12Ratio), "2.19", -1},
        {"1020 = 80", {{1020, 80}}, a650eText(A::Shift21Ratio), "3.35", -1},
        {"1021 = 230, 1022 ignored",
         {{1021, 230}, {1022, 10}},
         a650eText(A::Shift32Ratio),
         "2.3",
         -1},
        {"992 is not read back", {{992, 99}}, a650eText(A::Slope12), "250", -1},
        {"994 and 997 = 100", {{994, 100}, {997, 100}}, errors, "10010", -1},
        {"994 = 99 is no error", {{994, 99}}, errors, "00000", -1},
        {"1024-1025 = 1, 6",
         {{1024, 1}, {1025, 6}},
         [](const DecodedMemory& d) { return d.firmwareVersionText(); },
         "Version 1.6",
         -1},
    };

    // These indices are the values a refused byte must leave in place, such as "3" for the teeth.
    // A change here has to be repeated in the expected texts of the refused cases.
    ControlSettings start;
    start.converterTeethIndex = 3;
    start.overdriveGearIndex = 1;
    start.enginePulsesIndex = 4;
    start.tyreWidthIndex = 7;
    start.rimSizeIndex = 2;
    start.aspectRatioIndex = 6;
    start.speedPulsesIndex = 8;
    const TuningModel model = defaultTuningModel();
    // Written from the same settings that the decoder starts with, so before a case changes a byte
    // the image and the start values agree.
    const MemoryImage base = imageOf(model, start);

    for (const Case& c : cases) {
        MemoryImage image = base;
        for (const auto& b : c.bytes) image[b.first] = b.second;
        const DecodedMemory d = decodeMemoryImage(image, model, start);
        EXPECT_EQ(c.look(d), c.expected) << c.what;
        if (c.problemAddress < 0) {
            // Prints the text of each unexpected problem, which says more than a wrong count
            // would.
            for (const DecodeProblem& p : d.problems) ADD_FAILURE() << c.what << ": " << p.message;
        } else {
            ASSERT_EQ(d.problems.size(), 1u) << c.what;
            EXPECT_EQ(static_cast<int>(d.problems[0].address), c.problemAddress) << c.what;
            // The problem carries the byte as stored, not the index worked out from it: for 646 =
            // 9 it reports 9 and not -1.
            EXPECT_EQ(d.problems[0].byte, image[c.problemAddress]) << c.what;
        }
    }
}

// Blank and erased memories: every refused byte is reported once, nothing else.
TEST(MemoryItems, BlankAndErasedMemoriesReportEveryByteNoControlCanShow) {
    struct Case {
        uint8_t fill;
        std::set<unsigned> expected;
    };
    // With zeros, the teeth and overdrive bytes lie below their offsets of 10 and 2, and 0 is no
    // gear count. With 255, the plain list choices run past their last entry as well. Boxes,
    // number texts and map points accept either value and are not reported.
    const Case cases[] = {
        {0, {368, 646, 1012}},
        {255, {368, 377, 379, 380, 381, 384, 646, 1012}},
    };
    for (const Case& c : cases) {
        MemoryImage image;
        image.fill(c.fill);
        const DecodedMemory d = decodeMemoryImage(image);
        std::set<unsigned> reported;
        for (const DecodeProblem& p : d.problems) reported.insert(p.address);
        EXPECT_EQ(reported, c.expected) << "memory of " << int(c.fill);
        // The set above hides repeats, so the count is what shows an address reported twice.
        EXPECT_EQ(d.problems.size(), c.expected.size()) << "memory of " << int(c.fill);
    }
}

// Erased memory of a fresh controller is said plainly, by setting and byte.
TEST(MemoryItems, UnsetValuesOfAFreshControllerAreSaidPlainly) {
    MemoryImage image;
    image.fill(0);
    std::map<unsigned, std::string> messages;
    // The loop keeps the temporary result alive to its end, because problems is a member of it. A
    // function call in between would not give this guarantee under older language rules.
    for (const DecodeProblem& p : decodeMemoryImage(image).problems)
        messages[p.address] = p.message;
    for (const unsigned address : {646u, 1012u}) {
        // An address without a problem gives an empty text here, and the searches below then fail.
        const std::string& m = messages[address];
        EXPECT_NE(m.find("\" on "), std::string::npos) << m;
        EXPECT_NE(m.find(" is not set on the controller (byte 0 at address " +
                         std::to_string(address) + "); kept as shown."),
                  std::string::npos)
            << m;
    }
    // The gear count has its own ending. It is shown by buttons and not by a list, and the model
    // takes the byte over, so "kept as shown" would not fit.
    EXPECT_EQ(messages[368],
              "\"Number of gears\" on Main Setup is not set on the controller (byte 0 at address "
              "368); no gear-count button from 3 to 8 matches.");
}

TEST(MemoryItems, RefusedChoiceNamesTheSettingAndTheIndex) {
    MemoryImage image = imageOf(defaultTuningModel(), ControlSettings{});
    // The tyre width list ends at 24. A byte other than 0 gets the wording with the entry number,
    // not the one for a value that is not set.
    image[379] = 200;
    const DecodedMemory d = decodeMemoryImage(image);
    ASSERT_EQ(d.problems.size(), 1u);
    EXPECT_EQ(d.problems[0].item, Id::TyreWidthChoice);
    EXPECT_EQ(d.problems[0].message,
              "\"Tire Size (mm)\" on Main Setup has no entry 200 (byte 200 at address 379); it "
              "keeps its selection.");
    EXPECT_EQ(d.settings.tyreWidthIndex, ControlSettings{}.tyreWidthIndex);
}

// ---------------------------------------------------------------------------------------------
// Shapes and images

TEST(MemoryItems, ShortListsSkipMissingPointsAndGrowOnReadBack) {
    // Each list is cut in a different way: fewer lines, a shorter line, no lines at all and a
    // curve that ends inside its first item.
    TuningModel model = defaultTuningModel();
    model.economyMap.resize(2);
    model.economyMap[1].resize(3);
    model.rpmMap.clear();
    model.ch8TpsCurve.resize(1);
    model.oilCompensationCurves.resize(7);
    RecordingNotifier notifier;
    // Nine points remain, six in the first line and three in the second, and at two bytes each
    // they fill addresses 0 to 17.
    EXPECT_EQ(addressesOf(itemWrites(Id::EconomyMap, model, ControlSettings{}, notifier)),
              range(0, 17));
    EXPECT_TRUE(itemWrites(Id::RpmMap, model, ControlSettings{}, notifier).empty());
    EXPECT_EQ(addressesOf(itemWrites(Id::Ch8TpsLow, model, ControlSettings{}, notifier)),
              range(457, 458));
    // The curve is split over two items, and its single point lies in the low one, so the high one
    // has nothing to write.
    EXPECT_TRUE(itemWrites(Id::Ch8TpsHigh, model, ControlSettings{}, notifier).empty());
    // Two of the seven points that are left fall into this item, four bytes from address 800.
    EXPECT_EQ(addressesOf(itemWrites(Id::OilCompensationLine, model, ControlSettings{}, notifier)),
              range(800, 803));

    const MemoryImage image = imageOf(defaultTuningModel(), ControlSettings{});
    // The short model is only the starting point. The decoder has to extend its lists to the full
    // shape before it can store the points.
    const DecodedMemory d = decodeMemoryImage(image, model, ControlSettings{});
    const DecodedMemory full = decodeMemoryImage(image);
    EXPECT_EQ(d.model.economyMap, full.model.economyMap);
    EXPECT_EQ(d.model.rpmMap, full.model.rpmMap);
    EXPECT_EQ(d.model.ch8TpsCurve, full.model.ch8TpsCurve);
    // The controller holds 15 compensation points. The full default model may have more behind
    // them, while the shortened one grows just as far as the stored points reach.
    const PointList stored(full.model.oilCompensationCurves.begin(),
                           full.model.oilCompensationCurves.begin() + 15);
    EXPECT_EQ(d.model.oilCompensationCurves, stored);
}

TEST(MemoryItems, ImageFromPayload) {
    // One byte short gives no image at all, not one filled up with zeros.
    EXPECT_FALSE(memoryImageFrom(std::vector<uint8_t>(kDumpLength - 1, 7)).has_value());
    // Four bytes too many are accepted and ignored; the image takes the first kDumpLength bytes.
    std::vector<uint8_t> payload(kDumpLength + 4, 0);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    const auto image = memoryImageFrom(payload);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ((*image)[0], 0);
    // 1025 is 4 * 256 + 1, so the last address holds 1.
    EXPECT_EQ((*image)[1025], static_cast<uint8_t>(1025));
}

TEST(MemoryItems, ApplyWritesKeepsTheLowByte) {
    MemoryImage image{};
    // 300 - 256 leaves 44, and -38 wraps to 256 - 38 = 218. Address 1025 is the last valid one.
    applyWrites(image, {{10, 300}, {11, -38}, {1025, 6}});
    EXPECT_EQ(image[10], 44);
    EXPECT_EQ(image[11], 218);
    EXPECT_EQ(image[1025], 6);
    // One past the end must throw and not write outside the image.
    EXPECT_THROW(applyWrites(image, {{1026, 1}}), std::out_of_range);
}

}  // namespace
