// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "Oil Compensation" page as its layout builds them.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "control_table.h"
#include "pages/readout_field.h"

namespace {

// Shared by the three check box rows in the test below, so a change of wording has to be matched
// in one place only.
const char kCompensationTip[] =
    "Tick to activate compensation other wise it will not be compensated.";

// One table of expected rows is built first, the irregular controls by hand and the axis labels by
// loops, and goes to expectControls() in a single call. What follows checks what the rows do not
// carry: tick states, radio grouping, borders, background colours and the distances between
// controls.
TEST(ControlsOil, OilCompensationPage) {
    restartFrame();
    const std::string page = "ID_PANEL16";
    const std::string calibration = "ID_PANEL41";
    const std::string compensation = "ID_PANEL42";
    const std::string boxes = "ID_PANEL43";
    const auto panel = wxCLASSINFO(wxPanel);
    const auto text = wxCLASSINFO(wxStaticText);
    const auto field = wxCLASSINFO(wxTextCtrl);
    const auto readout = wxCLASSINFO(ReadoutField);
    const auto button = wxCLASSINFO(wxButton);
    const auto check = wxCLASSINFO(wxCheckBox);
    const auto radio = wxCLASSINFO(wxRadioButton);
    // Positions are relative to the parent named in the second column, not to the page.
    // ID_TEXTCTRL48, for example, lies 336 px below the top of ID_PANEL41, which itself starts at
    // y 72 of the page. Moving a panel therefore leaves the rows of its children unchanged.
    std::vector<ControlRow> rows = {
        {"ID_STATICTEXT_CALIBRATION_CURVE", page, text, "Calibration Curve", 130, 32},
        {"ID_STATICTEXT_COMPENSATION_CURVE", page, text, "Compensation Curve", 600, 32},
        {calibration, page, panel, "", 0, 72, 450, 368},
        {"ID_PANEL39", calibration, panel, "", 40, 0, 400, 300, FontKind::Default,
         "Use red curve to help calibrate the green curve. Red curve does not get saved. Green "
         "curve should follow sensor datasheet for Temp vs Voltage.\n"},
        // Captions one pixel above their fields so that they do not touch them.
        {"ID_STATICTEXT_SENSOR_READING", calibration, text, "Sensor Reading", 16, 319},
        {"ID_TEXTCTRL48", calibration, readout, "", 16, 336},
        {"ID_STATICTEXT_CALCULATED_TEMP", calibration, text, "Calculated Temp", 128, 319},
        {"ID_TEXTCTRL46", calibration, readout, "", 128, 336},
        {compensation, page, panel, "", 450, 72, 438, 368},
        {"ID_PANEL40", compensation, panel, "", 30, 0, 400, 300, FontKind::Default,
         "Use this graph to setup compensation curves for Line Pressure, Torque Converter and "
         "Accumulator."},
        // Percent scale; the signed labels sit left of x 5 so that they end before the graph.
        {"ID_STATICTEXT_PERCENT_P20", compensation, text, "+20", 2, 50},
        {"ID_STATICTEXT_PERCENT_P10", compensation, text, "+10", 2, 100},
        {"ID_STATICTEXT_PERCENT_0", compensation, text, "0", 15, 150},
        {"ID_STATICTEXT_PERCENT_M10", compensation, text, "-10", 5, 200},
        {"ID_STATICTEXT_PERCENT_M20", compensation, text, "-20", 5, 250},
        {"ID_BUTTON37", page, button, "Set Curve", 104, 448, 88, 23, FontKind::Button},
        {"ID_TEXTCTRL47", page, field, "", 384, 448, 168, 24},
        {"ID_BUTTON38", page, button, "Set Curve", 648, 448, 88, 23, FontKind::Button},
        {"ID_BUTTON33", page, button, "Transfer", 384, 472, 168, 28, FontKind::Button},
        {boxes, page, panel, "", 240, 504, 426, 48},
        // Widened to the GTK check box's natural size, which holds the whole label.
        {"ID_CHECKBOX169", boxes, check, "Accumulator", 24, 16, 104, 18, FontKind::Default,
         kCompensationTip},
        {"ID_CHECKBOX170", boxes, check, "Torque Converter", 152, 16, -1, -1, FontKind::Default,
         kCompensationTip},
        {"ID_CHECKBOX171", boxes, check, "Line Pressure", 304, 16, -1, -1, FontKind::Default,
         kCompensationTip},
        // Outside the visible area; nothing reads them.
        {"ID_RADIOBUTTON7", boxes, radio, "Accumulator", 2000, 16},
        {"ID_RADIOBUTTON8", boxes, radio, "Torque Converter", 2000, 16},
        {"ID_RADIOBUTTON9", boxes, radio, "Line Pressure", 2960, 16},
        {"ID_GAUGE6", page, wxCLASSINFO(wxGauge), "", 16, 584, 896, 28},
    };
    // Temperature axes in their metric start texts. The calibration column sits at x 15 so
    // that three digits end before the graph.
    const char* calibrationAxis[] = {"ID_STATICTEXT50", "ID_STATICTEXT51", "ID_STATICTEXT52",
                                     "ID_STATICTEXT53", "ID_STATICTEXT54", "ID_STATICTEXT55",
                                     "ID_STATICTEXT56"};
    // Listed rather than computed because the spacing is uneven: two steps of 32 px, then four of
    // 40 px.
    const int calibrationY[] = {32, 64, 96, 136, 176, 216, 256};
    // The labels fall by 20 per step: i = 0 gives "100" at y 32, i = 5 gives "0" at y 216 and i =
    // 6 gives "-20" at y 256. The bound of 7 has to match the length of both arrays.
    for (int i = 0; i < 7; ++i) {
        rows.push_back({calibrationAxis[i], calibration, text, std::to_string(100 - 20 * i), 15,
                        calibrationY[i]});
    }
    // The name numbers jump from 60 to 133, 150 and 179, so they cannot be counted up. Their order
    // here is the order from left to right.
    const char* compensationAxis[] = {"ID_STATICTEXT57",  "ID_STATICTEXT58",  "ID_STATICTEXT59",
                                      "ID_STATICTEXT60",  "ID_STATICTEXT133", "ID_STATICTEXT150",
                                      "ID_STATICTEXT179", "ID_STATICTEXT180"};
    // Runs from "-40" at x 30 to "100" at x 380, with "0" at x 130 for i = 2. All of them sit at y
    // 304, 4 px below the 300 px high graph panel.
    for (int i = 0; i < 8; ++i) {
        rows.push_back({compensationAxis[i], compensation, text, std::to_string(-40 + 20 * i),
                        30 + 50 * i, 304});
    }
    // "0" starts at x 40, the left edge of ID_PANEL39, and "5" at x 290. The y of 300 is the first
    // pixel row below that panel.
    for (int volts = 0; volts <= 5; ++volts) {
        rows.push_back({"ID_STATICTEXT_VOLT_" + std::to_string(volts), calibration, text,
                        std::to_string(volts), 40 + 50 * volts, 300});
    }
    expectControls(rows);

    // Each name is streamed into the message because the expectation is shared by the whole loop
    // and would not tell which box failed.
    for (const char* name : {"ID_CHECKBOX169", "ID_CHECKBOX170", "ID_CHECKBOX171"}) {
        EXPECT_FALSE(dynamic_cast<wxCheckBox*>(findNamed(name))->GetValue()) << name;
    }
    // The off-screen buttons form one group.
    EXPECT_TRUE(findNamed("ID_RADIOBUTTON7")->HasFlag(wxRB_GROUP));
    // A radio button without wxRB_GROUP joins the group opened before it, so the flag on either of
    // these two would split the group.
    EXPECT_FALSE(findNamed("ID_RADIOBUTTON8")->HasFlag(wxRB_GROUP));
    EXPECT_FALSE(findNamed("ID_RADIOBUTTON9")->HasFlag(wxRB_GROUP));

    // The style flag holds other window styles as well, so it is masked down to the border bits
    // before the comparison.
    for (const char* name : {"ID_PANEL41", "ID_PANEL42", "ID_PANEL43"}) {
        EXPECT_EQ(findNamed(name)->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_SIMPLE) << name;
    }
    // The expected colour is asked from the system at run time because it depends on the desktop
    // theme; a fixed value would hold on some machines only.
    for (const char* name : {"ID_PANEL39", "ID_PANEL40"}) {
        EXPECT_EQ(findNamed(name)->GetBackgroundColour(),
                  wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW))
            << name;
    }
    expectGaugeAtRest("ID_GAUGE6");

