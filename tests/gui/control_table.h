// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Walks a page's table of controls built from its layout: kind, parent, text, place, size, font
// and tool tip of each, then checks that no shown control of the page overlaps a sibling, leaves
// the visible page area or clips its label.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "gui_test_support.h"

/** The fonts the layouts use. */
enum class FontKind {
    Default,     ///< the toolkit's default font
    Bold,        ///< default size, bold
    Button,      ///< 10-pt sans-serif bold italic
    ButtonBold,  ///< 10-pt sans-serif bold ("Clear ")
    Column,      ///< 10-pt sans-serif bold (table column titles, Graph page captions)
    Axis,        ///< 12-pt bold
    Live,        ///< 15-pt bold (live read-outs and their captions)
};

struct ControlRow {
    std::string name;
    std::string parent;
    wxClassInfo* kind;
    std::string text;  ///< label of a static text, button or check box; value of a text field
    int x, y;
    int width = -1, height = -1;  ///< -1: the toolkit's own size
    FontKind font = FontKind::Default;
    std::string toolTip = {};
};

/** Page area a control must stay inside to be seen (client 937 x 750 less the tabs). */
inline constexpr int kVisiblePageWidth = 930;
inline constexpr int kVisiblePageHeight = 690;

inline void expectFont(const ControlRow& row, const wxFont& font) {
    const int defaultSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    int size = defaultSize;
    bool bold = false, italic = false, sans = false;
    switch (row.font) {
        case FontKind::Default:
            break;
        case FontKind::Bold:
            bold = true;
            break;
        case FontKind::Button:
            size = 10, bold = italic = sans = true;
            break;
        case FontKind::ButtonBold:
        case FontKind::Column:
            size = 10, bold = sans = true;
            break;
        case FontKind::Axis:
            size = 12, bold = true;
            break;
        case FontKind::Live:
            size = 15, bold = true;
            break;
    }
    EXPECT_EQ(font.GetPointSize(), size) << row.name;
    EXPECT_EQ(font.GetWeight() >= wxFONTWEIGHT_BOLD, bold) << row.name;
    EXPECT_EQ(font.GetStyle() == wxFONTSTYLE_ITALIC, italic) << row.name;
    if (sans) {
        EXPECT_EQ(font.GetFamily(), wxFONTFAMILY_SWISS) << row.name;
    }
}

inline wxString shownText(wxWindow* window) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(window)) return field->GetValue();
    if (auto* readout = dynamic_cast<ReadoutField*>(window)) return readout->text();
    return window->GetLabel();
}

/** A label drawn in `window`'s font must fit the window: no clipped captions or buttons. */
inline void expectLabelFits(wxWindow* window) {
    if (!dynamic_cast<wxStaticText*>(window) && !dynamic_cast<wxButton*>(window)) return;
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    const wxSize text = dc.GetMultiLineTextExtent(window->GetLabel());
    EXPECT_GE(window->GetSize().x, text.x) << window->GetName() << " clips its label";
    EXPECT_GE(window->GetSize().y, text.y) << window->GetName() << " clips its label";
}

/** Checks every row against the control of that name in the current frame. */
inline void expectControls(const std::vector<ControlRow>& rows) {
    gearBoxControllerFrame* frame = testFrame();
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        wxWindow* window = findNamed(row.name.c_str());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsKindOf(row.kind)) << window->GetClassInfo()->GetClassName();
        ASSERT_NE(window->GetParent(), nullptr);
        EXPECT_EQ(window->GetParent()->GetName(), row.parent);
        EXPECT_EQ(window->GetPosition(), wxPoint(row.x, row.y));
        if (row.width >= 0) {
            EXPECT_EQ(window->GetSize().x, row.width);
        }
        if (row.height >= 0) {
            EXPECT_EQ(window->GetSize().y, row.height);
        }
        // Panels, gauges and sliders show no text of their own.
        const bool showsText = !window->IsKindOf(wxCLASSINFO(wxPanel)) &&
                               !window->IsKindOf(wxCLASSINFO(wxGauge)) &&
                               !window->IsKindOf(wxCLASSINFO(wxSlider));
        if (showsText) {
            EXPECT_EQ(shownText(window), row.text);
            expectFont(row, window->GetFont());
            expectLabelFits(window);
        }
        const auto tip = frame->toolTips().find(window);
        EXPECT_EQ(tip != frame->toolTips().end() ? tip->second : wxString(), row.toolTip);
        EXPECT_TRUE(window->IsShown());
        EXPECT_TRUE(window->IsThisEnabled());
    }
}

/** A graph panel: simple border, background the system window colour. */
inline void expectGraphPanel(const char* name) {
    wxWindow* panel = findNamed(name);
    ASSERT_NE(panel, nullptr) << name;
    EXPECT_EQ(panel->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_SIMPLE) << name;
    EXPECT_EQ(panel->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW))
        << name;
}

/** A transfer progress gauge: range 100, empty. */
inline void expectGaugeAtRest(const char* name) {
    auto* gauge = dynamic_cast<wxGauge*>(findNamed(name));
    ASSERT_NE(gauge, nullptr) << name;
    EXPECT_EQ(gauge->GetRange(), 100) << name;
    EXPECT_EQ(gauge->GetValue(), 0) << name;
    EXPECT_FALSE(gauge->IsVertical()) << name;
}

/** No two shown children of one panel under `page` overlap, and all stay in view. */
inline void expectNoOverlap(const char* page) {
    wxWindow* root = findNamed(page);
    ASSERT_NE(root, nullptr) << page;
    std::vector<wxWindow*> panels{root};
    for (size_t p = 0; p < panels.size(); ++p) {
        wxWindow* parent = panels[p];
        std::vector<wxWindow*> shown;
        for (wxWindow* child : parent->GetChildren()) {
            if (!child->IsShown()) continue;
            shown.push_back(child);
            if (!child->GetChildren().empty()) panels.push_back(child);
        }
        const wxSize area = parent == root ? wxSize(kVisiblePageWidth, kVisiblePageHeight)
                                           : parent->GetClientSize();
        for (size_t i = 0; i < shown.size(); ++i) {
            const wxRect a = shown[i]->GetRect();
            EXPECT_TRUE(wxRect(area).Contains(a))
                << shown[i]->GetName() << " leaves " << parent->GetName();
            for (size_t j = i + 1; j < shown.size(); ++j) {
                EXPECT_FALSE(a.Intersects(shown[j]->GetRect()))
                    << shown[i]->GetName() << " overlaps " << shown[j]->GetName();
            }
        }
    }
}
