// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "Graph" page as its layout builds them.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>

#include "control_table.h"

namespace {

// Channel captions over their check boxes, channels 0 to 11.
struct Channel {
    // Tail of the caption's window name: "SPEED" stands for ID_STATICTEXT_GRAPH_SPEED.
    const char* key;
    const char* caption;
    // Stored per channel because the captions follow no fixed step: the first gaps are 65, 60 and
    // 55 pixels, while the check boxes below are 60 apart.
    int captionX;
};
// The order carries meaning: entry i belongs to check box 174 + i, so SPEED goes with
// ID_CHECKBOX174 and CH8 with ID_CHECKBOX185. Swapping two entries pairs captions with the wrong
// boxes.
const Channel kChannels[12] = {
    {"SPEED", "Speed", 0}, {"TPS", "TPS", 65},  {"RPM", "RPM", 125}, {"RATIO", "Ratio", 180},
    {"CH1", "CH1", 244},   {"CH2", "CH2", 304}, {"CH3", "CH3", 365}, {"CH4", "CH4", 425},
    {"CH5", "CH5", 485},   {"CH6", "CH6", 544}, {"CH7", "CH7", 605}, {"CH8", "CH8", 665},
};

// Fixed and generated rows go through one expectControls call. Start values, ranges and list items
// are read from the controls afterwards, and the three replay controls that start disabled get
// their own loop.
TEST(ControlsGraph, GraphPage) {
    gearBoxControllerFrame* frame = restartFrame();
    const std::string page = "ID_PANEL53";
    const std::string box = "ID_PANEL56";
    // A vector, because the channel loop appends 24 more rows, two per channel, before the check.
    std::vector<ControlRow> rows = {
        {"ID_PANEL54", page, wxCLASSINFO(wxPanel), "", 8, 20, 904, 308},
        {box, page, wxCLASSINFO(wxPanel), "", 80, 352, 718, 48},
        {"ID_BUTTON16", page, wxCLASSINFO(wxButton), "Start", 328, 408, -1, -1, FontKind::Button},
        {"ID_SLIDER1", page, wxCLASSINFO(wxSlider), "", 432, 408},
        {"ID_BUTTON34", page, wxCLASSINFO(wxButton), "Clear ", 552, 408, -1, -1,
         FontKind::ButtonBold},
        {"ID_STATICTEXT_LOGGED_DATA", page, wxCLASSINFO(wxStaticText), "LOGGED DATA", 432, 472, -1,
         -1, FontKind::Column},
        {"ID_TEXTCTRL44", page, wxCLASSINFO(wxTextCtrl), "", 264, 496, 440, 56},
        {"ID_TEXTCTRL81", page, wxCLASSINFO(wxTextCtrl), "logfile.txt", 264, 560, 336, 24},
        {"ID_BUTTON35", page, wxCLASSINFO(wxButton), "Save", 616, 560, -1, -1, FontKind::Button},
        {"ID_BUTTON_REPLAY_LOG", page, wxCLASSINFO(wxButton), "Replay log...", 8, 612, 110, 27,
         FontKind::Button,
         "Plays back a log written by tcu-cli log: the read-outs, the live dots of the graphs "
         "and this chart move as they did while it was recorded. Nothing is sent to the "
         "controller."},
        {"ID_CHOICE_REPLAY_SPEED", page, wxCLASSINFO(wxChoice), "", 128, 612, -1, -1,
         FontKind::Default, "Replay speed"},
    };
    for (int i = 0; i < 12; ++i) {
        rows.push_back({std::string("ID_STATICTEXT_GRAPH_") + kChannels[i].key, box,
                        wxCLASSINFO(wxStaticText), kChannels[i].caption, kChannels[i].captionX, 8,
                        -1, -1, FontKind::Column});
        // For i = 3 this is ID_CHECKBOX177 at x 10 + 180 = 190, under the "Ratio" caption at 180.
        rows.push_back({"ID_CHECKBOX" + std::to_string(174 + i), box, wxCLASSINFO(wxCheckBox), "",
                        10 + 60 * i, 28});
    }
    expectControls(rows);

    for (int i = 0; i < 12; ++i) {
        const std::string name = "ID_CHECKBOX" + std::to_string(174 + i);
        // The cast yields null for a missing control as well as for one of another class, so the
        // single ASSERT below covers both.
        auto* channel = dynamic_cast<wxCheckBox*>(findNamed(name.c_str()));
        ASSERT_NE(channel, nullptr) << name;
        EXPECT_TRUE(channel->GetValue()) << name << ": every channel starts ticked";
    }
    auto* spacing = dynamic_cast<wxSlider*>(findNamed("ID_SLIDER1"));
    ASSERT_NE(spacing, nullptr);
    EXPECT_EQ(spacing->GetMin(), 1);
    EXPECT_EQ(spacing->GetMax(), 100);
    EXPECT_EQ(spacing->GetValue(), 100);
    EXPECT_TRUE(dynamic_cast<wxTextCtrl*>(findNamed("ID_TEXTCTRL44"))->IsMultiLine());
    EXPECT_FALSE(dynamic_cast<wxTextCtrl*>(findNamed("ID_TEXTCTRL81"))->IsMultiLine());
    auto* speed = dynamic_cast<wxChoice*>(findNamed("ID_CHOICE_REPLAY_SPEED"));
    ASSERT_NE(speed, nullptr);
    // Stops the test before the indexed reads below if the list has another length.
    ASSERT_EQ(speed->GetCount(), 3u);
    // The multiplication sign lies outside ASCII, so the bytes are decoded explicitly as UTF-8
    // instead of by the current locale.
    EXPECT_EQ(speed->GetString(0), wxString::FromUTF8("1\u00d7"));
    EXPECT_EQ(speed->GetString(1), wxString::FromUTF8("4\u00d7"));
    EXPECT_EQ(speed->GetString(2), wxString::FromUTF8("16\u00d7"));
    EXPECT_EQ(speed->GetSelection(), 0);

    // The replay's position, pause and stop wait, disabled, until a log is replayed.
    const struct {
        const char* name;
        const char* label;
        // Position and size within the page; a height of -1 means the height is not compared, as
        // for the slider.
        wxRect rect;
    } waiting[] = {
        {"ID_SLIDER_REPLAY_POSITION", "", {200, 608, 488, -1}},
        {"ID_BUTTON_REPLAY_PAUSE", "Pause", {700, 612, 85, 27}},
        {"ID_BUTTON_REPLAY_STOP", "Stop replay", {796, 612, 104, 27}},
    };
    for (const auto& w : waiting) {
        wxWindow* control = findNamed(w.name);
        ASSERT_NE(control, nullptr) << w.name;
        EXPECT_EQ(control->GetParent()->GetName(), page) << w.name;
        EXPECT_EQ(control->GetPosition(), w.rect.GetPosition()) << w.name;
        EXPECT_EQ(control->GetSize().x, w.rect.width) << w.name;
        if (w.rect.height >= 0) {
            EXPECT_EQ(control->GetSize().y, w.rect.height) << w.name;
        }
        // The slider makes this cast null, so its empty label is not compared and it skips the
        // font and fit checks.
        if (auto* button = dynamic_cast<wxButton*>(control)) {
            EXPECT_EQ(button->GetLabel(), w.label) << w.name;
            // Position and width were compared above, so this row has 0, 0 and -1 in their place
            // and serves to name the expected font.
            expectFont(
                {w.name, page, wxCLASSINFO(wxButton), w.label, 0, 0, -1, -1, FontKind::Button},
                button->GetFont());
            expectLabelFits(button);
        }
        EXPECT_TRUE(control->IsShown()) << w.name;
        // IsThisEnabled reads the control's own flag. IsEnabled would also be false if just a
        // parent were disabled, which would hide a control that was left enabled.
        EXPECT_FALSE(control->IsThisEnabled()) << w.name;
    }
    // at() throws if the slider has no tool tip entry, and gtest reports that as a failure.
    EXPECT_EQ(frame->toolTips().at(findNamed("ID_SLIDER_REPLAY_POSITION")), "Position in the log");
    expectGraphPanel("ID_PANEL54");
    expectNoOverlap("ID_PANEL53");
}

}  // namespace
