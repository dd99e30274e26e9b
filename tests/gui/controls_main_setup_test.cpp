// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "Main Setup" page as its layout builds them.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include "control_table.h"
#include "link/connection.h"
#include "model/control_settings.h"
#include "pages/port_picker.h"
#include "pages/readout_field.h"

namespace {

// Compares the page with two sources: literal rows for place, text and tips, and a default
// ControlSettings for gear ratios and list selections. Generated rows for the eight ratios and six
// gear counts join the fixed ones before a single expectControls call. Lookups by name then cover
// what the rows do not hold, such as disabled fields, list items and gauge values. The expected
// port name is worked out at run time from the stored name and the ports present, so the result
// does not depend on the machine's hardware.
const char kMaxRpmTip[] =
    "Set the maximum RPM allowed when shifting down into the next gear. Ensure gear ratios are "
    "correct below for this to perform correctly and prevent over reving of engine.";
const char kMinRpmTip[] =
    "Set the minimum RPM allowed when shifting down into the next gear. Ensure gear ratios are "
    "correct below for this to perform correctly and prevent under reving of the engine.";
// Shared by the "Gear Ratios" heading and the field of the first gear; the other seven ratio
// fields are expected to have no tip.
const char kRatiosTip[] = "These ratios are used to validate gear shifts, ensure they are accurate";

// Rows come first, then the single controls, and the overlap check of the whole page last. The
// ASSERTs guard pointers and list lengths used right after them, so one failure there skips the
// remaining checks.
TEST(ControlsMainSetup, MainSetupPage) {
    restartFrame();
    // The port field starts with the remembered port, else the one USB adapter, else empty.
    const std::string startPort =
        startPortName(readLastPortName(comPortFileName), describeSerialPorts());
    const std::string page = "ID_PANEL6";
    const auto text = wxCLASSINFO(wxStaticText);
    const auto field = wxCLASSINFO(wxTextCtrl);
    // A class of its own, so the Speed, Gear and TPS rows ask for this type and not for the plain
    // text control used by the input fields.
    const auto readout = wxCLASSINFO(ReadoutField);
    const auto panel = wxCLASSINFO(wxPanel);
    const auto button = wxCLASSINFO(wxButton);
    const auto check = wxCLASSINFO(wxCheckBox);
    const auto radio = wxCLASSINFO(wxRadioButton);
    const auto choice = wxCLASSINFO(wxChoice);
    // Kept in a vector so that the two loops below can add their rows. Positions count from the
    // parent in each row: ID_TEXTCTRL6 at 176, 24 is measured inside ID_PANEL9, which itself lies
    // in ID_PANEL7.
    std::vector<ControlRow> rows = {
        {"ID_STATICTEXT12", page, text, "Transmission Setup", 120, 7},
        {"ID_PANEL7", page, panel, "", 8, 24, 440, 536},
        {"ID_STATICTEXT13", "ID_PANEL7", text, "Number of gears", 16, 16, -1, -1, FontKind::Default,
         "Select the number of gears"},
        {"ID_STATICTEXT15", "ID_PANEL7", text, "Manual Setup", 216, 8, -1, -1, FontKind::Default,
         "It is vitaly important to fill in the correct values into this setup to prevent "
         "damage to both the engine and gearbox."},
        {"ID_PANEL9", "ID_PANEL7", panel, "", 128, 25, 305, 150},
        {"ID_STATICTEXT16", "ID_PANEL9", text, "Max RPM after gear down", 8, 32},
        {"ID_TEXTCTRL6", "ID_PANEL9", field, "4000", 176, 24, -1, -1, FontKind::Default,
         kMaxRpmTip},
        {"ID_STATICTEXT17", "ID_PANEL9", text, "Min RPM after gear up", 8, 64},
        {"ID_TEXTCTRL7", "ID_PANEL9", field, "1200", 176, 56, -1, -1, FontKind::Default,
         kMinRpmTip},
        {"ID_STATICTEXT18", "ID_PANEL9", text, "Gear down when RPM <", 8, 88},
        {"ID_STATICTEXT19", "ID_PANEL9", text, "Gear up when RPM >", 8, 120},
        {"ID_TEXTCTRL9", "ID_PANEL9", field, "6500", 176, 120, -1, -1, FontKind::Default,
         "When RPM is higher than this value an automatic up shift will occur."},
        {"ID_CHECKBOX1", "ID_PANEL7", check, "Enable Torque  Lockup", 25, 208, 166, 31,
         FontKind::Default,
         "If the gearbox has a torque lockup feature tick this box to make use of this feature"},
        {"ID_STATICTEXT20", "ID_PANEL7", text, "Road Speed Setup", 48, 255},
        {"ID_PANEL10", "ID_PANEL7", panel, "", 8, 272, 223, 247},
        {"ID_STATICTEXT21", "ID_PANEL10", text, "Tire Size (mm)", 8, 32},
        {"ID_STATICTEXT22", "ID_PANEL10", text, "Rim Size", 8, 64},
        {"ID_STATICTEXT23", "ID_PANEL10", text, "Aspect Ratio %", 8, 96},
        {"ID_STATICTEXT24", "ID_PANEL10", text, "Final Drive Ratio", 8, 128},
        {"ID_TEXTCTRL10", "ID_PANEL10", field, "3.26", 118, 128, 100, 23},
        {"ID_STATICTEXT25", "ID_PANEL10", text, "Pulses Per \nRevolution", 8, 168},
        {"ID_STATICTEXT113", "ID_PANEL10", text, "Transfer\nCase Ratio", 8, 208},
        {"ID_TEXTCTRL31", "ID_PANEL10", field, "1.0", 118, 216, -1, -1, FontKind::Default,
         "This value is currently not used"},
        {"ID_STATICTEXT26", "ID_PANEL7", text, "Gear Ratios", 304, 190, -1, -1, FontKind::Default,
         kRatiosTip},
        {"ID_PANEL11", "ID_PANEL7", panel, "", 249, 208, 177, 314},
        {"ID_STATICTEXT35", page, text, "Engine Setup", 536, 7},
        {"ID_PANEL12", page, panel, "", 456, 24, 256, 112},
        {"ID_STATICTEXT36", "ID_PANEL12", text, "Number of pulses", 64, 22},
        {"ID_STATICTEXT37", "ID_PANEL12", text, "per rev X2", 72, 39},
        {"ID_TEXTCTRL4", page, field, startPort, 720, 32, 168, 21},
        {"ID_BUTTON3", page, button, "Connect", 720, 56, 88, 23, FontKind::Button},
        {"ID_BUTTON13", page, button, "Disconnect", 808, 56, 104, 23, FontKind::Button},
        {"ID_BUTTON1", page, button, "Read/Stop", 720, 96, 192, 28, FontKind::Button},
        {"ID_STATICTEXT38", page, text, "Calibrate TPS", 536, 140, -1, -1, FontKind::Default,
         "Use this setup to calibrate the pedal position of the throttle."},
        {"ID_PANEL13", page, panel, "", 456, 160, 256, 128},
        {"ID_GAUGE1", "ID_PANEL13", wxCLASSINFO(wxGauge), "", 16, 40, 207, 28},
        {"ID_BUTTON6", "ID_PANEL13", button, "0% TPS", 24, 80, -1, -1, FontKind::Button,
         "Press this button when leg is off the pedal."},
        {"ID_BUTTON7", "ID_PANEL13", button, "100% TPS", 112, 80, -1, -1, FontKind::Button,
         "Press this when pedal is pushed down to maximum position."},
        {"ID_STATICTEXT39", page, text, "Special Cases", 768, 140},
        {"ID_PANEL14", page, panel, "", 728, 160, 184, 128},
        {"ID_CHECKBOX168", "ID_PANEL14", check, "A650E", 16, 24, -1, -1, FontKind::Default,
         "if your gearbox is a A650e, tick this box."},
        {"ID_STATICTEXT42", page, text, "User Interface", 608, 303},
        {"ID_PANEL15", page, panel, "", 456, 320, 456, 56},
        {"ID_CHECKBOX172", "ID_PANEL15", check, "Enable user tips", 56, 16},
        {"ID_RADIOBUTTON10", "ID_PANEL15", radio, "Metric Units", 192, 16},
        {"ID_RADIOBUTTON11", "ID_PANEL15", radio, "Imperial Units", 320, 16},
        {"ID_STATICTEXT245", page, text, "Torque Converter Teeth", 472, 399},
        {"ID_PANEL44", page, panel, "", 456, 416, 144, 56},
        {"ID_CHOICE6", "ID_PANEL44", choice, "", 16, 8, 79, -1},
        {"ID_STATICTEXT382", page, text, "Firmware Version", 728, 399},
        {"ID_PANEL55", page, panel, "", 632, 416, 280, 56},
        {"ID_STATICTEXT91", page, text, "Speed", 480, 488},
        {"ID_TEXTCTRL21", page, readout, "", 528, 488, 62, 21},
        {"ID_STATICTEXT93", page, text, "Gear", 608, 488},
        {"ID_TEXTCTRL22", page, readout, "", 648, 488, 56, 21},
        {"ID_STATICTEXT92", page, text, "TPS", 728, 488},
        {"ID_TEXTCTRL23", page, readout, "", 768, 488, 56, 21},
        {"ID_BUTTON9", page, button, "Transfer", 584, 536, 91, 23, FontKind::Button},
        {"ID_BUTTON4", page, button, "Load Map", 688, 536, 96, 23, FontKind::Button},
        {"ID_GAUGE2", page, wxCLASSINFO(wxGauge), "", 16, 576, 896, 28},
    };
    // One entry per pass of the ratio loop; the loop's 8 and this list have to change together.
    const char* ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};
    // Default-constructed, so the page is held against the model's own defaults. A default changed
    // in the model but not on the page fails here without any edit to the test.
    const ControlSettings defaults;
    for (int i = 0; i < 8; ++i) {
        // The label numbers run backwards: "1st" is ID_STATICTEXT34 at y 32 and "8th" is
        // ID_STATICTEXT27 at y 32 + 224 = 256.
        rows.push_back({"ID_STATICTEXT" + std::to_string(34 - i), "ID_PANEL11", text, ordinals[i],
                        8, 32 + 32 * i});
        // gearRatioControl gets the gear counted from 1 while the array counts from 0, hence i + 1
        // beside gearRatios[i]. Each field sits 8 pixels above its label's y: 24 against 32 for
        // the first gear, 248 against 256 for the eighth.
        rows.push_back({gearRatioControl(i + 1), "ID_PANEL11", field, defaults.gearRatios[i], 88,
                        24 + 32 * i, 80, 20, FontKind::Default, i == 0 ? kRatiosTip : ""});
    }
    for (int i = 0; i < 6; ++i) {
        // Button number and gear count differ by two: ID_RADIOBUTTON1 reads "3 Speed" at y 40, and
        // ID_RADIOBUTTON6 reads "8 Speed" at y 40 + 80 = 120.
        rows.push_back({"ID_RADIOBUTTON" + std::to_string(i + 1), "ID_PANEL7", radio,
                        std::to_string(i + 3) + " Speed", 24, 40 + 16 * i});
    }
    expectControls(rows);

