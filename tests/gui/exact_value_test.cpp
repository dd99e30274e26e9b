// SPDX-License-Identifier: GPL-3.0-or-later
// Exact values on every graph: a double click on a dot (or Enter) opens the dialog, typed values
// go through the graph's drag and are kept as stored; the arrow keys move the selected dot one
// stored step. The dialog is answered by a scripted asker that types into the real dialog.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "curve_drag.h"
#include "graphs/exact_value_panel.h"
#include "model/units.h"

namespace {

// What the scripted user saw in the dialog and what it typed.
struct DialogVisit {
    std::string title;
    std::string x, y;  ///< the fields as the dialog opened
    bool xEnabled = false, yEnabled = false;
    std::string stored;  ///< the stored line after typing
    bool okEnabled = false;
};

// Answers the dialog by typing `x` and `y` into a real dialog, then OK (or Cancel).
class ScriptedAsker {
public:
    ScriptedAsker(std::string x, std::string y, bool ok = true) {
        setExactValueAsker([=](wxWindow* parent, const ExactValueRequest& request) {
            ExactValueDialog dialog(parent, request);
            DialogVisit v;
            v.title = request.dot.title;
            v.x = dialog.xField()->GetValue().utf8_string();
            v.y = dialog.yField()->GetValue().utf8_string();
            v.xEnabled = dialog.xField()->IsEnabled();
            v.yEnabled = dialog.yField()->IsEnabled();
            if (v.xEnabled) dialog.xField()->SetValue(wxString::FromUTF8(x));
            if (v.yEnabled) dialog.yField()->SetValue(wxString::FromUTF8(y));
            // The line unwrapped, as one sentence.
            v.stored = dialog.storedLine()->GetLabel().utf8_string();
            std::replace(v.stored.begin(), v.stored.end(), '\n', ' ');
            v.okEnabled = dialog.okButton()->IsEnabled();
            visits.push_back(v);
            return ok && v.okEnabled ? dialog.typedValues() : std::nullopt;
        });
    }
    ~ScriptedAsker() { setExactValueAsker({}); }

    std::vector<DialogVisit> visits;
};

// A double click as the toolkit delivers it: press, release, press, double click, release.
void doubleClick(wxWindow* panel, Point at) {
    sendMouse(panel, wxEVT_LEFT_DOWN, at, true);
    sendMouse(panel, wxEVT_LEFT_UP, at, false);
    sendMouse(panel, wxEVT_LEFT_DOWN, at, true);
    sendMouse(panel, wxEVT_LEFT_DCLICK, at, true);
    sendMouse(panel, wxEVT_LEFT_UP, at, false);
}

void sendKey(wxWindow* panel, int keyCode) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = keyCode;
    key.SetEventObject(panel);
    panel->HandleWindowEvent(key);
}

std::string undoLabel() {
    return testFrame()->history().editHistory().undoLabel();
}

// The dots the cases edit.
Point economyLine0Dot3(const TuningModel& m) {
    return m.economyMap[0][2];
}
Point sportLockupOnDot4(const TuningModel& m) {
    return m.sportMap[14][3];
}
Point rpmUpshiftDot1(const TuningModel& m) {
    return m.rpmMap[0][0];
}
Point rpmUpshiftDot6(const TuningModel& m) {
    return m.rpmMap[0][5];
}
Point channel6TpsDot3(const TuningModel& m) {
    return m.ch6TpsCurve[2];
}
Point channel7TpsDot2(const TuningModel& m) {
    return m.ch7TpsCurve[1];
}
Point channel6DutyDot3(const TuningModel& m) {
    return m.ch6DutyCurve[2];
}
Point calibrationDot2(const TuningModel& m) {
    return m.oilCalibrationCurves[1];
}
Point linePressureDot2(const TuningModel& m) {
    return m.oilCompensationCurves[6];
}

struct GraphCase {
    const char* graph;  ///< panel name
    const char* tick;   ///< check box to tick first, if any
    Point dot;          ///< where the double click lands: on the dot
    const char* x;      ///< typed into the fields that are offered
    const char* y;
    std::string title, shownX, shownY, stored;  ///< what the dialog showed
    Point (*result)(const TuningModel&);        ///< the edited dot afterwards
    Point expected;
    std::string page;  ///< of the undo step
};

