// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/field_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "files/map_file.h"
#include "link/memory_items.h"
#include "link/memory_layout.h"

namespace {

using F = FieldFormat;

// The control kind a format needs on its page.
const char* controlClass(FieldFormat format) {
    // The other formats give "", which equals none of the three classes the layout test looks for,
    // so a row of such a format standing in a layout control fails there.
    switch (format) {
        case F::WholeNumber:
        case F::Decimal:
            return "wxTextCtrl";
        case F::Choice:
            return "wxChoice";
        case F::TickBox:
            return "wxCheckBox";
        default:
            return "";
    }
}

TEST(FieldTable, KeysControlsAndLabelsNameOneSettingEach) {
    std::set<std::string> keys, controls;
    std::map<FieldPage, std::set<std::string>> labels;
    for (const FieldRow& r : fieldTable()) {
        SCOPED_TRACE(r.key);
        EXPECT_TRUE(keys.insert(r.key).second) << "key used twice";
        EXPECT_TRUE(labels[r.page].insert(r.label).second) << "label used twice on its page";
        if (r.inControl()) {
            EXPECT_TRUE(controls.insert(r.control).second) << "control used twice";
        }
        // The lookup must return the table's own row, not an equal copy, because the tests below
        // compare rows by address.
        EXPECT_EQ(fieldByKey(r.key), &r);
        // The accessor of its format, and a control exactly where the settings carry it.
        const bool inSettings = r.text || r.index || r.tick;
        // A row reaches the control settings through text, index or tick, and the lines below tie
        // each accessor to its formats. A new format has to be added to these conditions, or its
        // rows fail.
        EXPECT_EQ(inSettings, r.inControl());
        EXPECT_EQ(r.text != nullptr, r.format == F::WholeNumber || r.format == F::Decimal);
        EXPECT_EQ(r.index != nullptr && r.choiceItems != nullptr, r.format == F::Choice);
        EXPECT_EQ(r.tick != nullptr, r.format == F::TickBox);
        EXPECT_EQ(r.modelInt != nullptr, r.format == F::GearButtons || r.format == F::Bits);
        EXPECT_EQ(r.lines != nullptr, r.format == F::Lines);
        EXPECT_EQ(r.points != nullptr, r.format == F::Points);
        // Formats without a range must have a high that is not above their low, so a range counts
        // as present only when high exceeds low.
        const bool ranged =
            r.format == F::WholeNumber || r.format == F::Decimal || r.format == F::GearButtons;
        EXPECT_EQ(ranged, r.range.high > r.range.low);
    }
}

// The file places follow each other from 0 to 621, each as long as its setting's shape.
TEST(FieldTable, FilePlacesTileTheMapFile) {
    // Only the sizes of the default model's lists matter here; they say how many points each row's
    // file place must hold.
    const TuningModel shapes = defaultTuningModel();
    unsigned end = 0;
    for (const FieldRow* r : fieldsInFileOrder()) {
        SCOPED_TRACE(r->key);
        // Each row has to start exactly where the previous one ended. A row at 10 with length 4
        // obliges the next to start at 14; 13 would overlap and 15 would leave a gap.
        EXPECT_EQ(r->file.offset, end) << "gap or overlap before it";
        end = r->file.offset + r->file.length;
        EXPECT_EQ(r->file.length % encodingWidth(r->file.encoding), 0u);
        unsigned expected = 0;
        switch (r->format) {
            case F::Lines:
                // The points of all lines are added up first and then multiplied by the encoding's
                // width, so a width here covers one whole point.
                for (const PointList& line : shapes.*r->lines) expected += line.size();
                expected *= encodingWidth(r->file.encoding);
                break;
            case F::Points:
                // A plain point list takes two bytes a point.
                expected = 2 * static_cast<unsigned>((shapes.*r->points).size());
                break;
            case F::Bits:
                // Bit masks are one byte each: one per solenoid row on the Solenoids page, a
                // single one elsewhere.
                expected = r->page == FieldPage::Solenoids ? solenoidRowCount : 1;
                break;
            default:
                expected = encodingWidth(r->file.encoding);
                break;
        }
        EXPECT_EQ(r->file.length, expected);
    }
    EXPECT_EQ(end, kMapFileSize);
    EXPECT_EQ(mapFileLayout().size(), fieldsInFileOrder().size());
}

// Every memory item that holds a setting has the row that lists it, and the row lists only
// items whose rule reads and writes a setting.
TEST(FieldTable, EveryMemoryItemThatHoldsASettingPointsAtItsRow) {
    const std::set<FieldRule> noSetting = {FieldRule::Constant, FieldRule::ErrorFlags,
                                           FieldRule::FirmwareVersion};
    for (const ItemField& f : itemFields()) {
        const MemoryItem& it = memoryItem(f.item);
        SCOPED_TRACE(it.name);
        // Holds in both directions: an item without a row must have one of the three rules above,
        // and an item with one of those rules must not have a row.
        EXPECT_EQ(f.field == nullptr, noSetting.count(f.rule) == 1);
        EXPECT_EQ(fieldHoldingItem(f.item), f.field);
        if (!f.field) continue;
        EXPECT_STREQ(it.control, f.field->inControl() ? f.field->control : "");
    }
    // Now the other way round, from the rows to their items, so that neither side can list a link
    // the other lacks.
    for (const FieldRow& r : fieldTable()) {
        SCOPED_TRACE(r.key);
        EXPECT_FALSE(r.memory.empty()) << "every setting reaches the controller";
        unsigned points = 0;
        for (MemoryItemId id : r.memory) {
            // Ends the test on a missing item, since the next line dereferences the result.
            ASSERT_NE(itemField(id), nullptr) << memoryItem(id).name;
            EXPECT_EQ(itemField(id)->field, &r);
            points += memoryItem(id).length / 2;
        }
        // A split point list is stored from its first point on, without gaps or overlaps.
        if (r.format == F::Points) {
            // The items may hold fewer points than the model's list, but not more.
            EXPECT_LE(points, (defaultTuningModel().*r.points).size());
            // The last item must end at the total. With items of 5 and 3 points, the last has to
            // start at point 5, as 5 + 3 = 8.
            EXPECT_EQ(itemField(r.memory.back())->firstPoint +
                          static_cast<int>(memoryItem(r.memory.back()).length / 2),
                      static_cast<int>(points));
        }
    }
}

// Every text field, choice and check box the setting pages' layouts name is a setting of the
// table or one of the few controls that hold none, and every setting's control stands on its
// page as the kind of control its format needs.
TEST(FieldTable, ThePageLayoutsHoldEverySettingInItsControl) {
#ifndef TCU_SOURCE_DIR
    GTEST_SKIP() << "the page layouts are not at hand";
#else
    const std::map<FieldPage, const char*> layouts = {
        {FieldPage::MainSetup, "00_main_setup.xrc"},
        {FieldPage::A650e, "06_a650e.xrc"},
        {FieldPage::InputSetup, "07_input_setup.xrc"},
    };
    const std::set<std::string> holdNoSetting = {
        "ID_TEXTCTRL4",                                      // port
        "ID_TEXTCTRL86",                                     // firmware version
        "ID_TEXTCTRL21",  "ID_TEXTCTRL22", "ID_TEXTCTRL23",  // live read-outs
        "ID_CHECKBOX172",                                    // user tips
    };
    // The pattern expects class directly before name, one space apart. The re delimiter is needed
    // because the pattern itself contains a parenthesis followed by a quote, which would end a
    // plain raw string.
    const std::regex object(
        R"re(<object class="(wxTextCtrl|wxChoice|wxCheckBox)" name="([^"]+)")re");
    std::set<const FieldRow*> found;
    for (const auto& [page, file] : layouts) {
        std::ifstream in(std::string(TCU_SOURCE_DIR) + "/resources/pages/" + file);
        // An unreadable file would yield no matches and blame every row of its page, so the test
        // ends here with the file's name.
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        const std::string xrc = text.str();
        // A default-constructed iterator marks the end. The matches point into xrc, which
        // therefore has to be a named string that outlives the loop.
        for (std::sregex_iterator m(xrc.begin(), xrc.end(), object), none; m != none; ++m) {
            const std::string cls = (*m)[1], name = (*m)[2];
            SCOPED_TRACE(std::string(file) + " " + name);
            const FieldRow* row = fieldByControl(name);
            if (!row) {
                EXPECT_EQ(holdNoSetting.count(name), 1u) << "a control without a row";
                continue;
            }
            EXPECT_EQ(row->page, page);
            EXPECT_EQ(cls, controlClass(row->format));
            found.insert(row);
        }
    }
    // The loop above goes from layouts to rows; this one catches rows whose control no layout
    // contains.
    for (const FieldRow& r : fieldTable()) {
        if (r.inControl()) {
            EXPECT_EQ(found.count(&r), 1u) << r.control << " is on no layout";
        }
    }
#endif
}

TEST(FieldTable, LookupsNameSettingsByLabelAndPage) {
    struct Case {
        const FieldRow* row;
        const char* display;
        const char* range;  // "" for settings without a range
    };
    // The upper ends 65279 and 652.79 are the largest base-255 pair, 255 * 255 + 254, as a whole
    // number and as hundredths. The last two rows show a label alone, without a page.
    const Case cases[] = {
        {fieldByControl("ID_CHOICE6"), "Torque Converter Teeth on Main Setup", ""},
        {&gearRatioField(1), "Gear ratio 1st on Main Setup", "0 to 652.79"},
        {fieldByControl("ID_TEXTCTRL6"), "Max RPM after gear down on Main Setup", "0 to 65279"},
        {fieldByControl("ID_TEXTCTRL66"), "2->1 Ratio on A650E", "2.55 to 5.10"},
        {fieldByControl("ID_TEXTCTRL82"), "Slope 1-2 on A650E", "0 to 2559"},
        {fieldByControl("ID_CHOICE7"), "Overdrive on Input Setup", ""},
        {fieldByKey("gearCount"), "Number of gears on Main Setup", "3 to 8"},
        {fieldByKey("spareCurve"), "Spare curve", ""},
        {fieldByKey("economyMap"), "Economy Map", ""},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.row, nullptr) << c.display;
        EXPECT_EQ(fieldDisplayName(*c.row), c.display);
        // Tests the first character, so rows with an empty range text skip the comparison.
        if (*c.range) {
            EXPECT_EQ(fieldRangeText(*c.row), c.range) << c.display;
        }
    }
    // Only the label is quoted, not the page. Gears count from 1, so 8 is the eighth ratio.
    EXPECT_EQ(fieldQuotedName(gearRatioField(8)), "\"Gear ratio 8th\" on Main Setup");
    EXPECT_EQ(fieldByControl("ID_TEXTCTRL4"), nullptr);
    EXPECT_EQ(gearRatioControl(8), "ID_TEXTCTRL18");
    EXPECT_EQ(fieldsOnPage(FieldPage::A650e).size(), static_cast<std::size_t>(a650eFieldCount));
    // Position i must name the same control in both lists, so reordering one means reordering the
    // other.
    for (int i = 0; i < a650eFieldCount; ++i) {
        EXPECT_STREQ(fieldsOnPage(FieldPage::A650e)[i]->control, a650eFields()[i].control)
            << "the A650E rows follow the A650E field list";
    }
}

// A control's text goes into the settings and comes back the same; what a control cannot show
// changes nothing.
TEST(FieldTable, ControlTextsReadAndWriteTheSettings) {
    struct Case {
        const char* key;
        const char* text;
        bool taken;
    };
    // Text fields take what is typed, even "x", without checking for a number. A choice takes only
    // one of its items, so 206 is refused, and a tick box refuses "yes". The economy map is
    // refused because it has no control.
    const Case cases[] = {
        {"finalDriveRatio", "3.73", true}, {"finalDriveRatio", "x", true},
        {"tyreWidth", "205", true},        {"tyreWidth", "206", false},
        {"torqueLockup", "1", true},       {"torqueLockup", "yes", false},
        {"economyMap", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.text);
        const FieldRow& row = *fieldByKey(c.key);
        // Fresh settings for each case, so one accepted text cannot affect the next comparison
        // with before.
        ControlSettings settings;
        const ControlSettings before = settings;
        EXPECT_EQ(setFieldText(row, settings, c.text), c.taken);
        if (c.taken) {
            EXPECT_EQ(fieldText(row, settings), c.text);
        } else {
            EXPECT_EQ(settings, before);
        }
    }
    ControlSettings settings;
    // A choice is stored as the index of its item, and 9 is the place of 205. An index of -1
    // selects nothing and reads as empty text.
    settings.tyreWidthIndex = 9;
    EXPECT_EQ(fieldText(*fieldByKey("tyreWidth"), settings), "205");
    settings.tyreWidthIndex = -1;
    EXPECT_EQ(fieldText(*fieldByKey("tyreWidth"), settings), "");
}

}  // namespace
