// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "A650E" page as its layout builds them.

#include <gtest/gtest.h>
#include <wx/statline.h>

#include "control_table.h"

namespace {

// Checks the finished page in two stages. A table of rows goes to expectControls first, giving
// name, parent, class, text and place for the controls of the page, its table and the slope panel.
// Direct lookups through findNamed follow for what the rows leave out: the small caption, the
// border styles, the resting gauge and the layout. Each lookup relies on the window set up by
// restartFrame, so that call comes first. The layout checks keep the slope panel apart from the
// controls that must be in view.
TEST(ControlsA650e, A650ePage) {
    restartFrame();
    const std::string page = "ID_PANEL3";
    const std::string table = "ID_PANEL4";
    const std::string slopes = "ID_PANEL52";
    const auto text = wxCLASSINFO(wxStaticText);
    const auto field = wxCLASSINFO(wxTextCtrl);
    const auto line = wxCLASSINFO(wxStaticLine);
    // Positions count from the parent named in the row, not from the page. ID_TEXTCTRL67 at x 192
    // inside the slope panel, which itself starts at -300, therefore ends up near -108 on the
    // page.
    expectControls({
        {table, page, wxCLASSINFO(wxPanel), "", 80, 16, 768, 304},
        // Headings one pixel above their place so they end where the line below starts.
        {"ID_STATICTEXT_A650E_GEAR", table, text, "Gear", 32, 15, -1, -1, FontKind::Bold},
        {"ID_STATICTEXT_A650E_PWM0", table, text, "PWM@ 0% TPS", 104, 15, -1, -1, FontKind::Bold},
        {"ID_STATICTEXT_A650E_PWM100", table, text, "PWM@ 100% TPS", 264, 15, -1, -1,
         FontKind::Bold},
        {"ID_STATICTEXT_A650E_ACCUMULATOR", table, text, "Accumulator", 424, 15, -1, -1,
         FontKind::Bold},
        {"ID_STATICTEXT_A650E_RATIO", table, text, "Ratio", 600, 15, -1, -1, FontKind::Bold},
        {"ID_STATICLINE13", table, line, "", 8, 32, 740, 6},
        {"ID_STATICLINE14", table, line, "", 8, 184, 740, 6},
        // Upper block: 0 % PWM, 100 % PWM, accumulator, ratio.
        {"ID_STATICTEXT40", table, text, "1->2", 32, 48},
        {"ID_TEXTCTRL61", table, field, "38", 112, 40, 46, 24},
        {"ID_TEXTCTRL69", table, field, "50", 280, 40, 38, 24},
        {"ID_TEXTCTRL39", table, field, "50", 440, 40, 46, 24},
        {"ID_TEXTCTRL40", table, field, "2.19", 584, 40, 62, 24},
        {"ID_STATICTEXT135", table, text, "2->3", 32, 80},
        {"ID_TEXTCTRL71", table, field, "38", 112, 80, 46, 24},
        {"ID_TEXTCTRL55", table, field, "50", 280, 80, 38, 24},
        {"ID_TEXTCTRL68", table, field, "50", 440, 80, 46, 24},
        {"ID_TEXTCTRL34", table, field, "2.17", 584, 80, 62, 24},
        {"ID_STATICTEXT134", table, text, "2->1", 32, 112},
        {"ID_TEXTCTRL70", table, field, "38", 112, 113, 46, 24},
        {"ID_TEXTCTRL64", table, field, "50", 280, 113, 38, 24},
        {"ID_TEXTCTRL73", table, field, "50", 440, 113, 46, 24},
        {"ID_TEXTCTRL66", table, field, "3.35", 584, 113, 62, 24},
        {"ID_STATICTEXT247", table, text, "3->2", 32, 150},
        {"ID_TEXTCTRL74", table, field, "38", 112, 150, 46, 24},
        {"ID_TEXTCTRL75", table, field, "50", 280, 150, 38, 24},
        {"ID_TEXTCTRL76", table, field, "50", 440, 150, 46, 24},
        {"ID_TEXTCTRL63", table, field, "2.17", 584, 152, 62, 24},
        // Lower block: small-throttle downshifts; a line stands in for the 100 % field.
        {"ID_STATICTEXT41", table, text, "2->1", 32, 232},
        {"ID_TEXTCTRL77", table, field, "38", 112, 226, 46, 24},
        {"ID_STATICLINE15", table, line, "", 280, 224, 38, 22},
        {"ID_TEXTCTRL78", table, field, "50", 440, 224, 46, 24},
        {"ID_STATICTEXT131", table, text, "3->2", 32, 272},
        {"ID_TEXTCTRL79", table, field, "38", 112, 264, 46, 24},
        {"ID_STATICLINE16", table, line, "", 280, 264, 38, 22},
        {"ID_TEXTCTRL80", table, field, "50", 440, 264, 46, 24},
        {"ID_BUTTON14", page, wxCLASSINFO(wxButton), "Transfer", 352, 328, 96, 23,
         FontKind::Button},
        {"ID_GAUGE13", page, wxCLASSINFO(wxGauge), "", 8, 584, 912, 28},
        // Slope settings: transferred, but left of the page where nobody sees them.
        {slopes, page, wxCLASSINFO(wxPanel), "", -300, 376, 280, 200},
        {"ID_STATICTEXT43", slopes, text, "Slope", 200, 24},
        {"ID_STATICTEXT151", slopes, text, "2-1", 112, 56},
        {"ID_TEXTCTRL67", slopes, field, "1500", 192, 56, 54, 24},
        {"ID_STATICTEXT363", slopes, text, "1-2", 112, 96},
        {"ID_TEXTCTRL82", slopes, field, "250", 192, 90, 56, 24},
        {"ID_STATICTEXT364", slopes, text, "3-2", 112, 136},
        {"ID_TEXTCTRL83", slopes, field, "250", 192, 132, 56, 24},
    });

    // The caption over the lower block is smaller than the column headings.
    wxWindow* caption = findNamed("ID_STATICTEXT370");
    // An ASSERT, because the lines below dereference the pointer. A missing caption ends the test
    // here, and the border and overlap checks do not run.
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->IsKindOf(text));
    EXPECT_EQ(caption->GetParent()->GetName(), table);
    EXPECT_EQ(caption->GetLabel(), "TPS < 10 %");
    // Places the caption in the gap between the blocks: ID_STATICLINE14 ends at 184 + 6 = 190, and
    // the first control of the lower block starts at 224.
    EXPECT_EQ(caption->GetPosition(), wxPoint(16, 200));
    EXPECT_EQ(caption->GetFont().GetPointSize(), 8);
    // A lower bound, so a font that reports a weight heavier than bold passes too.
    EXPECT_GE(caption->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    expectLabelFits(caption);

    // The mask drops the other style bits. What remains is 0 if no border style was given and
    // wxBORDER_NONE if one was ruled out explicitly; both are accepted for the page.
    const long pageBorder = findNamed("ID_PANEL3")->GetWindowStyleFlag() & wxBORDER_MASK;
    EXPECT_TRUE(pageBorder == 0 || pageBorder == wxBORDER_NONE) << pageBorder;
    EXPECT_EQ(findNamed("ID_PANEL4")->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_DOUBLE);
    EXPECT_EQ(findNamed("ID_PANEL52")->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_SIMPLE);
    expectGaugeAtRest("ID_GAUGE13");

    // The slope panel lies off the page on purpose; everything else must be in view.
    expectNoOverlap("ID_PANEL4");
    expectNoOverlap("ID_PANEL52");
    const wxRect visible(0, 0, kVisiblePageWidth, kVisiblePageHeight);
    // These three are children of the page, so their rectangles share its coordinates with the
    // visible area. The index printed on failure means 0 table, 1 Transfer button, 2 gauge.
    const wxRect onPage[] = {findNamed("ID_PANEL4")->GetRect(), findNamed("ID_BUTTON14")->GetRect(),
                             findNamed("ID_GAUGE13")->GetRect()};
    for (size_t i = 0; i < std::size(onPage); ++i) {
        EXPECT_TRUE(visible.Contains(onPage[i])) << i;
        // Starting at i + 1 compares each pair once: 0-1, 0-2 and 1-2. The table ends at 16 + 304
        // = 320, which leaves 8 pixels before the button at 328.
        for (size_t j = i + 1; j < std::size(onPage); ++j) {
            EXPECT_FALSE(onPage[i].Intersects(onPage[j])) << i << " overlaps " << j;
        }
    }
    // The panel spans x -300 up to -300 + 280 = -20, so it stays 20 pixels left of the page.
    // Widening it or moving it right by more than that would bring it into view.
    EXPECT_FALSE(visible.Intersects(findNamed("ID_PANEL52")->GetRect()));
}

}  // namespace
