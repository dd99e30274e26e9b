// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "RPM Shift" page as its layout builds them.

#include <gtest/gtest.h>

#include "control_table.h"
#include "pages/readout_field.h"

namespace {

// The pieces are joined into one string without anything in between, so each piece except the last
// has to end with its own space.
const char kRpmGraphTip[] =
    "This mode is used when the speed signal is lost and is not the main method of controlling "
    "gear shifts. This map is used as a back to allow the vehicle to still be mobile. This is "
    "simillar to a limp home mode feature on many cars.";

// The rows are written out in full because the positions follow no single step: the "0" of the RPM
// scale is at (144, 336), while the labels from "2000" on stand at y 335, 100 px apart from x 250.
// The graph ends at y 20 + 300 = 320, above the whole scale.
TEST(ControlsRpmShift, RpmShiftPage) {
    restartFrame();
    const std::string page = "ID_PANEL19";
    const std::string box = "ID_PANEL48";
    const auto text = wxCLASSINFO(wxStaticText);
    const auto readout = wxCLASSINFO(ReadoutField);
    // Rows with box as parent count from the top left of ID_PANEL48, so a field at y 48 lies 48 px
    // below the panel's own y of 400. The fields of a row are positional, which is why -1, -1 is
    // written out wherever a font kind follows without a size.
    expectControls({
        {"ID_PANEL20", page, wxCLASSINFO(wxPanel), "", 150, 20, 549, 300, FontKind::Default,
         kRpmGraphTip},
        {"ID_STATICTEXT_RPM_SCALE_0", page, text, "0", 144, 336},
        {"ID_STATICTEXT_RPM_SCALE_2000", page, text, "2000", 250, 335},
        {"ID_STATICTEXT_RPM_SCALE_4000", page, text, "4000", 350, 335},
        {"ID_STATICTEXT_RPM_SCALE_6000", page, text, "6000", 450, 335},
        {"ID_STATICTEXT_RPM_SCALE_8000", page, text, "8000", 550, 335},
        {"ID_STATICTEXT_RPM_SCALE_10000", page, text, "10000", 650, 335},
        {"ID_STATICTEXT_RPM_AXIS", page, text, "RPM", 400, 352, -1, -1, FontKind::Axis},
        {"ID_STATICTEXT_RPM_TPS_100", page, text, "100", 115, 20},
        {"ID_STATICTEXT_RPM_TPS_50", page, text, "50", 120, 168},
        {"ID_STATICTEXT_RPM_TPS_AXIS", page, text, "TPS", 48, 160, -1, -1, FontKind::Axis},
        {box, page, wxCLASSINFO(wxPanel), "", 100, 400, 628, 120},
        // Live read-outs, each caption centred above its field.
        {"ID_STATICTEXT_RPM_LIVE_RPM", box, text, "RPM", 72, 16, 104, 24, FontKind::Live},
        {"ID_TEXTCTRL41", box, readout, "", 72, 48, 104, 32, FontKind::Live},
        {"ID_STATICTEXT_RPM_LIVE_TPS", box, text, "TPS", 304, 16, 65, 24, FontKind::Live},
        {"ID_TEXTCTRL42", box, readout, "", 304, 48, 65, 32, FontKind::Live},
        {"ID_STATICTEXT_RPM_LIVE_GEAR", box, text, "GEAR", 520, 16, 65, 24, FontKind::Live},
        {"ID_TEXTCTRL43", box, readout, "", 520, 48, 65, 32, FontKind::Live},
        {"ID_BUTTON20", box, wxCLASSINFO(wxButton), "Read/Stop", 264, 88, 136, 23,
         FontKind::Button},
        {"ID_BUTTON12", page, wxCLASSINFO(wxButton), "Transfer", 368, 536, -1, -1,
         FontKind::Button},
        {"ID_GAUGE5", page, wxCLASSINFO(wxGauge), "", 16, 576, 896, 28},
    });
    expectGraphPanel("ID_PANEL20");
    expectGaugeAtRest("ID_GAUGE5");
    expectNoOverlap("ID_PANEL19");
}

}  // namespace
