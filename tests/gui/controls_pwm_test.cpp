// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the "PWM Solenoids" page as its layout builds them: the channel notebook with its
// four near-identical channel pages, the progress gauge and the off-screen help box.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>

#include <string>
#include <vector>

#include "control_table.h"

namespace {

// Holds what differs between the channel pages: control names, the first name numbers of two
// scales and a few positions. channelRows() turns one record into the expected rows of its page,
// and the test reads the same record again for the function caption and the hidden controls. The
// order of kChannels matters, because the test pairs record i with notebook page i.
struct ChannelPage {
    int channel;
    const char* page;
    const char* tpsGraph;
    const char* scalePanel;
    const char* tpsLabels;
    const char* dutyGraph;
    const char* function;
    const char* transfer;
    const char* makeDigital;
    int dutyScaleFirst;  // name number of "10"; the next ones count up, or down on channel 9
    int leftScaleFirst;  // name number of "200"
    int step;            // +1, or -1 where the scale names count down
    const char* dutyCaption;
    const char* leftMs;
    const char* bottomMs;
    const char* max;
    const char* zero;
    const char* tpsCaption;
    const char* hiddenTps;  // nullptr: the page has no line-pressure captions
    const char* hiddenPwm;
    // Read only where hiddenTps is set, so the channel 9 record can leave it empty.
    wxPoint pwmAt;
};

// The values are matched to the members by position alone. Nearly all of them are strings, so two
// swapped names would still compile and show up only as failing expectations.
const ChannelPage kChannels[] = {
    {6,
     "ID_PANEL24",
     "ID_PANEL29",
     "ID_PANEL18",
     "ID_PANEL60",
     "ID_PANEL30",
     "ID_STATICTEXT5",
     "ID_BUTTON17",
     "ID_CHECKBOX146",
     261,
     251,
     1,
     "ID_STATICTEXT118",
     "ID_STATICTEXT117",
     "ID_STATICTEXT119",
     "ID_STATICTEXT138",
     "ID_STATICTEXT137",
     "ID_STATICTEXT116",
     "ID_STATICTEXT386",
     "ID_STATICTEXT387",
     {288, 424}},
    {7,
     "ID_5",
     "ID_PANEL31",
     "ID_PANEL45",
     "ID_PANEL59",
     "ID_PANEL32",
     "ID_STATICTEXT6",
     "ID_BUTTON10",
     "ID_CHECKBOX147",
     291,
     281,
     1,
     "ID_STATICTEXT122",
     "ID_STATICTEXT121",
     "ID_STATICTEXT123",
     "ID_STATICTEXT139",
     "ID_STATICTEXT124",
     "ID_STATICTEXT120",
     "ID_STATICTEXT383",
     "ID_STATICTEXT385",
     {296, 432}},
    {8,
     "ID_PANEL26",
     "ID_PANEL33",
     "ID_PANEL46",
     "ID_PANEL58",
     "ID_PANEL34",
     "ID_STATICTEXT7",
     "ID_BUTTON15",
     "ID_CHECKBOX148",
     321,
     311,
     1,
     "ID_STATICTEXT126",
     "ID_STATICTEXT125",
     "ID_STATICTEXT129",
     "ID_STATICTEXT128",
     "ID_STATICTEXT127",
     "ID_STATICTEXT130",
     "ID_STATICTEXT388",
     "ID_STATICTEXT389",
     {504, 472}},
    {9,
     "ID_PANEL23",
     "ID_PANEL27",
     "ID_PANEL47",
     "ID_PANEL57",
     "ID_PANEL28",
     "ID_STATICTEXT8",
     "ID_BUTTON18",
     "ID_CHECKBOX149",
     230,
     205,
     -1,
     "ID_STATICTEXT220",
     "ID_STATICTEXT218",
     "ID_STATICTEXT219",
     "ID_STATICTEXT232",
     "ID_STATICTEXT231",
     "ID_STATICTEXT217",
     nullptr,
     nullptr,
     {}},
};

// The number is not padded: staticText(5) gives "ID_STATICTEXT5".
std::string staticText(int number) {
    return "ID_STATICTEXT" + std::to_string(number);
}

// Builds the rows of one channel page, 17 listed directly and 30 from the loop. The function
// caption, the "Make Digital" box and the hidden captions are not among them; the test checks
// those separately.
std::vector<ControlRow> channelRows(const ChannelPage& c) {
    const auto panel = wxCLASSINFO(wxPanel);
    const auto text = wxCLASSINFO(wxStaticText);
    // Keeps the generated names apart from page to page, as in "ID_STATICTEXT_CH6_RSCALE_0" and
    // "ID_STATICTEXT_CH7_RSCALE_0".
    const std::string tag = "ID_STATICTEXT_CH" + std::to_string(c.channel) + "_";
    // The parents are nested: the right-hand scale labels lie in scalePanel, which lies in
    // tpsGraph, which lies on the page. scalePanel starts at x 200 and is 30 px wide, so it ends
    // exactly at the 230 px client width of the graph.
    std::vector<ControlRow> rows = {
        {c.tpsGraph, c.page, panel, "", 64, 80, 232, 300},
        // Inside the bordered graph's client area (230 x 298).
        {c.scalePanel, c.tpsGraph, panel, "", 200, 0, 30, 298},
        {tag + "RSCALE_0", c.scalePanel, text, "0", 16, 280},
        {tag + "RSCALE_20", c.scalePanel, text, "20", 8, 230},
        {tag + "RSCALE_40", c.scalePanel, text, "40", 8, 168},
        {tag + "RSCALE_60", c.scalePanel, text, "60", 8, 112},
        {tag + "RSCALE_80", c.scalePanel, text, "80", 8, 60},
        {tag + "RSCALE_100", c.scalePanel, text, "100", 3, 0},
        {c.leftMs, c.page, text, "mS", 8, 184},
        {c.tpsLabels, c.page, panel, "", 45, 384, 240, 24},
        {c.tpsCaption, c.page, text, "TPS", 128, 408},
        {c.dutyGraph, c.page, panel, "", 380, 80, 230, 300},
        // The channel 9 caption carries a trailing line end and a size of its own, widened to
        // the GTK label's natural size.
        c.channel == 9 ? ControlRow{c.dutyCaption, c.page, text, "Duty\ncycle\n", 320, 176, 35, 51}
                       : ControlRow{c.dutyCaption, c.page, text, "Duty\ncycle", 320, 176},
        {c.zero, c.page, text, "0", 376, 390},
        {c.max, c.page, text, "Max", 584, 390},
        {c.bottomMs, c.page, text, "mS", 488, 408},
        {c.transfer, c.page, wxCLASSINFO(wxButton), "Transfer", 304, 448, -1, -1, FontKind::Button},
    };
    // The step decides which way the name numbers run. On channel 6 the left scale uses 251 up to
    // 260 and the duty scale 261 up to 270; on channel 9 they run from 205 down to 196 and from
    // 230 down to 221. The label texts rise with i on every page.
    for (int i = 0; i < 10; ++i) {
        // Left scale "200" (y 350) up to "2000" (y 80); duty scale "10" up to "100".
        rows.push_back({staticText(c.leftScaleFirst + c.step * i), c.page, text,
                        std::to_string(200 * (i + 1)), 30, 350 - 30 * i});
        // Uses the same y as the left scale, so labels with equal i stand level beside the two
        // graphs.
        rows.push_back({staticText(c.dutyScaleFirst + c.step * i), c.page, text,
                        std::to_string(10 * (i + 1)), 355, 350 - 30 * i});
        // "10" to "90" stand 20 px apart, from x 32 to x 192. "100" is set at 215 instead of the
        // 212 that the formula would give.
        rows.push_back({tag + "TPS_" + std::to_string(10 * (i + 1)), c.tpsLabels, text,
                        std::to_string(10 * (i + 1)), i == 9 ? 215 : 32 + 20 * i, 5});
    }
    return rows;
}

// A control that the normal layout keeps hidden.
void expectHidden(const char* name, wxClassInfo* kind, const char* parent, const char* label,
                  wxPoint at, const char* toolTip = "") {
    // Adds the control's name to each failure below, which would otherwise show only a line of
    // this shared helper.
    SCOPED_TRACE(name);
    wxWindow* window = findNamed(name);
    // Protects the uses of the pointer below. It leaves only this helper; the calling test carries
    // on with its next statement.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsKindOf(kind));
    EXPECT_EQ(window->GetParent()->GetName(), parent);
    EXPECT_EQ(window->GetLabel(), label);
    EXPECT_EQ(window->GetPosition(), at);
    // IsShown() reports the window's own flag, not whether its parents are visible. The check
    // therefore also means something on notebook pages that are not selected.
    EXPECT_FALSE(window->IsShown());
    // A window without an entry in the map counts as having an empty tooltip. With the default
    // argument, the check thus fails as soon as the control has any tooltip text.
    const auto& tips = testFrame()->toolTips();
    const auto tip = tips.find(window);
    EXPECT_EQ(tip != tips.end() ? tip->second : wxString(), toolTip);
}

// Checks all plain rows of the page at once, then walks the notebook channel by channel for fonts,
// hidden controls and overlaps, and ends with the placing of the notebook and gauge on the page.
TEST(ControlsPwm, PwmSolenoidsPage) {
    restartFrame();
    const char* page = "ID_PANEL22";
    std::vector<ControlRow> rows = {
        {"ID_NOTEBOOK2", page, wxCLASSINFO(wxNotebook), "", 8, 8, 912, 560},
        {"ID_GAUGE8", page, wxCLASSINFO(wxGauge), "", 16, 576, 896, 28},
        // Beyond the right edge of the window: it exists but is never seen.
        {"ID_TEXTCTRL65", page, wxCLASSINFO(wxTextCtrl), "Help Box", 1200, 32, 208, 528},
    };
    // Each channel adds 47 rows, so together with the three above expectControls() gets 4 * 47 + 3
    // = 191.
    for (const ChannelPage& c : kChannels) {
        const std::vector<ControlRow> channel = channelRows(c);
        rows.insert(rows.end(), channel.begin(), channel.end());
    }
    expectControls(rows);
    expectGaugeAtRest("ID_GAUGE8");
    EXPECT_TRUE(dynamic_cast<wxTextCtrl*>(findNamed("ID_TEXTCTRL65"))->IsMultiLine());

    // The cast gives null both for a missing control and for one of another class, and the
    // assertion then ends the test before the pointer is used.
    auto* channels = dynamic_cast<wxNotebook*>(findNamed("ID_NOTEBOOK2"));
    ASSERT_NE(channels, nullptr);
    // Must come before the loop, which uses the index of a record as a page index. Equality also
    // rules out an additional page that has no record.
    ASSERT_EQ(channels->GetPageCount(), std::size(kChannels));
    // Page 0 is channel 6, the first record.
    EXPECT_EQ(channels->GetSelection(), 0);
    for (size_t i = 0; i < std::size(kChannels); ++i) {
        const ChannelPage& c = kChannels[i];
        SCOPED_TRACE(c.page);
        EXPECT_EQ(channels->GetPageText(i), "Channel " + std::to_string(c.channel));
        EXPECT_EQ(channels->GetPage(i)->GetName(), c.page);

        expectGraphPanel(c.tpsGraph);
        expectGraphPanel(c.dutyGraph);

        // The function caption: 18-pt serif, wide enough for its start text.
        wxWindow* function = findNamed(c.function);
        ASSERT_NE(function, nullptr);
        EXPECT_TRUE(function->IsKindOf(wxCLASSINFO(wxStaticText)));
        EXPECT_EQ(function->GetParent()->GetName(), c.page);
        EXPECT_EQ(function->GetLabel(), "Nothing Selected");
        EXPECT_EQ(function->GetPosition(), wxPoint(280, 12));
        EXPECT_EQ(function->GetFont().GetPointSize(), 18);
        EXPECT_EQ(function->GetFont().GetFamily(), wxFONTFAMILY_ROMAN);
        // Weights are ordered numbers, so anything lighter than bold passes. This check and the
        // next one exclude a bold or italic face without demanding one exact weight or style.
        EXPECT_LT(function->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_NE(function->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
        EXPECT_TRUE(function->IsShown());
        expectLabelFits(function);

        expectHidden(c.makeDigital, wxCLASSINFO(wxCheckBox), c.page, "Make Digital", {304, 48},
                     "This feature is not active.");
        EXPECT_FALSE(dynamic_cast<wxCheckBox*>(findNamed(c.makeDigital))->GetValue());
        // IsThisEnabled() looks at the control's own state and ignores disabled parents, so the
        // result does not depend on the page around it.
        EXPECT_TRUE(findNamed(c.makeDigital)->IsThisEnabled());
        // hiddenPwm and pwmAt are read under this condition alone, so a record that sets hiddenTps
        // has to fill in both of them.
        if (c.hiddenTps) {
            expectHidden(c.hiddenTps, wxCLASSINFO(wxStaticText), c.page, "TPS", {352, 408});
            expectHidden(c.hiddenPwm, wxCLASSINFO(wxStaticText), c.page, "PWM", c.pwmAt);
        }
        expectNoOverlap(c.page);
    }

    // The notebook and the gauge share the visible page without touching.
    const wxRect visible(0, 0, kVisiblePageWidth, kVisiblePageHeight);
    // Both rectangles are relative to ID_PANEL22 and can be compared directly. By their rows the
    // notebook ends at y 8 + 560 = 568 and the gauge starts at 576, which leaves 8 px between
    // them.
    const wxRect notebook = findNamed("ID_NOTEBOOK2")->GetRect();
    const wxRect gauge = findNamed("ID_GAUGE8")->GetRect();
    EXPECT_TRUE(visible.Contains(notebook));
    EXPECT_TRUE(visible.Contains(gauge));
    EXPECT_FALSE(notebook.Intersects(gauge));
    EXPECT_FALSE(visible.Intersects(findNamed("ID_TEXTCTRL65")->GetRect()));
}

}  // namespace
