// SPDX-License-Identifier: GPL-3.0-or-later
// "Compare with map file..." and "Stop comparing": the compared file reaches every graph panel,
// the fields that differ are tinted with the other value in their tool tip (whether user tips
// are on or not), nothing of the calibration changes, and stopping gives everything back.

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "files/map_file.h"
#include "graphs/curve_graph_panel.h"
#include "gui_test_support.h"
#include "model/notifier.h"
#include "pages/oil_compensation_page.h"
#include "pages/shift_map_page.h"

namespace {

void tickToolTips(bool on) {
    clickCheckBox("ID_CHECKBOX172", on, Then::Settle);
}

// A field as the comparison leaves it: its own background colour, if any, and its tool tip.
struct FieldLook {
    std::string colour;
    std::string tip;
    bool operator==(const FieldLook& o) const { return colour == o.colour && tip == o.tip; }
};
void PrintTo(const FieldLook& f, std::ostream* os) {
    *os << "{" << f.colour << ", \"" << f.tip << "\"}";
}
FieldLook look(const char* name) {
    wxWindow* field = findNamed(name);
    if (!field) return {"missing", ""};
    const wxToolTip* tip = field->GetToolTip();
    return {field->UseBgCol()
                ? field->GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX).utf8_string()
                : "default",
            tip ? tip->GetTip().utf8_string() : ""};
}

// The colour a graph paints at `p`, as "#RRGGBB".
std::string paintedAt(CurveGraphPanel* panel, Point p) {
    wxBitmap bitmap(panel->window()->GetClientSize(), 24);
    {
        wxMemoryDC dc(bitmap);
        panel->paint(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y))
        .GetAsString(wxC2S_HTML_SYNTAX)
        .utf8_string();
}

std::vector<CurveGraphPanel*> everyGraph(gearBoxControllerFrame* frame) {
    std::vector<CurveGraphPanel*> panels = frame->page<ShiftMapPage>(kPageEconomyMap).graphPanels();
    for (CurveGraphPanel* p : frame->page<ShiftMapPage>(kPageSportMap).graphPanels())
        panels.push_back(p);
    for (CurveGraphPanel* p : frame->page<OilCompensationPage>(kPageOilCompensation).graphPanels())
        panels.push_back(p);
    return panels;
}

class CompareWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousLog = wxLog::SetActiveTarget(&log);
        frame = restartFrame();
        frame->setNotifier(&messages);
        frame->session().setMapPathAsker(
            [this](CalibrationSession::MapFileDialog) { return answer; });
        // The other file: final drive 3.73 (a field without a tool tip of its own), "Max RPM
        // after gear down" 4100 (one with), one economy-map point moved.
        TuningModel model = defaultTuningModel();
        model.economyMap[2][3] = {300, 150};
        ControlSettings settings;
        settings.finalDriveRatio = "3.73";
        settings.maxRpmAfterGearDown = "4100";
        const MapFileEncoding file = encodeMapFile(model, settings);
        ASSERT_TRUE(file.ok) << file.message;
        ASSERT_TRUE(writeFileAtomically(other, file.bytes).ok);
    }
    void TearDown() override {
        wxLog::SetActiveTarget(m_previousLog);
        if (frame) {
            frame->setNotifier(nullptr);
            frame->session().setMapPathAsker(nullptr);
        }
        std::remove(other.c_str());
    }

    bool stopItemEnabled() {
        return frame->GetMenuBar()->FindItem(XRCID("idMenuStopComparing"))->IsEnabled();
    }

    const std::string other = workingDirectory() + "/other.txt";
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
    LogRecorder log;
    std::optional<std::string> answer;

private:
    wxLog* m_previousLog = nullptr;
};

