// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "Solenoids" page as its layout builds them.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/statline.h>

#include "control_table.h"
#include "pages/readout_field.h"

namespace {

// Cell (row r, channel CHn) is ID_CHECKBOX<kCellBase[n-1] + r>.
constexpr int kCellBase[9] = {2, 20, 38, 56, 74, 92, 110, 128, 150};
// The columns are 56, 64 or 72 px apart, so their positions are listed. Four of the separators in
// the test stand 16 px left of a column, for example the one at x 192 ahead of CH3 at 208.
constexpr int kCellX[9] = {96, 152, 208, 280, 344, 408, 472, 536, 592};

// One line of the table. Its y serves both the label and the nine check boxes beside it.
struct TableRow {
    const char* label;
    const char* name;
    int y;
};

// The index is the r in the check box numbers, so the order must not change without renumbering
// the cells. Lines are 24 px apart, from y 40 to 40 + 17 * 24 = 448.
const TableRow kRows[18] = {
    {"Park", "ID_STATICTEXT61", 40},         {"Reverse", "ID_STATICTEXT63", 64},
    {"Neutral", "ID_STATICTEXT64", 88},      {"D 1st Gear", "ID_STATICTEXT65", 112},
    {"D 2nd Gear", "ID_STATICTEXT66", 136},  {"D 3rd Gear", "ID_STATICTEXT67", 160},
    {"D 4th Gear", "ID_STATICTEXT68", 184},  {"D 5th Gear", "ID_STATICTEXT69", 208},
    {"D 6th Gear", "ID_STATICTEXT70", 232},  {"D 7th Gear", "ID_STATICTEXT71", 256},
    {"D 8th Gear", "ID_STATICTEXT72", 280},  {"TC Lockup", "ID_STATICTEXT73", 304},
    {"Acc Press", "ID_STATICTEXT74", 328},   {"Line Press", "ID_STATICTEXT75", 352},
    {"EB 1st Gear", "ID_STATICTEXT76", 376}, {"EB 2nd Gear", "ID_STATICTEXT77", 400},
    {"EB 3rd Gear", "ID_STATICTEXT78", 424}, {"EB 4th Gear", "ID_STATICTEXT79", 448},
};

// The title has its own x, 6 or 7 px left of the boxes in its column: CH1 is at 90 with its boxes
// at 96.
struct ColumnTitle {
    const char* name;
    const char* label;
    int x;
};

// The asterisk refers to the "*  PWM Pin" label that the test adds next to the titles. The four
// titles that carry it are also the ones expected in red.
const ColumnTitle kTitles[9] = {
    {"ID_STATICTEXT62", "CH1", 90},    {"ID_STATICTEXT80", "CH2", 145},
    {"ID_STATICTEXT81", "CH3", 202},   {"ID_STATICTEXT82", "CH4", 274},
    {"ID_STATICTEXT83", "CH5", 338},   {"ID_STATICTEXT84", "CH6*", 402},
    {"ID_STATICTEXT85", "CH7*", 466},  {"ID_STATICTEXT86", "CH8*", 530},
    {"ID_STATICTEXT191", "CH9*", 586},
};

// Gathers titles, row labels, separators, the grid of check boxes and the read-outs into one list
// for expectControls(). The names of the check boxes are also kept in cells, so that their start
// state can be checked afterwards.
TEST(ControlsSolenoids, SolenoidsPage) {
    restartFrame();
    const std::string page = "ID_PANEL17";
    const auto text = wxCLASSINFO(wxStaticText);
    const auto readout = wxCLASSINFO(ReadoutField);
    const auto line = wxCLASSINFO(wxStaticLine);

    std::vector<ControlRow> rows;
    for (const ColumnTitle& t : kTitles) {
        rows.push_back({t.name, page, text, t.label, t.x, 5, -1, -1, FontKind::Column});
    }
    rows.push_back({"ID_STATICTEXT178", page, text, "*  PWM Pin", 656, 5});
    // Row labels start at x 8 and the first separator stands at x 91 (not 16 and 80), so the
    // widest label ("EB 2nd Gear") clears the line and the CH1 boxes.
    for (const TableRow& r : kRows) rows.push_back({r.name, page, text, r.label, 8, r.y});
    // The lines run from y 24 to 24 + 448 = 472 and so pass the last table row, which starts at y
    // 448.
    const std::pair<const char*, int> separators[] = {{"ID_STATICLINE1", 91},
                                                      {"ID_STATICLINE2", 192},
                                                      {"ID_STATICLINE3", 328},
                                                      {"ID_STATICLINE4", 456},
                                                      {"ID_STATICLINE10", 576}};
    for (const auto& [name, x] : separators) rows.push_back({name, page, line, "", x, 24, -1, 448});
    std::vector<std::string> cells;
    // Walks down one channel after the other. For CH3 (n = 2) and "D 3rd Gear" (r = 5) the name is
    // ID_CHECKBOX43, from 38 + 5, at (208, 160). The numbers run on without a gap up to 145 for
    // CH8; CH9 starts again at 150, since 146 to 149 are the "Make Digital" boxes of the PWM page.
    for (int n = 0; n < 9; ++n) {
        for (int r = 0; r < 18; ++r) {
            cells.push_back("ID_CHECKBOX" + std::to_string(kCellBase[n] + r));
            rows.push_back(
                {cells.back(), page, wxCLASSINFO(wxCheckBox), "", kCellX[n], kRows[r].y});
        }
    }
    rows.insert(rows.end(),
                {
                    {"ID_STATICTEXT94", page, text, "SPEED", 648, 112, -1, -1, FontKind::Live},
                    {"ID_TEXTCTRL24", page, readout, "", 736, 112, 102, 29, FontKind::Live},
                    {"ID_STATICTEXT95", page, text, "GEAR", 648, 160, -1, -1, FontKind::Live},
                    {"ID_TEXTCTRL25", page, readout, "", 736, 160, 40, 29, FontKind::Live},
                    {"ID_STATICTEXT96", page, text, "TPS", 648, 208, -1, -1, FontKind::Live},
                    {"ID_TEXTCTRL26", page, readout, "", 736, 208, 56, 29, FontKind::Live},
                    {"ID_BUTTON8", page, wxCLASSINFO(wxButton), "Transfer", 400, 536, 104, 23,
                     FontKind::Button},
                    {"ID_GAUGE7", page, wxCLASSINFO(wxGauge), "", 16, 576, 896, 28},
                });
    expectControls(rows);

    // Nine channels times 18 rows. The count catches a loop bound that no longer covers the whole
    // table.
    EXPECT_EQ(cells.size(), 162u);
    // Nothing may be ticked on a fresh page. A missing box ends the test at once, because the
    // value could not be read from it.
    for (const std::string& name : cells) {
        auto* cell = dynamic_cast<wxCheckBox*>(findNamed(name.c_str()));
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_FALSE(cell->GetValue()) << name;
    }
    // The rows fix only class and place, so the direction of each line is checked here.
    for (const char* name : {"ID_STATICLINE1", "ID_STATICLINE2", "ID_STATICLINE3", "ID_STATICLINE4",
                             "ID_STATICLINE10"}) {
        auto* separator = dynamic_cast<wxStaticLine*>(findNamed(name));
        ASSERT_NE(separator, nullptr) << name;
        EXPECT_TRUE(separator->IsVertical()) << name;
    }
    // The PWM pins are flagged in red.
    for (const char* name : {"ID_STATICTEXT84", "ID_STATICTEXT85", "ID_STATICTEXT86",
                             "ID_STATICTEXT191", "ID_STATICTEXT178"}) {
        EXPECT_EQ(findNamed(name)->GetForegroundColour(), *wxRED) << name;
    }
    // CH1 and CH5 stand for the titles without an asterisk. Without this counter-check the test
    // would also pass if every title were red.
    for (const char* name : {"ID_STATICTEXT62", "ID_STATICTEXT83"}) {
        EXPECT_NE(findNamed(name)->GetForegroundColour(), *wxRED) << name;
    }
    expectGaugeAtRest("ID_GAUGE7");
    expectNoOverlap("ID_PANEL17");
}

}  // namespace
