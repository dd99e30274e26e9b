// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/memory_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

using Id = MemoryItemId;

// Two labels are equal only if the ids are, because the first layout test requires each name to
// occur once. Comparing names instead of raw ids lets a failed expectation print something
// readable.
std::string label(Id id) {
    return memoryItem(id).name;
}

// Addresses of an item as a set, for coverage checks.
std::set<unsigned> addressesOf(std::initializer_list<Id> ids) {
    std::set<unsigned> s;
    for (Id id : ids) {
        const MemoryItem& it = memoryItem(id);
        // The end of an item is exclusive: an item at 368 with length 1 contributes just 368.
        // Because the result is a set, addresses shared by two items are stored once, so the size
        // of the set can be smaller than the sum of the lengths.
        for (unsigned a = it.address; a < it.end(); ++a) s.insert(a);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// The table against itself

TEST(MemoryLayout, RowsAreIndexedByIdNamedOnceAndFitTheirEncodingAndTheMemory) {
    // Checks the rules that hold for the whole table, with no expected addresses written down. A
    // new row has to satisfy these before the tests that pin individual addresses mean anything.
    std::set<std::string> names;
    for (std::size_t i = 0; i < memoryLayout().size(); ++i) {
        const MemoryItem& it = memoryLayout()[i];
        SCOPED_TRACE(it.name);
        // The second member of the insert result is false when the name is already in the set, so
        // the later of two equally named rows is the one reported.
        EXPECT_TRUE(names.insert(it.name).second) << "name used twice";
        // The numeric value of an id must equal its row position. Inserting a row therefore means
        // inserting its enumerator at the same place.
        EXPECT_EQ(static_cast<std::size_t>(it.id), i);
        EXPECT_GT(it.length, 0u);
        // An item holds a whole number of encoded values. The rpm map, for instance, spans 485 to
        // 520, which is 36 bytes or twelve points of three bytes.
        EXPECT_EQ(it.length % encodingWidth(it.encoding), 0u);
        // Equality is allowed because the end is exclusive: an item may occupy the very last byte
        // of the memory.
        EXPECT_LE(it.end(), kControllerMemorySize);
        if (i > 0) {
            // Neighbours may start at the same address, so the order is non-decreasing and not
            // strict. The overlap at 800 depends on this, as both items there begin on that byte.
            EXPECT_LE(memoryLayout()[i - 1].address, it.address) << "address order";
        }
    }
}

TEST(MemoryLayout, OnlyThePwmSignFlagsShareAddressesWithTheOilCompensationPoints) {
    const auto pairs = overlappingItems();
    // This has to be an ASSERT: with an empty result the two lines below would index past the end
    // of the vector.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(label(pairs[0].first), label(Id::PwmLineASigns));
    EXPECT_EQ(label(pairs[0].second), label(Id::OilCompensationLine));
    // The sign flags take one byte per channel, 800 to 803, while the oil compensation line runs
    // on to 809. Address 804 is therefore the first byte with a single owner. 522 lies just behind
    // the item at 521 and belongs to no item, and the memory size itself is one past the last
    // valid address; both must give an empty result.
    for (unsigned a = 800; a <= 803; ++a) EXPECT_EQ(itemsAt(a).size(), 2u) << a;
    EXPECT_EQ(itemsAt(804).size(), 1u);
    EXPECT_TRUE(itemsAt(522).empty());
    EXPECT_TRUE(itemsAt(kControllerMemorySize).empty());
}

// Compares selected rows with literal values, so a wrong edit to the table cannot pass merely by
// being consistent with itself. Rows are looked up by id, so their order here does not matter.
TEST(MemoryLayout, RowsMatchTheMemoryMap) {
    struct Row {
        Id id;
        // The last address is inclusive here, unlike the end of a MemoryItem.
        unsigned first, last;
        Encoding encoding;
        bool readBack;
        const char* control;
        int bias;
    };
    // A control name may occur in more than one row. ID_CHOICE5 belongs to 377 with bias 0 and to
    // 856 with bias 1, and only the first is marked as read back, so the control alone does not
    // identify an item.
    const Row rows[] = {
        {Id::EconomyMap, 0, 183, Encoding::ShiftPoint, true, "", 0},
        {Id::SportMap, 184, 367, Encoding::ShiftPoint, true, "", 0},
        {Id::GearCount, 368, 368, Encoding::Plain, true, "", 0},
        {Id::MaxRpmAfterGearDown, 369, 370, Encoding::Base255Pair, true, "ID_TEXTCTRL6", 0},
        {Id::GearUpRpm, 375, 376, Encoding::Base255Pair, true, "ID_TEXTCTRL9", 0},
        {Id::EnginePulsesChoice, 377, 377, Encoding::Plain, true, "ID_CHOICE5", 0},
        {Id::TorqueLockup, 378, 378, Encoding::Plain, true, "ID_CHECKBOX1", 0},
        {Id::AspectRatioChoice, 381, 381, Encoding::Plain, true, "ID_CHOICE3", 0},
        {Id::FinalDriveRatio, 382, 383, Encoding::HundredthsPair, true, "ID_TEXTCTRL10", 0},
        {Id::RoadPulsesChoice, 384, 384, Encoding::Plain, true, "ID_CHOICE4", 0},
        {Id::GearRatio8, 399, 400, Encoding::HundredthsPair, true, "ID_TEXTCTRL18", 0},
        {Id::SolenoidMasks, 401, 418, Encoding::Mask, true, "", 0},
        {Id::SpareCurve, 419, 428, Encoding::PwmPoint, true, "", 0},
        {Id::Ch9Duty, 475, 484, Encoding::PwmPoint, true, "", 0},
        {Id::RpmMap, 485, 520, Encoding::RpmPoint, true, "", 0},
        {Id::MakeDigitalBits, 521, 521, Encoding::Plain, true, "", 0},
        {Id::Selector1Calibration, 600, 607, Encoding::Plain, false, "", 0},
        {Id::TransferCaseRatio, 618, 619, Encoding::HundredthsPair, true, "ID_TEXTCTRL31", 0},
        {Id::Channel9Masks, 626, 628, Encoding::Mask, true, "", 0},
        {Id::A650eEnabled, 629, 629, Encoding::Plain, true, "ID_CHECKBOX168", 0},
        {Id::ConverterTeethChoice, 646, 646, Encoding::Plain, true, "ID_CHOICE6", 10},
        {Id::OilCompensationAccumulator, 810, 819, Encoding::OilPoint, true, "", 0},
        {Id::ConverterFit, 857, 867, Encoding::Fitted, false, "", 0},
        {Id::RoadSpeedConstant, 852, 854, Encoding::Plain, false, "", 0},
        {Id::EnginePulsesPerRev, 856, 856, Encoding::Plain, false, "ID_CHOICE5", 1},
        {Id::OilCalibrationFit, 978, 988, Encoding::Fitted, false, "", 0},
        {Id::ErrorFlags, 994, 998, Encoding::Plain, true, "", 0},
        {Id::OverdriveMaxGear, 1012, 1012, Encoding::Plain, true, "ID_CHOICE7", 2},
        {Id::MomentarySignal, 1013, 1013, Encoding::Plain, true, "ID_CHECKBOX173", 0},
        {Id::MainSetupMarker, 1019, 1019, Encoding::Plain, false, "", 0},
        {Id::FirmwareVersion, 1024, 1025, Encoding::Plain, true, "", 0},
    };
    for (const Row& r : rows) {
        const MemoryItem& it = memoryItem(r.id);
        SCOPED_TRACE(it.name);
        EXPECT_EQ(it.address, r.first);
        // Converts the exclusive end to the inclusive last address. The economy map starts at 0
        // and has 92 points of two bytes, so its end is 184 and its last address 183.
        EXPECT_EQ(it.end() - 1, r.last);
        EXPECT_EQ(it.encoding, r.encoding);
        EXPECT_EQ(it.readBack, r.readBack);
        // Compares the text and not the pointers. A null pointer does not match "", so items
        // without a control must hold an empty string.
        EXPECT_STREQ(it.control, r.control);
        EXPECT_EQ(it.bias, r.bias);
    }
}

// Neither the control numbers nor the addresses follow a pattern that could be computed, so every
// row is spelled out. ID_TEXTCTRL63 appears twice, at 1021 and 1022, and only 1021 is read back.
// The 2-to-1 ratio has an encoding of its own, and A650eSlope21 is the one two-byte field in this
// list.
TEST(MemoryLayout, A650eFieldsHaveTheirOwnAddressControlAndEncoding) {
    struct Row {
        Id id;
        unsigned address;
        unsigned length;
        const char* control;
        Encoding encoding;
        bool readBack;
    };
    const Row rows[] = {
        {Id::A650e12Pwm0, 951, 1, "ID_TEXTCTRL61", Encoding::Plain, true},
        {Id::A650e12Pwm100, 954, 1, "ID_TEXTCTRL69", Encoding::Plain, true},
        {Id::A650e12Accumulator, 1000, 1, "ID_TEXTCTRL39", Encoding::Plain, true},
        {Id::A650e23Pwm0, 1001, 1, "ID_TEXTCTRL71", Encoding::Plain, true},
        {Id::A650e23Pwm100, 1002, 1, "ID_TEXTCTRL55", Encoding::Plain, true},
        {Id::A650e23Accumulator, 1003, 1, "ID_TEXTCTRL68", Encoding::Plain, true},
        {Id::A650e21Pwm0, 1004, 1, "ID_TEXTCTRL70", Encoding::Plain, true},
        {Id::A650e21Pwm100, 1005, 1, "ID_TEXTCTRL64", Encoding::Plain, true},
        {Id::A650e21Accumulator, 1006, 1, "ID_TEXTCTRL73", Encoding::Plain, true},
        {Id::A650e32Pwm0, 1007, 1, "ID_TEXTCTRL74", Encoding::Plain, true},
        {Id::A650e32Pwm100, 1008, 1, "ID_TEXTCTRL75", Encoding::Plain, true},
        {Id::A650e32Accumulator, 1009, 1, "ID_TEXTCTRL76", Encoding::Plain, true},
        {Id::A650eLowTps21Pwm0, 880, 1, "ID_TEXTCTRL77", Encoding::Plain, true},
        {Id::A650eLowTps21Accumulator, 881, 1, "ID_TEXTCTRL78", Encoding::Plain, true},
        {Id::A650eLowTps32Pwm0, 882, 1, "ID_TEXTCTRL79", Encoding::Plain, true},
        {Id::A650eLowTps32Accumulator, 883, 1, "ID_TEXTCTRL80", Encoding::Plain, true},
        {Id::A650eSlope21, 884, 2, "ID_TEXTCTRL67", Encoding::Base255Pair, false},
        {Id::A650eRatio12, 1018, 1, "ID_TEXTCTRL40", Encoding::Ratio100, true},
        {Id::A650eRatio23, 1023, 1, "ID_TEXTCTRL34", Encoding::Ratio100, true},
        {Id::A650eRatio32Again, 1022, 1, "ID_TEXTCTRL63", Encoding::Ratio100, false},
        {Id::A650eRatio32, 1021, 1, "ID_TEXTCTRL63", Encoding::Ratio100, true},
        {Id::A650eRatio21, 1020, 1, "ID_TEXTCTRL66", Encoding::Ratio100Minus255, true},
        {Id::A650eSlope12, 992, 1, "ID_TEXTCTRL82", Encoding::IntegerDiv10, false},
        {Id::A650eSlope32, 993, 1, "ID_TEXTCTRL83", Encoding::IntegerDiv10, false},
    };
    for (const Row& r : rows) {
        const MemoryItem& it = memoryItem(r.id);
        SCOPED_TRACE(r.control);
        EXPECT_EQ(it.address, r.address);
        EXPECT_EQ(it.length, r.length);
        EXPECT_STREQ(it.control, r.control);
        EXPECT_EQ(it.encoding, r.encoding);
        EXPECT_EQ(it.readBack, r.readBack);
    }
}

// ---------------------------------------------------------------------------------------------
// Address helpers

TEST(MemoryLayoutAddresses, NamedAddresses) {
    struct Case {
        const char* what;
        unsigned actual;
        unsigned expected;
    };
    const Case cases[] = {
        {"economy point 0", shiftMapPointAddress(kEconomyMapIndex, 0), 0},
        {"economy line 13 last point", shiftMapPointAddress(0, shiftMapPointNumber(13, 5)), 166},
        {"economy line 14 first point", shiftMapPointAddress(0, shiftMapPointNumber(14, 0)), 168},
        {"economy line 15 first point", shiftMapPointAddress(0, shiftMapPointNumber(15, 0)), 176},
        {"economy last point", shiftMapPointAddress(0, 91), 182},
        {"sport point 0", shiftMapPointAddress(kSportMapIndex, 0), 184},
        {"sport line 14 first point", shiftMapPointAddress(1, shiftMapPointNumber(14, 0)), 352},
        {"sport last point", shiftMapPointAddress(1, 91), 366},
        {"rpm line 0 point 0", rpmPointAddress(0, 0), 485},
        {"rpm line 1 point 0", rpmPointAddress(1, 0), 503},
        {"rpm line 1 point 5", rpmPointAddress(1, 5), 518},
        {"ch6 tps 0", pwmTpsPointAddress(6, 0), 429},
        {"ch6 tps 1", pwmTpsPointAddress(6, 1), 431},
        {"ch6 tps 2", pwmTpsPointAddress(6, 2), 630},
        {"ch6 tps 3", pwmTpsPointAddress(6, 3), 632},
        {"ch7 tps 0", pwmTpsPointAddress(7, 0), 443},
        {"ch8 tps 2", pwmTpsPointAddress(8, 2), 638},
        {"ch9 tps 3", pwmTpsPointAddress(9, 3), 644},
        {"ch6 tps block", pwmTpsBlockAddress(6), 429},
        {"ch7 tps block", pwmTpsBlockAddress(7), 443},
        {"ch8 tps block", pwmTpsBlockAddress(8), 457},
        {"ch9 tps block", pwmTpsBlockAddress(9), 471},
        {"ch6 duty 0", pwmDutyPointAddress(6, 0), 433},
        {"ch7 duty 0", pwmDutyPointAddress(7, 0), 447},
        {"ch9 duty 4", pwmDutyPointAddress(9, 4), 483},
        {"spare 0", spareCurvePointAddress(0), 419},
        {"spare 4", spareCurvePointAddress(4), 427},
        {"oil calibration 0", oilCalibrationPointAddress(0), 958},
        {"oil calibration 4", oilCalibrationPointAddress(4), 966},
        {"park mask", solenoidMaskAddress(0), 401},
        {"ebMask4", solenoidMaskAddress(17), 418},
        {"channel9MaskA", channel9MaskAddress(0), 626},
        {"channel9MaskC", channel9MaskAddress(2), 628},
        {"1st gear ratio", gearRatioAddress(1), 385},
        {"8th gear ratio", gearRatioAddress(8), 399},
        {"error #01", errorFlagAddress(1), 994},
        {"error #05", errorFlagAddress(5), 998},
        {"selector 1 step 7", selectorCalibrationAddress(1, 7), 607},
        {"selector 2 step 0", selectorCalibrationAddress(2, 0), 608},
        {"selector 3", selectorCalibrationAddress(3, 0), 1011},
        {"selector 4 step 3", selectorCalibrationAddress(4, 3), 617},
        {"road speed units", roadSpeedDigitAddress(0), 852},
        {"road speed hundredths", roadSpeedDigitAddress(2), 854},
    };
    // The helpers have already run while the array was being built, so an exception from one of
    // them ends the test before any comparison is made.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// The twenty points form four groups of five, two bytes per point. Points 0 to 4 start at 968, 5
// to 9 at 800 and 10 to 14 at 810; point 6 is thus 800 + 2 * 1 = 802. Points 15 to 19 are valid
// arguments without an address and give an empty optional, whereas numbers outside 0 to 19 throw.
TEST(MemoryLayoutAddresses, OilCompensationPointsSkipTheReferenceCurve) {
    struct Case {
        int point;
        std::optional<unsigned> expected;
    };
    const Case cases[] = {{0, 968u},  {4, 976u},  {5, 800u},          {6, 802u},         {9, 808u},
                          {10, 810u}, {14, 818u}, {15, std::nullopt}, {19, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(oilCompensationPointAddress(c.point), c.expected) << "point " << c.point;
    }
}

TEST(MemoryLayoutAddresses, PwmFittedValues) {
    struct Case {
        int channel;
        PwmFitAddresses expected;
    };
    // Expected values fill the struct by position. The line A blocks do not follow channel order:
    // channel 7 starts at 700, 6 at 715, 9 at 730 and 8 at 745. The M signs are irregular too, at
    // 920 and then 925 to 927, because the four bytes of channel 6's line B sit between them at
    // 921 to 924.
    const Case cases[] = {
        {6, {800, 715, 920, 921, 718, 721, 724, 727}},
        {7, {801, 700, 925, 928, 703, 706, 709, 712}},
        {8, {802, 745, 926, 932, 748, 751, 754, 757}},
        {9, {803, 730, 927, 936, 733, 736, 739, 742}},
    };
    for (const Case& c : cases) {
        const PwmFitAddresses a = pwmFitAddresses(c.channel);
        SCOPED_TRACE("channel " + std::to_string(c.channel));
        EXPECT_EQ(a.lineASignC, c.expected.lineASignC);
        EXPECT_EQ(a.lineA, c.expected.lineA);
        EXPECT_EQ(a.lineASignM, c.expected.lineASignM);
        EXPECT_EQ(a.lineB, c.expected.lineB);
        EXPECT_EQ(a.cubicN, c.expected.cubicN);
        EXPECT_EQ(a.cubicP, c.expected.cubicP);
        EXPECT_EQ(a.cubicR, c.expected.cubicR);
        EXPECT_EQ(a.cubicU, c.expected.cubicU);
    }
}

// Each helper must reach every byte of its items exactly once and nothing else.
TEST(MemoryLayoutAddresses, HelpersCoverTheirItemsExactly) {
    struct Case {
        const char* what;
        // Returns a vector so that repeated addresses survive until they are counted; a set would
        // hide them.
        std::function<std::vector<unsigned>()> addresses;
        std::set<unsigned> expected;
    };
    const Case cases[] = {
        {"shift maps",
         [] {
             std::vector<unsigned> v;
             for (int map = 0; map < 2; ++map) {
                 for (int line = 0; line < kShiftMapLineCount; ++line) {
                     for (int p = 0; p < shiftMapLinePoints(line); ++p) {
                         const unsigned a = shiftMapPointAddress(map, shiftMapPointNumber(line, p));
                         // Helpers return the first byte of a point, so the second is added by
                         // hand. Two maps of 92 two-byte points give the 368 addresses from 0 to
                         // 367.
                         v.insert(v.end(), {a, a + 1});
                     }
                 }
             }
             return v;
         },
         addressesOf({Id::EconomyMap, Id::SportMap})},
        {"rpm map",
         [] {
             std::vector<unsigned> v;
             for (int line = 0; line < kRpmMapLineCount; ++line) {
                 for (int p = 0; p < kRpmMapLinePoints; ++p) {
                     const unsigned a = rpmPointAddress(line, p);
                     // An rpm point takes three bytes, not two.
                     v.insert(v.end(), {a, a + 1, a + 2});
                 }
             }
             return v;
         },
         addressesOf({Id::RpmMap})},
        {"pwm points",
         [] {
             std::vector<unsigned> v;
             for (int ch = 6; ch <= 9; ++ch) {
                 // Points 0 and 1 land in the channel's TpsLow item and points 2 and 3 in its
                 // TpsHigh item, which is why both kinds are expected below.
                 for (int p = 0; p < 4; ++p) {
                     const unsigned a = pwmTpsPointAddress(ch, p);
                     v.insert(v.end(), {a, a + 1});
                 }
                 for (int p = 0; p < 5; ++p) {
                     const unsigned a = pwmDutyPointAddress(ch, p);
                     v.insert(v.end(), {a, a + 1});
                 }
             }
             return v;
         },
         addressesOf({Id::Ch6TpsLow, Id::Ch6Duty, Id::Ch7TpsLow, Id::Ch7Duty, Id::Ch8TpsLow,
                      Id::Ch8Duty, Id::Ch9TpsLow, Id::Ch9Duty, Id::Ch6TpsHigh, Id::Ch7TpsHigh,
                      Id::Ch8TpsHigh, Id::Ch9TpsHigh})},
        {"pwm fitted values",
         [] {
             std::vector<unsigned> v;
             for (int ch = 6; ch <= 9; ++ch) {
                 const PwmFitAddresses a = pwmFitAddresses(ch);
                 v.insert(v.end(), {a.lineASignC, a.lineASignM});
                 // Line A and the four cubic values are three bytes each, 15 in a row per channel;
                 // line B takes four bytes and each sign one. That makes 21 bytes per channel and
                 // 84 in total.
                 for (unsigned k = 0; k < 3; ++k) {
                     v.insert(v.end(), {a.lineA + k, a.cubicN + k, a.cubicP + k, a.cubicR + k,
                                        a.cubicU + k});
                 }
                 for (unsigned k = 0; k < 4; ++k) v.push_back(a.lineB + k);
             }
             return v;
         },
         addressesOf({Id::PwmFitCh6, Id::PwmFitCh7, Id::PwmFitCh8, Id::PwmFitCh9, Id::PwmLineASigns,
                      Id::PwmLineBValues})},
        {"oil compensation points",
         [] {
             std::vector<unsigned> v;
             for (int p = 0; p < 15; ++p) {
                 // Dereferencing is valid only because the loop stops at 15, the first point whose
                 // optional is empty.
                 const unsigned a = *oilCompensationPointAddress(p);
                 v.insert(v.end(), {a, a + 1});
             }
             return v;
         },
         addressesOf({Id::OilCompensationConverter, Id::OilCompensationLine,
                      Id::OilCompensationAccumulator})},
        {"gear ratios",
         [] {
             std::vector<unsigned> v;
             for (int g = 1; g <= 8; ++g)
                 v.insert(v.end(), {gearRatioAddress(g), gearRatioAddress(g) + 1});
             return v;
         },
         addressesOf({Id::GearRatio1, Id::GearRatio2, Id::GearRatio3, Id::GearRatio4,
                      Id::GearRatio5, Id::GearRatio6, Id::GearRatio7, Id::GearRatio8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned> got = c.addresses();
        const std::set<unsigned> unique(got.begin(), got.end());
        // Fewer unique addresses than produced ones means two points overlap. The comparison after
        // it catches both a missed byte and one outside the items.
        EXPECT_EQ(unique.size(), got.size()) << "an address is produced twice";
        EXPECT_EQ(unique, c.expected);
    }
}

TEST(MemoryLayoutAddresses, ArgumentsOutsideTheirRangeThrow) {
    // Most arguments lie one step beyond a valid range, and the calls are wrapped in lambdas so
    // that they run inside EXPECT_THROW. The step limit depends on the selector: step 3 is
    // rejected for selector 2 but valid for selector 4, and selector 3 already rejects step 1.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"map 2", [] { shiftMapPointAddress(2, 0); }},
        {"point 92", [] { shiftMapPointAddress(0, 92); }},
        {"line 14 point 4", [] { shiftMapPointNumber(14, 4); }},
        {"line 16", [] { shiftMapLinePoints(16); }},
        {"rpm line 2", [] { rpmPointAddress(2, 0); }},
        {"channel 5", [] { pwmTpsPointAddress(5, 0); }},
        {"channel 10", [] { pwmFitAddresses(10); }},
        {"tps point 4", [] { pwmTpsPointAddress(6, 4); }},
        {"duty point 5", [] { pwmDutyPointAddress(6, 5); }},
        {"oil compensation -1", [] { oilCompensationPointAddress(-1); }},
        {"oil compensation 20", [] { oilCompensationPointAddress(20); }},
        {"gear 0", [] { gearRatioAddress(0); }},
        {"gear 9", [] { gearRatioAddress(9); }},
        {"error #06", [] { errorFlagAddress(6); }},
        {"selector 2 step 3", [] { selectorCalibrationAddress(2, 3); }},
        {"selector 3 step 1", [] { selectorCalibrationAddress(3, 1); }},
        {"mask row 18", [] { solenoidMaskAddress(18); }},
        {"item Count", [] { memoryItem(Id::Count); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.second(), std::out_of_range) << c.first;
}

}  // namespace