TEST_F(CompareWindow, TintsWhatDiffersAndStopsCleanly) {
    tickToolTips(true);
    const std::string layoutTip = look("ID_TEXTCTRL6").tip;
    ASSERT_NE(layoutTip, "");
    EXPECT_EQ(look("ID_TEXTCTRL10").tip, "");
    tickToolTips(false);
    const FieldLook untouched{"default", ""};
    EXPECT_EQ(look("ID_TEXTCTRL10"), untouched);
    EXPECT_EQ(look("ID_TEXTCTRL6"), untouched);
    const TuningModel before = frame->session().model();
    EXPECT_FALSE(stopItemEnabled());

    answer = other;
    chooseMenu("idMenuCompareMap", Then::Settle);
    ASSERT_NE(frame->comparison().comparedModel(), nullptr) << log.errors.size();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(stopItemEnabled());
    // Read-only: the window's calibration is as it was; the graphs draw the other one.
    EXPECT_EQ(frame->session().model().economyMap, before.economyMap);
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL10")->GetValue(), "3.26");
    EXPECT_EQ(frame->comparison().comparedModel()->economyMap[2][3], (Point{300, 150}));
    for (CurveGraphPanel* panel : everyGraph(frame))
        EXPECT_EQ(panel->comparison(), frame->comparison().comparedModel())
            << panel->window()->GetName();
    // The other file's moved dot is drawn in grey where the window's map has nothing.
    CurveGraphPanel* economy = frame->page<ShiftMapPage>(kPageEconomyMap).graphPanels().front();
    const std::string background = paintedAt(economy, Point{740, 290});
    EXPECT_EQ(paintedAt(economy, Point{300, 150}), "#B9B9B9");

    // Tips are off: the tint and the other value alone. Switched on, the other value leads the
    // field's tip.
    const std::string tint = "#FFF7B8";
    EXPECT_EQ(look("ID_TEXTCTRL10"), (FieldLook{tint, "Compared file: 3.73"}));
    EXPECT_EQ(look("ID_TEXTCTRL6"), (FieldLook{tint, "Compared file: 4100"}));
    EXPECT_EQ(look("ID_TEXTCTRL11"), untouched) << "the 1st gear ratio is the same";
    tickToolTips(true);
    EXPECT_EQ(look("ID_TEXTCTRL10"), (FieldLook{tint, "Compared file: 3.73"}));
    EXPECT_EQ(look("ID_TEXTCTRL6"), (FieldLook{tint, "Compared file: 4100\n\n" + layoutTip}));
    tickToolTips(false);
    EXPECT_EQ(look("ID_TEXTCTRL6"), (FieldLook{tint, "Compared file: 4100"}));
    tickToolTips(true);

    // The tint follows an edit: typed to the other file's value, the field is the same.
    named<wxTextCtrl>("ID_TEXTCTRL10")->SetValue("3.73");
    settle();
    EXPECT_EQ(look("ID_TEXTCTRL10").colour, "default");
    named<wxTextCtrl>("ID_TEXTCTRL10")->SetValue("3.26");
    settle();
    EXPECT_EQ(look("ID_TEXTCTRL10").colour, tint);

    chooseMenu("idMenuStopComparing", Then::Settle);
    EXPECT_EQ(frame->comparison().comparedModel(), nullptr);
    EXPECT_FALSE(stopItemEnabled());
    for (CurveGraphPanel* panel : everyGraph(frame))
        EXPECT_EQ(panel->comparison(), nullptr) << panel->window()->GetName();
    EXPECT_EQ(paintedAt(economy, Point{300, 150}), background);
    EXPECT_EQ(look("ID_TEXTCTRL10"), untouched);
    EXPECT_EQ(look("ID_TEXTCTRL6"), (FieldLook{"default", layoutTip}));
    tickToolTips(false);
    EXPECT_EQ(look("ID_TEXTCTRL6"), untouched);
}

TEST_F(CompareWindow, AFileThatCannotBeUsedKeepsTheComparison) {
    answer = other;
    chooseMenu("idMenuCompareMap", Then::Settle);
    const TuningModel* compared = frame->comparison().comparedModel();
    ASSERT_NE(compared, nullptr);

    answer = workingDirectory() + "/none.txt";
    chooseMenu("idMenuCompareMap", Then::Settle);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("Cannot open file '" + *answer + "'."),
              std::string::npos)
        << messages.messages[0].text;
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    EXPECT_EQ(frame->comparison().comparedModel(), compared);
    EXPECT_EQ(look("ID_TEXTCTRL10").colour, "#FFF7B8");

    answer.reset();  // Cancel
    chooseMenu("idMenuCompareMap", Then::Settle);
    EXPECT_EQ(frame->comparison().comparedModel(), compared);

    // A window closed while it compares.
    frame->setNotifier(nullptr);
    frame->session().setMapPathAsker(nullptr);
    frame = nullptr;
    restartFrame();
}

}  // namespace

// An open and its undo replace the calibration without a control event; the tints follow.
TEST_F(CompareWindow, TheTintsFollowAnOpenAndItsUndo) {
    answer = other;
    chooseMenu("idMenuCompareMap", Then::Settle);
    ASSERT_NE(frame->comparison().comparedModel(), nullptr);
    const std::string tint = "#FFF7B8";
    EXPECT_EQ(look("ID_TEXTCTRL10").colour, tint);

    ASSERT_TRUE(frame->session().openMapFromPc(other));  // the window now holds the compared file
    EXPECT_EQ(look("ID_TEXTCTRL10").colour, "default");
    frame->history().onUndo();
    settle();
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL10")->GetValue(), "3.26");
    EXPECT_EQ(look("ID_TEXTCTRL10").colour, tint);
}
