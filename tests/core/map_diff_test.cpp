// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/map_diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "files/map_file.h"

namespace {

using G = MapDiffGroup;

// What a test expects of one differing item.
struct Expected {
    G group;
    // In the table, control holds an ID for settings and is empty for points and solenoid cells.
    std::string name, valueA, valueB, control;
};

// Puts group, line and control into one string, so a mismatch in any of them fails the comparison.
// The group appears as its enum number.
std::string text(const MapDiffItem& i) {
    return "{" + std::to_string(static_cast<int>(i.group)) + ", " + mapDiffLine(i) + ", [" +
           i.control + "]}";
}
// Goes through the formatter for real items, so the two sides can differ only in their data and
// not in layout.
std::string text(const Expected& e) {
    return text(MapDiffItem{e.group, e.name, e.valueA, e.valueB, e.control});
}

// One map as diffMaps takes it. Both sides start from the same defaults, so a case states only its
// change, and anything else in the report is an error.
struct Side {
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
};

struct DiffCase {
    const char* what;
    std::function<void(Side& a, Side& b)> change;
    std::vector<Expected> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case instead of
// the raw bytes of the struct.
void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.what;
}

class MapDiffTable : public testing::TestWithParam<DiffCase> {};

TEST_P(MapDiffTable, ListsWhatDiffersInItsUnits) {
    const DiffCase& c = GetParam();
    Side a, b;
    c.change(a, b);
    const std::vector<MapDiffItem> items = diffMaps(a.model, a.settings, b.model, b.settings);
    // Joining all items into one string per side checks their number and order too, and a failure
    // shows both complete lists.
    std::string actual, expected;
    for (const MapDiffItem& i : items) actual += text(i) + "\n";
    for (const Expected& e : c.expected) expected += text(e) + "\n";
    EXPECT_EQ(expected, actual) << c.what;
}

// clang-format off
const DiffCase kCases[] = {
    {"equal", [](Side&, Side&) {}, {}},
    {"one setting",
     [](Side&, Side& b) { b.settings.finalDriveRatio = "3.73"; },
     {{G::Setting, "Final Drive Ratio on Main Setup", "3.26", "3.73", "ID_TEXTCTRL10"}}},
    {"one shift point",
     [](Side& a, Side& b) {
         // Points are stored in drawing units, with y counted down from the top: 260 / 5 is 52
         // km/h and (300 - 180) / 3 is 40 %. Indexes start at 0 and names at 1, so [3] is reported
         // as point 4.
         a.model.economyMap[2][3] = {260, 180};
         b.model.economyMap[2][3] = {300, 150};
     },
     {{G::ShiftMap, "Economy Map, line 2-3, point 4", "52 km/h, 40 %", "60 km/h, 50 %", ""}}},
    {"a lock-up point and a downshift point of the sport map",
     [](Side& a, Side& b) {
         a.model.sportMap[1][0] = {100, 300};
         b.model.sportMap[1][0] = {105, 300};
         a.model.sportMap[15][3] = {700, 0};
         b.model.sportMap[15][3] = {700, 30};
     },
     {{G::ShiftMap, "Sport Map, line 2-1, point 1", "20 km/h, 0 %", "21 km/h, 0 %", ""},
      {G::ShiftMap, "Sport Map, lock-up OFF line, point 4", "140 km/h, 100 %", "140 km/h, 90 %", ""}}},
    {"one solenoid cell",
     [](Side&, Side& b) { b.model.solenoids.set(SolenoidRow::Drive2, 3, true); },
     {{G::SolenoidTable, "Solenoid table, D 2nd Gear, CH3", "not ticked", "ticked", ""}}},
    {"one oil point",
     [](Side& a, Side& b) {
         // Here 50 units of x stand for 20 degrees and 50 units of y for 10 %, with 150 as the
         // line of no correction.
         a.model.oilCompensationCurves[7] = {100, 100};
         b.model.oilCompensationCurves[7] = {150, 150};
     },
     {{G::OilCurve, "Line Pressure compensation curve, point 3", "0.0 \u00b0C, +10 %",
       "20.0 \u00b0C, +0 %", ""}}},
    {"a choice",
     [](Side&, Side& b) { b.settings.tyreWidthIndex = 7; },
     {{G::Setting, "Tire Size (mm) on Main Setup", "140", "185", "ID_CHOICE1"}}},
    {"a check box, an A650E ratio and an RPM point",
     [](Side& a, Side& b) {
         b.settings.lockupTicked = true;
         // Typed as 2.2 but reported as 2.20: the report formats the value and does not repeat the
         // text. One RPM unit below is 20 rpm, so 50 is 1000 and 75 is 1500.
         b.settings.a650eText(A650eField::Shift12Ratio) = "2.2";
         a.model.rpmMap[1][2] = {50, 180};
         b.model.rpmMap[1][2] = {75, 180};
     },
     {{G::Setting, "Enable Torque  Lockup on Main Setup", "not ticked", "ticked", "ID_CHECKBOX1"},
      {G::RpmMap, "RPM Map, downshift line, point 3", "1000 rpm, 40 %", "1500 rpm, 40 %", ""},
      {G::Setting, "1->2 Ratio on A650E", "2.19", "2.20", "ID_TEXTCTRL40"}}},
    {"PWM points in ms and percent, oil calibration in volts and degrees",
     [](Side& a, Side& b) {
         // The time also grows upwards: y 150 is 1000 ms and 120 is 1200 ms, while x has two units
         // to the percent. The oil calibration below has 50 units to the volt, so 100 is 2.00 V
         // and 150 is 3.00 V.
         a.model.ch7TpsCurve[0] = {10, 150};
         b.model.ch7TpsCurve[0] = {10, 120};
         a.model.ch9DutyCurve[4] = {100, 150};
         b.model.ch9DutyCurve[4] = {100, 0};
         a.model.oilCalibrationCurves[6] = {100, 226};
         b.model.oilCalibrationCurves[6] = {150, 226};
     },
     {{G::PwmCurve, "Channel 7 TPS curve, point 1", "TPS 5 %, 1000 ms", "TPS 5 %, 1200 ms", ""},
      {G::PwmCurve, "Channel 9 duty curve, point 5", "time 50 % of Max, duty 50 %",
       "time 50 % of Max, duty 100 %", ""},
      {G::OilCurve, "Oil calibration reference curve, point 2", "2.00 V, 0.0 \u00b0C",
       "3.00 V, 0.0 \u00b0C", ""}}},
    {"text that is not a number differs from any number",
     [](Side&, Side& b) { b.settings.gearRatios[0] = "3,35x"; },
     {{G::Setting, "Gear ratio 1st on Main Setup", "3.35", "\"3,35x\" (not a number)", "ID_TEXTCTRL11"}}},
    // What the file stores is compared, not how it was typed or dragged.
    {"the same stored values",
     [](Side& a, Side& b) {
         // Each pair differs as entered but not as stored. The speed is cut to whole km/h: 254 / 5
         // is 50.8 and gives 50, as 250 does.
         b.settings.finalDriveRatio = "3.260";
         b.settings.maxRpmAfterGearDown = "4000.9";
         a.model.economyMap[0][0].x = 250;
         b.model.economyMap[0][0].x = 254;  // both 50 km/h
     },
     {}},
    // The settings the extension block keeps after the classic bytes.
    {"what the classic layout does not hold",
     [](Side&, Side& b) {
         // The changes are made in another order than the report lists them: the converter teeth
         // come first there and the slope third. The order belongs to the diff, so expected items
         // must follow it.
         b.settings.a650eText(A650eField::Slope12) = "300";
         b.settings.converterTeethIndex = 1;
         b.settings.momentarySignal = true;
         b.model.solenoids.set(SolenoidRow::Park, 9, true);
     },
     {{G::Setting, "Torque Converter Teeth on Main Setup", "16", "11", "ID_CHOICE6"},
      {G::SolenoidTable, "Solenoid table, Park, CH9", "not ticked", "ticked", ""},
      {G::Setting, "Slope 1-2 on A650E", "250", "300", "ID_TEXTCTRL82"},
      {G::Setting, "Momentary Signal on Input Setup", "not ticked", "ticked", "ID_CHECKBOX173"}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, MapDiffTable, testing::ValuesIn(kCases));

// Every byte of the file belongs to an item that is compared: with any one byte changed, the
// diff reports a difference exactly when the map saved again differs from the original. (Some
// changes decode to the same map: an RPM point keeps whole multiples of 20 rpm.)
TEST(MapDiff, EveryStoredByteIsCompared) {
    const TuningModel start = defaultTuningModel();
    const ControlSettings settings;
    const MapFileEncoding encoded = encodeMapFile(start, settings);
    ASSERT_TRUE(encoded.ok) << encoded.message;
    const MapFileOpen original = decodeMapFile(encoded.bytes, "a.txt", start, settings);
    ASSERT_TRUE(original.ok) << original.error;
    // The unchanged file must compare equal first; otherwise a difference found in the loop could
    // not be put down to the changed byte.
    EXPECT_TRUE(diffMaps(original.map.model, original.map.settings, start, settings).empty());

    for (std::size_t at = 0; at < encoded.bytes.size(); ++at) {
        bool changedTheMap = false;
        // One step is not enough for every byte: it may decode to the same map or to one that is
        // refused. A step of 20 gets past such values, and the negative steps serve bytes that
        // cannot go up.
        for (int delta : {1, -1, 20, -20}) {
            std::vector<uint8_t> bytes = encoded.bytes;
            // The cast wraps around at the ends of the byte: 250 + 20 becomes 14, and 5 - 20
            // becomes 241.
            bytes[at] = static_cast<uint8_t>(bytes[at] + delta);
            const MapFileOpen changed = decodeMapFile(bytes, "b.txt", start, settings);
            // Values no saved map holds, and choices the file cannot select, are not maps.
            if (!changed.ok || !changed.map.problems.empty()) continue;
            const MapFileEncoding saved = encodeMapFile(changed.map.model, changed.map.settings);
            ASSERT_TRUE(saved.ok) << saved.message;
            // Compares the map saved again, not the altered bytes, because decoding can bring an
            // altered byte back to its old value. In that case the diff has to be empty.
            const bool differs = saved.bytes != encoded.bytes;
            const auto items = diffMaps(original.map.model, original.map.settings,
                                        changed.map.model, changed.map.settings);
            // Works in both directions: a changed map with no item fails, and so does an item
            // reported for an unchanged map.
            EXPECT_EQ(differs, !items.empty())
                << "byte " << at << " changed by " << delta << ", "
                << (items.empty() ? "nothing reported" : mapDiffLine(items.front()));
            changedTheMap = differs;
            if (changedTheMap) break;
        }
        // Reached with false when every step was skipped or gave the same map, so a byte that
        // decoding ignores fails here.
        EXPECT_TRUE(changedTheMap) << "no change of byte " << at << " gives another map";
    }
}

TEST(MapDiff, Summary) {
    const std::vector<MapDiffItem> items = {
        {G::Setting, "a", "1", "2", "ID_TEXTCTRL6"},
        {G::ShiftMap, "b", "1", "2", ""},
        {G::ShiftMap, "c", "1", "2", ""},
        {G::SolenoidTable, "d", "ticked", "not ticked", ""},
    };
    // Covers the empty list, the singular wording for one item, and the plural with a count for
    // each group that occurs.
    const struct {
        std::vector<MapDiffItem> items;
        const char* expected;
    } cases[] = {
        {{}, "The two maps are equal."},
        {{items[1]}, "1 item differs: 1 shift map point."},
        {items, "4 items differ: 1 setting, 2 shift map points, 1 solenoid table cell."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, mapDiffSummary(c.items));
    // The line carries neither group nor control, which is why the text helper above adds both.
    EXPECT_EQ("a: 1 -> 2", mapDiffLine(items[0]));
}

}  // namespace
