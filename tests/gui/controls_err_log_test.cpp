// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "ERR Log" page as its layout builds them.

#include <gtest/gtest.h>

#include "control_table.h"

namespace {

// Each fault text starts with a line break; all five must be readable in the field at once.
const char kAllCodes[] =
    "\nCode: #01, This is indicates that at some stage the torque converter signal was lost. "
    "Ensure signal cable is secured."
    "\nCode: #02, This is indicates that at some stage the RPM signal was lost. Ensure signal "
    "cable is secured."
    "\nCode: #03, This is indicates that at some stage the speed signal was lost. Ensure signal "
    "cable is secured."
    "\nCode: #04, This is indicates that at some stage a shift up was prevented due to RPM being "
    "less than acceptable value on the main page. Ensure value on main page is correct and that "
    "map corresponds with value."
    "\nCode: #05, This is indicates that at some stage a shift down was prevented due to RPM "
    "being greater than acceptable value on the main page. Ensure value on main page is correct "
    "and that map corresponds with value.";

TEST(ControlsErrLog, ErrLogPage) {
    restartFrame();
    const std::string page = "ID_PANEL49";
    expectControls({
        {"ID_PANEL50", page, wxCLASSINFO(wxPanel), "", 136, 32, 648, 160},
        {"ID_TEXTCTRL85", "ID_PANEL50", wxCLASSINFO(wxTextCtrl),
         "Use load map to retrieve error codes.", 8, 8, 623, 143},
        {"ID_BUTTON36", page, wxCLASSINFO(wxButton), "Clear Codes", 408, 200, 120, 23,
         FontKind::Button},
    });
    EXPECT_EQ(findNamed("ID_PANEL50")->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_SIMPLE);
    auto* codes = dynamic_cast<wxTextCtrl*>(findNamed("ID_TEXTCTRL85"));
    ASSERT_NE(codes, nullptr);
    EXPECT_TRUE(codes->IsMultiLine());
    expectNoOverlap("ID_PANEL49");

    // The field keeps line breaks, so a full set of codes stands one per line.
    codes->ChangeValue(kAllCodes);
    EXPECT_EQ(codes->GetValue(), kAllCodes);
    EXPECT_EQ(codes->GetNumberOfLines(), 6);
    codes->ChangeValue("Use load map to retrieve error codes.");
}

}  // namespace