TEST(ExactValue, DoubleClickTypeAndOkOnEveryGraph) {
    // clang-format off
    const GraphCase cases[] = {
        {"ID_PANEL2", nullptr, {50, 225}, "30", "50",
         "Economy Map, shift up 1 to 2, dot 3", "10", "25",
         "Will be stored as 30 km/h and 50 %. Moves 3 other dots.",
         economyLine0Dot3, {150, 150}, "Economy Map"},
        {"ID_PANEL8", nullptr, {435, 90}, "", "80",
         "Sport Map, lock-up ON, dot 4", "87", "70",
         "Will be stored as 249 km/h and 80 %.",
         sportLockupOnDot4, {1249, 60}, "Sport Map"},
        {"ID_PANEL20", nullptr, {250, 300}, "4000", "",
         "RPM Shift, upshift line, dot 1", "5000", "0",
         "Will be stored as 4000 rpm and 0 %.",
         rpmUpshiftDot1, {200, 300}, "RPM Shift"},
        {"ID_PANEL31", nullptr, {200, 300}, "", "1000",
         "Channel 7 TPS graph, line A, dot 2", "100", "0",
         "Will be stored as 95 % and 1000 ms.",
         channel7TpsDot2, {190, 150}, "PWM Solenoids"},
        {"ID_PANEL30", nullptr, {5, 150}, "40", "70",
         "Channel 6 duty graph, dot 3", "2", "50",
         "Will be stored as 40 % of Max and 70 %.",
         channel6DutyDot3, {80, 90}, "PWM Solenoids"},
        {"ID_PANEL39", nullptr, {40, 105}, "2", "40",
         "Oil calibration graph, dot 2", "0.80", "65.2",
         "Will be stored as 2.00 V and 39.6 \u00b0C.",
         calibrationDot2, {100, 152}, "Oil Compensation"},
        {"ID_PANEL40", "ID_CHECKBOX171", {40, 105}, "20", "-3",
         "Oil compensation graph, Line Pressure, dot 2", "-24.0", "9",
         "Will be stored as 20.0 \u00b0C and -3 %.",
         linePressureDot2, {150, 166}, "Oil Compensation"},
    };
    // clang-format on
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.graph);
        gearBoxControllerFrame* frame = restartFrame();
        wxWindow* graph = graphWindow(c.graph);
        showPageOf(graph);
        if (c.tick) tickBox(c.tick, true);
        ScriptedAsker asker(c.x, c.y);
        doubleClick(graph, c.dot);
        ASSERT_EQ(asker.visits.size(), 1u);
        const DialogVisit& v = asker.visits[0];
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.x, c.shownX);
        EXPECT_EQ(v.y, c.shownY);
        EXPECT_EQ(v.stored, c.stored);
        EXPECT_TRUE(v.okEnabled);
        EXPECT_EQ(c.result(frame->session().model()), c.expected);
        EXPECT_EQ(undoLabel(), "Undo exact value on " + c.page);
    }
}

TEST(ExactValue, FixedCoordinatesAreShownButNotOffered) {
    restartFrame();
    wxWindow* graph = graphWindow("ID_PANEL2");
    showPageOf(graph);
    ScriptedAsker asker("", "");
    doubleClick(graph, {35, 300});  // first dot of line 0: on the bottom edge
    doubleClick(graph, {435, 90});  // last lock-up ON dot: its speed is the rule's
    ASSERT_EQ(asker.visits.size(), 2u);
    EXPECT_TRUE(asker.visits[0].xEnabled);
    EXPECT_FALSE(asker.visits[0].yEnabled);
    EXPECT_FALSE(asker.visits[1].xEnabled);
    EXPECT_TRUE(asker.visits[1].yEnabled);
}