    // The radio buttons lie off the page on purpose; everything else must be in view.
    expectNoOverlap("ID_PANEL41");
    // ID_PANEL43 is left out here: radio buttons 7 and 8 share the position (2000, 16), so not
    // everything in it is free of overlap. Its check boxes are compared on their own further down.
    expectNoOverlap("ID_PANEL42");
    // Only direct children of the page belong in this list. GetRect() is relative to the parent,
    // so rectangles from different parents could not be compared with each other.
    std::vector<wxRect> onPage;
    for (const char* name : {"ID_STATICTEXT_CALIBRATION_CURVE", "ID_STATICTEXT_COMPENSATION_CURVE",
                             "ID_PANEL41", "ID_PANEL42", "ID_BUTTON37", "ID_TEXTCTRL47",
                             "ID_BUTTON38", "ID_BUTTON33", "ID_PANEL43", "ID_GAUGE6"}) {
        onPage.push_back(findNamed(name)->GetRect());
    }
    const wxRect visible(0, 0, kVisiblePageWidth, kVisiblePageHeight);
    // Ten controls give 45 pairs, each tested once because j starts after i. Edges may touch:
    // ID_TEXTCTRL47 ends at 448 + 24 = 472, where ID_BUTTON33 begins. The numbers in a failure
    // message are positions in the list above, so 2 means ID_PANEL41.
    for (size_t i = 0; i < onPage.size(); ++i) {
        EXPECT_TRUE(visible.Contains(onPage[i])) << i;
        for (size_t j = i + 1; j < onPage.size(); ++j) {
            EXPECT_FALSE(onPage[i].Intersects(onPage[j])) << i << " overlaps " << j;
        }
    }
    // A wxRect made from a size alone starts at (0, 0), which matches the client coordinates that
    // the panel's children use.
    const wxRect boxArea(findNamed("ID_PANEL43")->GetClientSize());
    std::vector<wxRect> ticks;
    for (const char* name : {"ID_CHECKBOX169", "ID_CHECKBOX170", "ID_CHECKBOX171"}) {
        ticks.push_back(findNamed(name)->GetRect());
        EXPECT_TRUE(boxArea.Contains(ticks.back())) << name;
    }
    // ID_CHECKBOX169 ends at 24 + 104 = 128, ahead of its neighbour at x 152. The other two rows
    // fix no width, so this loop is what catches a label growing into the next box.
    for (size_t i = 0; i < ticks.size(); ++i) {
        for (size_t j = i + 1; j < ticks.size(); ++j) EXPECT_FALSE(ticks[i].Intersects(ticks[j]));
    }
    // The panel is 426 px wide and the buttons start at x 2000 or beyond, so the panel clips them
    // completely.
    for (const char* name : {"ID_RADIOBUTTON7", "ID_RADIOBUTTON8", "ID_RADIOBUTTON9"}) {
        EXPECT_FALSE(boxArea.Intersects(findNamed(name)->GetRect())) << name;
    }
}

}  // namespace