    // Fields that start disabled, and the choices with their items and defaults.
    auto* gearDown = dynamic_cast<wxTextCtrl*>(findNamed("ID_TEXTCTRL8"));
    ASSERT_NE(gearDown, nullptr);
    EXPECT_EQ(gearDown->GetValue(), "0");
    // Asks for the field's own flag, so a disabled parent could not make this pass.
    EXPECT_FALSE(gearDown->IsThisEnabled());
    auto* firmware = dynamic_cast<wxTextCtrl*>(findNamed("ID_TEXTCTRL86"));
    ASSERT_NE(firmware, nullptr);
    EXPECT_TRUE(firmware->IsMultiLine());
    // Disabled and empty at the start, although it is a multi-line field like one meant for longer
    // text.
    EXPECT_FALSE(firmware->IsThisEnabled());
    EXPECT_EQ(firmware->GetValue(), "");

    struct {
        const char* name;
        // A reference, so a row does not copy the list. The loop below compares it item by item
        // with what the control shows.
        const std::vector<std::string>& items;
        // Zero-based index into items, taken from the default settings, not the value shown.
        int selection;
    } choices[] = {
        {"ID_CHOICE1", tyreWidthItems(), defaults.tyreWidthIndex},
        {"ID_CHOICE2", rimSizeItems(), defaults.rimSizeIndex},
        {"ID_CHOICE3", aspectRatioItems(), defaults.aspectRatioIndex},
        {"ID_CHOICE4", speedPulsesItems(), defaults.speedPulsesIndex},
        {"ID_CHOICE5", enginePulsesItems(), defaults.enginePulsesIndex},
        {"ID_CHOICE6", converterTeethItems(), defaults.converterTeethIndex},
    };
    // ID_CHOICE6 also has a row above for its place and size; the other five are checked here for
    // content, selection and enabled state.
    for (const auto& c : choices) {
        auto* control = dynamic_cast<wxChoice*>(findNamed(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        // Equal lengths are required before the loop. A shorter control would be read past its
        // end, and extra items at the end of a longer one would go unnoticed.
        ASSERT_EQ(control->GetCount(), c.items.size()) << c.name;
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(control->GetString(i), c.items[i]) << c.name;
        }
        // Checks that the page preselects the model's default. Inserting an item ahead of that
        // default shifts its index, so the list and the default index must be changed together.
        EXPECT_EQ(control->GetSelection(), c.selection) << c.name;
        EXPECT_TRUE(control->IsThisEnabled()) << c.name;
    }
    auto* gauge = dynamic_cast<wxGauge*>(findNamed("ID_GAUGE1"));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 100);
    // Starts at 10 of 100, not at zero, so its range and value are compared directly here, while
    // ID_GAUGE2 goes through expectGaugeAtRest.
    EXPECT_EQ(gauge->GetValue(), 10);
    expectGaugeAtRest("ID_GAUGE2");
    expectNoOverlap("ID_PANEL6");
}

}  // namespace
