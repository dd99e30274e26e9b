// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "Economy Map" and "Sport Map" pages as their layouts build them.

#include <gtest/gtest.h>

#include "control_table.h"
#include "pages/readout_field.h"

namespace {

// The two pages are one layout with their own control names.
struct ShiftPage {
    // Parent of every row that shiftPageRows() builds, so all positions there share one coordinate
    // system.
    const char* page;
    const char* tag;  // infix of the names of the scale labels and captions
    const char* graph;
    const char* graphTip;
    // From left to right, for the texts "0", "75" and "150".
    const char* speedLabels[3];
    const char* speedCaption;
    const char* scrollLeft;
    const char* scrollRight;
    const char* infoCaption;
    const char* helpBox;
    const char* dragReadouts[3];  // TPS, SPEED, RPM
    const char* liveFields[9];    // in the order of kLiveCaptions
    const char* readStop;
    const char* transfer;
    const char* gauge;
};

// The numbers in the field names follow no pattern, so only the position in each list ties a name
// to its role. The second live field, ID_TEXTCTRL5, belongs to the second live column, GEAR.
const ShiftPage kEconomy = {
    "ID_PANEL1",
    "ECO",
    "ID_PANEL2",
    "This is main method of controlling gear shifts in economy mode. Drag the dots in this graph "
    "of TPS vs. SPEED to setup the map. Pay attention to the help box on the right.",
    {"ID_STATICTEXT4", "ID_STATICTEXT87", "ID_STATICTEXT9"},
    "ID_STATICTEXT2",
    "ID_BUTTON29",
    "ID_BUTTON30",
    "ID_STATICTEXT1",
    "ID_TEXTCTRL49",
    {"ID_TEXTCTRL1", "ID_TEXTCTRL2", "ID_TEXTCTRL33"},
    {"ID_TEXTCTRL19", "ID_TEXTCTRL5", "ID_TEXTCTRL20", "ID_TEXTCTRL28", "ID_TEXTCTRL29",
     "ID_TEXTCTRL3", "ID_TEXTCTRL35", "ID_TEXTCTRL27", "ID_TEXTCTRL72"},
    "ID_BUTTON5",
    "ID_BUTTON2",
    "ID_GAUGE3",
};

// Has to keep the member order of ShiftPage, as above. The tag turns the shared name parts into
// this page's own names, such as "ID_STATICTEXT_SPORT_TPS_100".
const ShiftPage kSport = {
    "ID_PANEL5",
    "SPORT",
    "ID_PANEL8",
    "This is main method of controlling gear shifts in sport mode. Drag the dots in this graph "
    "of TPS vs. SPEED to setup the map. Pay attention to the help box on the right.",
    {"ID_STATICTEXT148", "ID_STATICTEXT88", "ID_STATICTEXT153"},
    "ID_STATICTEXT194",
    "ID_BUTTON31",
    "ID_BUTTON32",
    "ID_STATICTEXT195",
    "ID_TEXTCTRL50",
    {"ID_TEXTCTRL52", "ID_TEXTCTRL53", "ID_TEXTCTRL32"},
    {"ID_TEXTCTRL62", "ID_TEXTCTRL54", "ID_TEXTCTRL56", "ID_TEXTCTRL58", "ID_TEXTCTRL59",
     "ID_TEXTCTRL30", "ID_TEXTCTRL60", "ID_TEXTCTRL57", "ID_TEXTCTRL84"},
    "ID_BUTTON19",
    "ID_BUTTON11",
    "ID_GAUGE4",
};

// Live read-outs: one row under the graph, each caption centred above its field.
struct LiveColumn {
    // Used in the control name in place of the caption, which may contain a line break: the column
    // captioned "GEAR\nLEVER" has the key "LEVER".
    const char* key;
    const char* caption;
    int fieldWidth;
};
// The index fixes the column's place on the page and picks the matching entry of liveFields.
// Reordering this table means reordering that list in both page records.
const LiveColumn kLiveColumns[9] = {
    {"SPEED", "SPEED", 104}, {"GEAR", "GEAR", 48}, {"TPS", "TPS", 64},           {"S2", "S2", 48},
    {"S3", "S3", 48},        {"S4", "S4", 48},     {"LEVER", "GEAR\nLEVER", 48}, {"RPM", "RPM", 88},
    {"TC", "TC", 88},
};

// Builds the rows that both pages have in common. A control found on one page only is added by
// that page's test, as the economy test does with "Load variables".
std::vector<ControlRow> shiftPageRows(const ShiftPage& p) {
    const std::string page = p.page;
    const std::string prefix = std::string("ID_STATICTEXT_") + p.tag + "_";
    std::vector<ControlRow> rows = {
        {p.graph, page, wxCLASSINFO(wxPanel), "", 75, 20, 750, 300, FontKind::Default, p.graphTip},
        {prefix + "TPS_100", page, wxCLASSINFO(wxStaticText), "100", 48, 16},
        {prefix + "TPS_AXIS", page, wxCLASSINFO(wxStaticText), "TPS", 5, 112, -1, -1,
         FontKind::Axis},
        {p.speedLabels[0], page, wxCLASSINFO(wxStaticText), "0", 75, 330},
        {p.speedLabels[1], page, wxCLASSINFO(wxStaticText), "75", 450, 330},
        {p.speedLabels[2], page, wxCLASSINFO(wxStaticText), "150", 808, 330},
        {p.speedCaption, page, wxCLASSINFO(wxStaticText), "Speed (km/h)", 376, 360, -1, -1,
         FontKind::Axis},
        {p.scrollLeft, page, wxCLASSINFO(wxButton), "<<", 80, 352},
        {p.scrollRight, page, wxCLASSINFO(wxButton), ">>", 736, 352},
        {p.infoCaption, page, wxCLASSINFO(wxStaticText), "INFO BOX", 848, 16, -1, -1,
         FontKind::Bold},
        {p.helpBox, page, wxCLASSINFO(wxTextCtrl), "Help Tips", 832, 40, 96, 152},
        {p.readStop, page, wxCLASSINFO(wxButton), "Read/Stop", 368, 504, 136, 23, FontKind::Button},
        {p.transfer, page, wxCLASSINFO(wxButton), "Transfer", 368, 536, -1, -1, FontKind::Button},
        {p.gauge, page, wxCLASSINFO(wxGauge), "", 16, 576, 904, 28},
    };
    // "90" at y 50, then every 30 px down to "10".
    for (int percent = 90, y = 50; percent >= 10; percent -= 10, y += 30) {
        // Ends with "10" at y 50 + 8 * 30 = 290. "100" has a row of its own above because its
        // position, (48, 16), does not fit this series.
        rows.push_back({prefix + "TPS_" + std::to_string(percent), page, wxCLASSINFO(wxStaticText),
                        std::to_string(percent), 55, y});
    }
    // Captions sit one pixel above their laid-out y so that they do not touch their fields.
    const char* dragCaptions[3] = {"TPS", "SPEED", "RPM"};
    // Each caption and field pair takes 40 px. The first field covers y 216 to 236, so the next
    // caption at 239 clears it by two pixels.
    for (int i = 0; i < 3; ++i) {
        rows.push_back({prefix + "INFO_" + dragCaptions[i], page, wxCLASSINFO(wxStaticText),
                        dragCaptions[i], 848, 199 + 40 * i, -1, -1, FontKind::Bold});
        rows.push_back(
            {p.dragReadouts[i], page, wxCLASSINFO(wxTextCtrl), "", 840, 216 + 40 * i, 64, 21});
    }
    // Columns start every 100 px from x 16, and captions are 92 px wide, which leaves 8 px between
    // neighbours. The last caption ends at x 816 + 92 = 908.
    for (int i = 0; i < 9; ++i) {
        const LiveColumn& c = kLiveColumns[i];
        const int left = 16 + 100 * i;
        // A caption of two lines starts 24 px higher and is 24 px taller, so both kinds end at y
        // 432, 8 px above the fields.
        const bool twoLines = std::string(c.caption).find('\n') != std::string::npos;
        rows.push_back({prefix + "LIVE_" + c.key, page, wxCLASSINFO(wxStaticText), c.caption, left,
                        twoLines ? 384 : 408, 92, twoLines ? 48 : 24, FontKind::Live});
        // Half the difference in width centres the field under its caption. GEAR, 48 px wide, gets
        // 116 + 22 = 138. SPEED is wider than its caption at 104 px, so the offset becomes -6 and
        // the field starts at x 10.
        rows.push_back({p.liveFields[i], page, wxCLASSINFO(ReadoutField), "",
                        left + (92 - c.fieldWidth) / 2, 440, c.fieldWidth, 32, FontKind::Live});
    }
    return rows;
}

TEST(ControlsShiftMaps, EconomyMapPage) {
    restartFrame();
    std::vector<ControlRow> rows = shiftPageRows(kEconomy);
    // Added before the comparison, since this button is not part of the shared rows.
    rows.push_back({"ID_BUTTON39", "ID_PANEL1", wxCLASSINFO(wxButton), "Load variables", 584, 352});
    expectControls(rows);
    expectGraphPanel(kEconomy.graph);
    expectGaugeAtRest(kEconomy.gauge);
    // The multi-line style is not part of a row, so it is asked from the control itself.
    EXPECT_TRUE(dynamic_cast<wxTextCtrl*>(findNamed(kEconomy.helpBox))->IsMultiLine());
    expectNoOverlap(kEconomy.page);
}

TEST(ControlsShiftMaps, SportMapPage) {
    restartFrame();
    expectControls(shiftPageRows(kSport));
    // The search is limited to the sport page because the economy page holds a control of this
    // name; a search through all windows could find that one instead.
    EXPECT_EQ(wxWindow::FindWindowByName("ID_BUTTON39", findNamed(kSport.page)), nullptr)
        << "\"Load variables\" is on the economy page only";
    expectGraphPanel(kSport.graph);
    expectGaugeAtRest(kSport.gauge);
    EXPECT_TRUE(dynamic_cast<wxTextCtrl*>(findNamed(kSport.helpBox))->IsMultiLine());
    expectNoOverlap(kSport.page);
}

}  // namespace
