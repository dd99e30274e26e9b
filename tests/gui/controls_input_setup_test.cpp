// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "Input Setup" page as its layout builds them.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cshelp.h>

#include "control_table.h"

namespace {

// One selector's panel: its controls and every text the wizard shows in them.
struct Selector {
    // Window name of the panel. The heading is not inside it but beside it, in the outer panel.
    const char* panel;
    const char* heading;
    const char* title;
    const char* startButton;
    // Window name of the text control in which the prompts appear, not a text itself.
    const char* prompt;
    // The texts to try in turn. The two "2 : Low Range" entries of selector 4 are not duplicates:
    // the second indents "Lock Gear" by five spaces instead of six.
    std::vector<const char*> prompts;
};

const Selector kSelectors[] = {
    {"ID_PANEL35",
     "ID_STATICTEXT_SELECTOR1_TITLE",
     "Selector 1 : Gear Lever",
     "ID_BUTTON21",
     "ID_STATICTEXT164",
     {"Park", "Reverse", "Neutral", "Drive", "D4", "D3", "D2", "D1", "Complete"}},
    {"ID_PANEL36",
     "ID_STATICTEXT_SELECTOR2_TITLE",
     "Selector 2 : Driving Mode",
     "ID_BUTTON23",
     "ID_STATICTEXT165",
     {"Economy", "Sport", "Manual", "Complete"}},
    {"ID_PANEL37",
     "ID_STATICTEXT168",
     "Selector 3 : Disable Overdrive",
     "ID_BUTTON25",
     "ID_STATICTEXT167",
     {"Overdrive", "Complete"}},
    {"ID_PANEL38",
     "ID_STATICTEXT_SELECTOR4_TITLE",
     "Selector 4 : Low Range / Lock up Gear",
     "ID_BUTTON28",
     "ID_STATICTEXT190",
     {"\n\n1 : Low Range", "\n\n2 : Low Range \n      AND\n      Lock Gear",
      "\n\n2 : Low Range \n      AND\n     Lock Gear", "\n\n3 : Lock Gear",
      "\n\n4 : Low Range OFF \n      AND\n      Lock Gear OFF", "\n\nComplete"}},
};

// Every prompt and button label the wizard shows must fit in its panel without touching another
// control; the layout is restored afterwards.
void expectWizardTextsFit(const Selector& selector) {
    wxWindow* panel = findNamed(selector.panel);
    wxWindow* prompt = findNamed(selector.prompt);
    wxWindow* start = findNamed(selector.startButton);
    // A failed ASSERT returns from this helper alone; the calling test goes on with the next
    // selector.
    ASSERT_TRUE(panel && prompt && start) << selector.panel;
    const wxString promptText = prompt->GetLabel();
    // Saved along with the label because SetLabel may resize a static text to its new content, so
    // restoring the label alone could leave another size behind.
    const wxRect promptRect = prompt->GetRect();
    for (const char* text : selector.prompts) {
        SCOPED_TRACE(text);
        prompt->SetLabel(text);
        expectLabelFits(prompt);
        // The rectangle built from the client size starts at 0, 0, which is also the origin the
        // prompt's own position counts from, so the two can be compared directly.
        EXPECT_TRUE(wxRect(panel->GetClientSize()).Contains(prompt->GetRect()));
        // Goes over the panel's direct children without asking whether they are shown, so a hidden
        // control counts as an obstacle too.
        for (wxWindow* sibling : panel->GetChildren()) {
            if (sibling != prompt) {
                EXPECT_FALSE(sibling->GetRect().Intersects(prompt->GetRect()))
                    << sibling->GetName();
            }
        }
    }
    prompt->SetLabel(promptText);
    // Comes after SetLabel, since a resize caused by the label would otherwise undo the restored
    // rectangle.
    prompt->SetSize(promptRect);

    // The same word in capitals needs a different width, so "START" and "Start" are both measured.
    for (const char* label : {"SKIP", "START", "Start"}) {
        start->SetLabel(label);
        expectLabelFits(start);
    }
    // The start label is not saved on entry; the helper counts on "Start", which the test's rows
    // have checked by then. Setting it here keeps the result independent of the order of the list
    // above.
    start->SetLabel("Start");
}

// The order of steps matters. The help text is read while a temporary provider is in place, then
// rows, headings, gauges and choices are checked in their initial state. The wizard texts come
// last because that helper changes labels and has to put them back.
TEST(ControlsInputSetup, InputSetupPage) {
    // Help texts are kept only where a help provider exists; the window installs none.
    wxHelpProvider* noProvider = wxHelpProvider::Set(new wxSimpleHelpProvider);
    // Built between the two provider calls: help text set during construction is handed to the
    // provider current at that moment. The read below goes through the provider as well, so it
    // must happen before the old one returns.
    restartFrame();
    EXPECT_EQ(findNamed("ID_GAUGE9")->GetHelpText(), "Testing help text");
    // Set returns the provider it replaces and leaves its ownership to the caller. This puts the
    // earlier one back, which may be null, and deletes the temporary one.
    delete wxHelpProvider::Set(noProvider);
    const std::string page = "ID_PANEL21";
    const std::string outer = "ID_PANEL25";
    const auto text = wxCLASSINFO(wxStaticText);
    const auto panel = wxCLASSINFO(wxPanel);
    const auto button = wxCLASSINFO(wxButton);
    const auto gauge = wxCLASSINFO(wxGauge);
    expectControls({
        {outer, page, panel, "", 8, 8, 896, 648},
        {"ID_PANEL35", outer, panel, "", 32, 40, 832, 122, FontKind::Default,
         "Use this setup to calibrate PRND4321 of gear lever."},
        {"ID_BUTTON21", "ID_PANEL35", button, "Start", 336, 32, -1, -1, FontKind::Button},
        {"ID_BUTTON22", "ID_PANEL35", button, "Set", 16, 64, -1, -1, FontKind::Button},
        {"ID_GAUGE9", "ID_PANEL35", gauge, "", 112, 64, 584, 28, FontKind::Default,
         "Testing tool tip"},
        {"ID_STATICTEXT164", "ID_PANEL35", text, "Park", 720, 64},
        {"ID_PANEL36", outer, panel, "", 32, 192, 832, 122, FontKind::Default,
         "Use this setup to calibrate Economy, Sport and Manual selector."},
        {"ID_BUTTON23", "ID_PANEL36", button, "Start", 336, 24, -1, -1, FontKind::Button},
        {"ID_BUTTON24", "ID_PANEL36", button, "Set", 24, 56, -1, -1, FontKind::Button},
        {"ID_GAUGE10", "ID_PANEL36", gauge, "", 120, 56, 576, 28},
        {"ID_STATICTEXT165", "ID_PANEL36", text, "Economy", 712, 56},
        {"ID_PANEL37", outer, panel, "", 32, 336, 832, 122},
        {"ID_BUTTON25", "ID_PANEL37", button, "Start", 336, 16, -1, -1, FontKind::Button},
        {"ID_BUTTON26", "ID_PANEL37", button, "Set", 24, 48, -1, -1, FontKind::Button},
        {"ID_GAUGE11", "ID_PANEL37", gauge, "", 120, 48, 576, 28},
        {"ID_STATICTEXT167", "ID_PANEL37", text, "Overdrive", 704, 48},
        {"ID_CHOICE7", "ID_PANEL37", wxCLASSINFO(wxChoice), "", 704, 80, -1, -1, FontKind::Default,
         "Select the maximum gear when overdrive is enabled"},
        {"ID_PANEL51", "ID_PANEL37", panel, "", 120, 81, 576, 36},
        {"ID_CHECKBOX173", "ID_PANEL51", wxCLASSINFO(wxCheckBox), "Momentary Signal", 208, 8, -1,
         -1, FontKind::Default,
         "tick this box if signal is not from a toggle switch. Hence signal supplied is "
         "momentarily available."},
        {"ID_PANEL38", outer, panel, "", 32, 480, 832, 122},
        {"ID_BUTTON28", "ID_PANEL38", button, "Start", 336, 16, -1, -1, FontKind::Button,
         "This feature is not active."},
        {"ID_BUTTON27", "ID_PANEL38", button, "Set", 24, 48, -1, -1, FontKind::Button},
        {"ID_GAUGE12", "ID_PANEL38", gauge, "", 120, 48, 576, 28},
        // At x 704 (not 713) and sized for the longest prompt, which needs 126 x 85.
        {"ID_STATICTEXT190", "ID_PANEL38", text, "\n\n1 : Low Range", 704, 16, 126, 85},
    });

    // Headings: 8-pt bold, 18 px above their panel.
    const auto& tips = testFrame()->toolTips();
    for (const Selector& selector : kSelectors) {
        SCOPED_TRACE(selector.heading);
        wxWindow* heading = findNamed(selector.heading);
        ASSERT_NE(heading, nullptr);
        EXPECT_TRUE(heading->IsKindOf(text));
        EXPECT_EQ(heading->GetParent()->GetName(), outer);
        EXPECT_EQ(heading->GetLabel(), selector.title);
        // Heading and panel share the outer panel as parent, so their y values compare directly.
        // ID_PANEL36 at 192 puts its heading at 174, below the end of ID_PANEL35 at 40 + 122 =
        // 162.
        EXPECT_EQ(heading->GetPosition(),
                  wxPoint(32, findNamed(selector.panel)->GetPosition().y - 18));
        EXPECT_EQ(heading->GetFont().GetPointSize(), 8);
        EXPECT_GE(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        expectLabelFits(heading);
        // Uses find because a heading may have no tip. No entry and an empty tip count the same,
        // and text is expected for ID_STATICTEXT168 alone.
        const auto tip = tips.find(heading);
        EXPECT_EQ(tip != tips.end() ? tip->second : wxString(),
                  selector.heading == std::string("ID_STATICTEXT168") ? "This featre is not active."
                                                                      : "");
    }

    for (const char* name : {"ID_GAUGE9", "ID_GAUGE10", "ID_GAUGE11", "ID_GAUGE12"}) {
        auto* selectorGauge = dynamic_cast<wxGauge*>(findNamed(name));
        ASSERT_NE(selectorGauge, nullptr) << name;
        // The rows hold no range or value, so both are read here: each selector gauge runs to 255
        // and starts empty.
        EXPECT_EQ(selectorGauge->GetRange(), 255) << name;
        EXPECT_EQ(selectorGauge->GetValue(), 0) << name;
    }

    auto* maxGear = dynamic_cast<wxChoice*>(findNamed("ID_CHOICE7"));
    ASSERT_NE(maxGear, nullptr);
    ASSERT_EQ(maxGear->GetCount(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        // Item i is the gear i + 2, so the list runs from "2" to "7" and the preselected "4" sits
        // at index 2. Code that takes the index for the gear would be off by two.
        EXPECT_EQ(maxGear->GetString(i), wxString::Format("%u", i + 2));
    }
    EXPECT_EQ(maxGear->GetStringSelection(), "4");
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(findNamed("ID_CHECKBOX173"))->GetValue());

    // Runs before the wizard texts are tried, while the labels are still those the page was built
    // with.
    expectNoOverlap("ID_PANEL21");
    for (const Selector& selector : kSelectors) expectWizardTextsFit(selector);
}

}  // namespace