TEST(ExactValue, MilesPerHour) {
    gearBoxControllerFrame* frame = restartFrame();
    frame->session().selectUnits(true);
    wxWindow* graph = graphWindow("ID_PANEL2");
    showPageOf(graph);
    ScriptedAsker asker("40", "25");
    doubleClick(graph, {50, 225});
    ASSERT_EQ(asker.visits.size(), 1u);
    EXPECT_EQ(asker.visits[0].x, "6.2");  // 10 km/h
    EXPECT_EQ(asker.visits[0].stored, "Will be stored as 39.8 mph and 25 %. Moves 3 other dots.");
    EXPECT_EQ(frame->session().model().economyMap[0][2], (Point{320, 225}));  // 64 km/h
}

TEST(ExactValue, TextThatIsNoNumberDisablesOkAndCancelChangesNothing) {
    struct {
        const char* x;
        const char* y;
        bool ok;  ///< the scripted user presses OK when it can
        std::string stored;
    } cases[] = {
        {"abc", "50", true, "Speed: \"abc\" is not a number."},
        {"30", "", true, "Throttle: \"\" is not a number."},
        {"1e3", "50", true, "Speed: \"1e3\" is not a number."},
        {"30", "50", false, "Will be stored as 30 km/h and 50 %. Moves 3 other dots."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        gearBoxControllerFrame* frame = restartFrame();
        wxWindow* graph = graphWindow("ID_PANEL2");
        showPageOf(graph);
        const LineSet before = frame->session().model().economyMap;
        const std::string undoBefore = undoLabel();
        ScriptedAsker asker(c.x, c.y, c.ok);
        doubleClick(graph, {50, 225});
        ASSERT_EQ(asker.visits.size(), 1u);
        EXPECT_EQ(asker.visits[0].stored, c.stored);
        EXPECT_EQ(asker.visits[0].okEnabled, c.stored.rfind("Will", 0) == 0);
        EXPECT_EQ(frame->session().model().economyMap, before);
        EXPECT_EQ(undoLabel(), undoBefore);
    }
}

TEST(ExactValue, DoubleClickAwayFromEveryDotOpensNothing) {
    gearBoxControllerFrame* frame = restartFrame();
    wxWindow* graph = graphWindow("ID_PANEL20");
    showPageOf(graph);
    ScriptedAsker asker("1000", "50");
    doubleClick(graph, {500, 150});  // 250 px from the nearest dot
    EXPECT_TRUE(asker.visits.empty());
    EXPECT_TRUE(frame->session().model().rpmMap == defaultTuningModel().rpmMap);
}

TEST(ExactValue, EnterOpensTheDialogOfTheSelectedDot) {
    gearBoxControllerFrame* frame = restartFrame();
    wxWindow* graph = graphWindow("ID_PANEL30");
    showPageOf(graph);
    dragOnPanel(graph, {10, 30}, {});  // a click picks the last duty dot
    ScriptedAsker asker("50", "50");
    sendKey(graph, WXK_RETURN);
    ASSERT_EQ(asker.visits.size(), 1u);
    EXPECT_EQ(asker.visits[0].title, "Channel 6 duty graph, dot 5");
    EXPECT_EQ(frame->session().model().ch6DutyCurve[4], (Point{100, 150}));
}

TEST(ExactValue, ArrowKeysMoveTheSelectedDotOneStoredStep) {
    struct {
        const char* graph;
        Point dot;
        std::vector<int> keys;
        Point (*result)(const TuningModel&);
        Point expected;
    } cases[] = {
        {"ID_PANEL2", {50, 225}, {WXK_RIGHT, WXK_RIGHT, WXK_UP}, economyLine0Dot3, {60, 222}},
        {"ID_PANEL2", {50, 225}, {WXK_LEFT, WXK_DOWN}, economyLine0Dot3, {45, 228}},
        // The last dot stays on the top edge.
        {"ID_PANEL20", {250, 0}, {WXK_RIGHT, WXK_DOWN}, rpmUpshiftDot6, {251, 0}},
        // Line B of channel 6: 1 % down, and held in its column.
        {"ID_PANEL29", {0, 3}, {WXK_DOWN, WXK_LEFT}, channel6TpsDot3, {5, 6}},
        {"ID_PANEL39", {40, 105}, {WXK_UP, WXK_RIGHT}, calibrationDot2, {42, 102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graph);
        gearBoxControllerFrame* frame = restartFrame();
        wxWindow* graph = graphWindow(c.graph);
        showPageOf(graph);
        dragOnPanel(graph, c.dot, {});
        for (int key : c.keys) sendKey(graph, key);
        EXPECT_EQ(c.result(frame->session().model()), c.expected);
        EXPECT_EQ(undoLabel().rfind("Undo move point on ", 0), 0u) << undoLabel();
    }
}

// Real input: a click gives the graph the keyboard; an arrow key moves the dot and leaves the
// notebook on its page; the page shortcuts still work while the graph has the focus.
TEST(ExactValue, ClickedGraphTakesTheArrowKeys) {
    gearBoxControllerFrame* frame = restartFrame();
    wxWindow* graph = graphWindow("ID_PANEL2");
    showPageOf(graph);
    frame->Raise();
    settle();
    wxUIActionSimulator input;
    input.MouseMove(graph->ClientToScreen(wxPoint(50, 225)));
    settle();
    input.MouseClick();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == graph; }, 2000))
        << "the clicked graph has the keyboard";
    input.Char(WXK_RIGHT);
    input.Char(WXK_UP);
    ASSERT_TRUE(pumpUntil(
        [&] {
            return frame->session().model().economyMap[0][2] == Point{55, 222};
        },
        2000))
        << frame->session().model().economyMap[0][2].x << ","
        << frame->session().model().economyMap[0][2].y;
    EXPECT_EQ(frame->notebook()->GetSelection(), kPageEconomyMap);
    EXPECT_EQ(wxWindow::FindFocus(), graph);

    EXPECT_TRUE(frame->shortcuts().enabled());
    input.KeyDown('S');
    EXPECT_TRUE(
        pumpUntil([&] { return frame->notebook()->GetSelection() == kPageSportMap; }, 2000));
    input.KeyUp('S');
    pumpUntil([] { return !wxGetKeyState(static_cast<wxKeyCode>('S')); }, 2000);
    EXPECT_EQ(frame->notebook()->GetSelection(), kPageSportMap);
}

