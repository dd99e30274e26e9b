// SPDX-License-Identifier: GPL-3.0-or-later
// The page classes: settings that live in controls travel through every page that holds them,
// and a page whose layout does not load stops the program naming the page.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "app/page_table.h"
#include "gui_test_support.h"
#include "model/control_settings.h"

namespace {

// The round trip alone would still pass if writing and reading mixed up the same two fields, so
// the test also looks up single controls by name and checks what they show.
TEST(Pages, ControlSettingsGoIntoEveryPageAndComeBack) {
    gearBoxControllerFrame* frame = restartFrame();
    EXPECT_EQ(frame->session().readControlSettings(), ControlSettings{})
        << "the pages start with the default settings";

    ControlSettings loaded;
    loaded.gearUpRpm = "6100";
    // An index is a position in a choice's list, not its label: the 10 here and the 5 below show
    // as "20" and "7".
    loaded.converterTeethIndex = 10;
    loaded.a650eText(A650eField::Shift12Ratio) = "2.29";
    loaded.a650eText(A650eField::LowTps32Accumulator) = "44";
    loaded.a650eText(A650eField::Slope32) = "300";
    loaded.overdriveGearIndex = 5;
    loaded.momentarySignal = true;
    frame->session().writeControlSettings(loaded);
    // The whole struct is compared, so fields not set above must come back with their defaults
    // too.
    EXPECT_EQ(frame->session().readControlSettings(), loaded);

    // Each value sits in its own control.
    const struct {
        const char* control;
        wxString shown;
    } rows[] = {
        {"ID_TEXTCTRL9", "6100"},
        {"ID_TEXTCTRL40", "2.29"},
        {"ID_TEXTCTRL80", "44"},
        {"ID_TEXTCTRL83", "300"},
    };
    for (const auto& row : rows) {
        auto* field = dynamic_cast<wxTextCtrl*>(findNamed(row.control));
        // The cast gives null for a missing control or one of another kind; the assertion ends the
        // test before the pointer is used.
        ASSERT_NE(field, nullptr) << row.control;
        EXPECT_EQ(field->GetValue(), row.shown) << row.control;
    }
    EXPECT_EQ(dynamic_cast<wxChoice*>(findNamed("ID_CHOICE6"))->GetStringSelection(), "20");
    EXPECT_EQ(dynamic_cast<wxChoice*>(findNamed("ID_CHOICE7"))->GetStringSelection(), "7");
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(findNamed("ID_CHECKBOX173"))->GetValue());
}

TEST(PagesDeathTest, ALayoutThatDoesNotLoadStopsTheProgramNamingThePage) {
    // This style runs the test program afresh for the child instead of only forking, which matters
    // once a process may have threads.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const NotebookPage missing{"ID_PANEL_NOT_BUILT", "Nowhere Page", "nowhere"};
    // The call runs in the child, whose error output must match this regular expression, hence the
    // escaped parentheses.
    EXPECT_DEATH(loadPageLayout(testFrame()->notebook(), missing),
                 "page \"Nowhere Page\" \\(ID_PANEL_NOT_BUILT\\) did not load");
}

}  // namespace