// The dialog at its longest (speed in mph, neighbours pushed, kept from the typed value): every
// control shows its whole text and none covers another.
TEST(ExactValue, DialogLayoutHoldsItsLongestTexts) {
    gearBoxControllerFrame* frame = restartFrame();
    frame->session().selectUnits(true);
    TuningModel& model = frame->session().model();
    GraphEditState state;
    state.selectedLine = 0;
    state.selectedPoint = 2;
    ExactGraph economy;
    ExactPoint exact(model, state, economy);
    ExactValueDialog dialog(frame, ExactValueRequest{*exact.selectedDot(), [&](ExactValues v) {
                                                         return exact.preview(v);
                                                     }});
    dialog.xField()->SetValue("300");
    dialog.yField()->SetValue("-20");
    dialog.Show();
    settle();
    const std::string stored = dialog.storedLine()->GetLabel().utf8_string();
    EXPECT_NE(stored.find("keeps the dot"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Moves 3 other dots"), std::string::npos) << stored;

    std::vector<wxWindow*> shown;
    for (wxWindow* child : dialog.GetChildren()) {
        if (!child->IsShown()) continue;
        shown.push_back(child);
        const wxRect r = child->GetRect();
        EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(r)) << child->GetLabel();
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            // Every line of a label fits its control.
            wxClientDC dc(text);
            dc.SetFont(text->GetFont());
            const wxSize needed = dc.GetMultiLineTextExtent(text->GetLabel());
            int lines = 1;
            for (wxUniChar ch : text->GetLabel()) lines += ch == '\n';
            EXPECT_GE(r.width, needed.x) << text->GetLabel();
            EXPECT_GE(r.height, lines * text->GetCharHeight()) << text->GetLabel();
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                << shown[i]->GetLabel() << " / " << shown[j]->GetLabel();
        }
    }
    dialog.Hide();
}

}  // namespace
