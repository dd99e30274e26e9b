// SPDX-License-Identifier: GPL-3.0-or-later
// Economy and Sport Map graphs driven through their mouse handlers: picking, dragging with
// pushed neighbours, the read-outs of both pages, the speed-axis scroll and what gets drawn.

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "app/page_table.h"
#include "graph_mouse.h"
#include "graphs/shift_map_panel.h"
#include "gui_test_support.h"
#include "model/notifier.h"
#include "pages/shift_map_page.h"

namespace {

std::string points(const PointList& line) {
    std::string out;
    for (const Point& p : line) out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return out;
}

// Shows a shift-map page, as the user would before dragging on it, and returns its graph.
wxWindow* showGraph(const ShiftMapControls& page) {
    testFrame()->notebook()->SetSelection(page.kind == ShiftMapKind::Economy ? kPageEconomyMap
                                                                             : kPageSportMap);
    settle();
    return findNamed(page.graph);
}

void clearReadouts() {
    for (const ShiftMapControls* page : {&kEconomyMapControls, &kSportMapControls}) {
        for (const char* field : {page->tpsReadout, page->speedReadout, page->rpmReadout}) {
            named<wxTextCtrl>(field)->ChangeValue("");
        }
    }
}

LineSet& mapOf(const ShiftMapControls& page) {
    TuningModel& model = testFrame()->session().model();
    return page.kind == ShiftMapKind::Economy ? model.economyMap : model.sportMap;
}

// Default line 0 (up 1 -> 2) and the lock-up ON line, in graph pixels.
const PointList kLine0 = {{35, 300}, {45, 240}, {50, 225}, {110, 114}, {135, 39}, {140, 0}};
const PointList kLockup = {{250, 300}, {250, 135}, {325, 90}, {435, 90}};

struct DragCase {
    const char* what;
    int gearCount;
    int speedOffset;
    std::vector<Point> earlierPick;  ///< a press and release before the drag, if any
    Point press;
    Point to;  ///< one motion with the button held, then the release
    int line;
    PointList expected;
    const char* tps;  ///< read-outs after the drag ("" when the step moved nothing)
    const char* speed;
};

const DragCase kDragCases[] = {
    {"first dot keeps to the bottom edge",
     3,
     0,
     {},
     {35, 300},
     {20, 250},
     0,
     {{20, 300}, {45, 240}, {50, 225}, {110, 114}, {135, 39}, {140, 0}},
     "0",
     "4"},
    {"first dot pushes the later dots right",
     3,
     0,
     {},
     {35, 300},
     {60, 250},
     0,
     {{60, 300}, {60, 240}, {60, 225}, {110, 114}, {135, 39}, {140, 0}},
     "0",
     "12"},
    {"last dot keeps to the top edge",
     3,
     0,
     {},
     {140, 0},
     {150, 50},
     0,
     {{35, 300}, {45, 240}, {50, 225}, {110, 114}, {135, 39}, {150, 0}},
     "100",
     "30"},
    {"last dot pushes the earlier dots left",
     3,
     0,
     {},
     {140, 0},
     {100, 30},
     0,
     {{35, 300}, {45, 240}, {50, 225}, {100, 114}, {100, 39}, {100, 0}},
     "100",
     "20"},
    {"middle dot stops at its upper neighbour's height",
     3,
     0,
     {},
     {50, 225},
     {60, 100},
     0,
     {{35, 300}, {45, 240}, {60, 114}, {110, 114}, {135, 39}, {140, 0}},
     "62",
     "12"},
    {"middle dot stops at its lower neighbour's height",
     3,
     0,
     {},
     {50, 225},
     {48, 260},
     0,
     {{35, 300}, {45, 240}, {48, 240}, {110, 114}, {135, 39}, {140, 0}},
     "20",
     "9"},
    {"middle dot carries its right neighbours along",
     3,
     0,
     {},
     {50, 225},
     {138, 150},
     0,
     {{35, 300}, {45, 240}, {138, 150}, {138, 114}, {138, 39}, {140, 0}},
     "50",
     "27"},
    {"middle dot carries its left neighbours along",
     3,
     0,
     {},
     {110, 114},
     {40, 150},
     0,
     {{35, 300}, {40, 240}, {40, 225}, {40, 150}, {135, 39}, {140, 0}},
     "50",
     "8"},
    // Lock-up is off, so these dots are not drawn, yet they are picked and dragged.
    {"hidden lock-up first dot follows the pointer",
     3,
     0,
     {},
     {250, 300},
     {200, 280},
     14,
     {{200, 280}, {250, 135}, {325, 90}, {435, 90}},
     "6",
     "40"},
    {"lock-up last dot below its neighbour stays",
     3,
     0,
     {},
     {435, 90},
     {440, 120},
     14,
     kLockup,
     "60",
     "88"},
    {"lock-up last dot above its neighbour goes to 249.8 km/h",
     3,
     0,
     {},
     {435, 90},
     {440, 60},
     14,
     {{250, 300}, {250, 135}, {325, 90}, {1249, 60}},
     "80",
     "88"},
    // The press at line 0's second dot picks it with three gears; with one gear no shift line
    // is a candidate, nothing lies within reach, and the lock-up dot picked before moves.
    {"three gears: the shift-line dot is picked",
     3,
     0,
     {{250, 135}},
     {45, 240},
     {60, 200},
     0,
     {{35, 300}, {60, 225}, {60, 225}, {110, 114}, {135, 39}, {140, 0}},
     "25",
     "12"},
    {"one gear: only lock-up dots can be picked",
     1,
     0,
     {{250, 135}},
     {45, 240},
     {60, 200},
     14,
     {{60, 300}, {60, 200}, {325, 90}, {435, 90}},
     "33",
     "12"},
    {"one gear: the shift line stays",
     1,
     0,
     {{250, 135}},
     {45, 240},
     {60, 200},
     0,
     kLine0,
     "33",
     "12"},
    {"scrolled 20 km/h: dots are picked where they are shown",
     3,
     20,
     {},
     {10, 114},
     {20, 114},
     0,
     {{35, 300}, {45, 240}, {50, 225}, {120, 114}, {135, 39}, {140, 0}},
     "62",
     "24"},
    {"scrolled to -20 km/h: no dot goes below 0 km/h",
     3,
     -20,
     {},
     {150, 225},
     {50, 225},
     0,
     kLine0,
     "",
     ""},
    {"pointer under the panel moves nothing", 3, 0, {}, {50, 225}, {50, 301}, 0, kLine0, "", ""},
};

TEST(ShiftMapGraph, DragRules) {
    restartFrame();
    for (const ShiftMapControls* page : {&kEconomyMapControls, &kSportMapControls}) {
        wxWindow* graph = showGraph(*page);
        for (const DragCase& c : kDragCases) {
            TuningModel& model = testFrame()->session().model();
            installDefaultMaps(model);
            model.gearCount = c.gearCount;
            model.lockupEnabled = false;
            testFrame()->page<ShiftMapPage>(kPageEconomyMap).setSpeedOffset(c.speedOffset);
            for (Point at : c.earlierPick) dragOnPanel(graph, at, {});
            clearReadouts();

            dragOnPanel(graph, c.press, {c.to});

            EXPECT_EQ(points(mapOf(*page)[c.line]), points(c.expected))
                << page->graph << ": " << c.what;
            EXPECT_EQ(text(page->tpsReadout), c.tps) << page->graph << ": " << c.what;
            EXPECT_EQ(text(page->speedReadout), c.speed) << page->graph << ": " << c.what;
        }
        testFrame()->page<ShiftMapPage>(kPageEconomyMap).setSpeedOffset(0);
    }
}

// Writes a Main Setup value as the user would leave it, without running its handlers.
void setMainSetup(const char* ratio1, const char* finalDrive) {
    named<wxTextCtrl>("ID_TEXTCTRL11")->ChangeValue(ratio1);
    named<wxTextCtrl>("ID_TEXTCTRL10")->ChangeValue(finalDrive);
    named<wxChoice>("ID_CHOICE1")->SetStringSelection("205");
    named<wxChoice>("ID_CHOICE2")->SetStringSelection("16");
    named<wxChoice>("ID_CHOICE3")->SetStringSelection("55");
    testFrame()->session().model().tyreSettingsChanged = true;
}

struct ReadoutCase {
    const char* what;
    const ShiftMapControls* page;
    bool imperial;
    Point press;
    Point to;
    const char* help;
    const char* tps;
    const char* speed;
    const char* rpm;
};

TEST(ShiftMapGraph, ReadoutsReachBothPages) {
    const char* upHelp = "This line represents a shift up from\ngear 1 to 2";
    const char* lockupHelp = "This line represents the ON points\n for TC Lockup";
    const ReadoutCase cases[] = {
        // 100 km/h in a 1.00 gear, final drive 3.26, 205/55 R16: 2735 rpm.
        {"economy, last dot to 100 km/h",
         &kEconomyMapControls,
         false,
         {140, 0},
         {500, 0},
         upHelp,
         "100",
         "100",
         "2735"},
        {"imperial units show 62 for 100 km/h",
         &kEconomyMapControls,
         true,
         {140, 0},
         {500, 0},
         upHelp,
         "100",
         "62",
         "2735"},
        // Lock-up lines keep the ratio of the line dragged before.
        {"sport, lock-up dot at 88 km/h",
         &kSportMapControls,
         false,
         {250, 135},
         {440, 100},
         lockupHelp,
         "66",
         "88",
         "2407"},
    };
    gearBoxControllerFrame* frame = restartFrame();
    setMainSetup("1.00", "3.26");
    for (const ReadoutCase& c : cases) {
        if (c.imperial) {
            frame->session().selectUnits(true);
        } else {
            frame->session().selectUnits(false);
        }
        wxWindow* graph = showGraph(*c.page);
        frame->Refresh();
        frame->Update();
        settle();
        EXPECT_NEAR(frame->session().model().tyreDiameter, 24.878f, 0.001f)
            << "read by the page paint";
        installDefaultMaps(frame->session().model());
        clearReadouts();

        dragOnPanel(graph, c.press, {c.to});

        EXPECT_EQ(text(c.page->tpsReadout), c.tps) << c.what;
        EXPECT_EQ(text(c.page->speedReadout), c.speed) << c.what;
        for (const ShiftMapControls* page : {&kEconomyMapControls, &kSportMapControls}) {
            EXPECT_EQ(text(page->helpBox), c.help) << c.what << ", " << page->helpBox;
            EXPECT_EQ(text(page->rpmReadout), c.rpm) << c.what << ", " << page->rpmReadout;
        }
    }
    frame->session().selectUnits(false);
}

// A ratio that is not a number opens no box while the mouse is held: the drag goes on and the
// RPM read-outs keep the gear's last good ratio, or show "-" when it never read as a number.
TEST(ShiftMapGraph, BadGearRatioOpensNoBoxDuringADrag) {
    const struct {
        const char* what;
        const char* goodBefore;  // the ratio of an earlier drag; nullptr for none
        const char* bad;
        const char* rpm;
    } cases[] = {
        {"decimal comma, never good", nullptr, "2,5", "-"},
        {"two points, never good", nullptr, "3.7.1", "-"},
        {"decimal comma after 1.00", "1.00", "2,5", "2735"},
        {"empty after 1.00", "1.00", "", "2735"},
        {"a point alone after 1.00", "1.00", ".", "2735"},
    };
    for (const auto& c : cases) {
        gearBoxControllerFrame* frame = restartFrame();
        RecordingNotifier messages;
        frame->setNotifier(&messages);
        setMainSetup(c.goodBefore ? c.goodBefore : c.bad, "3.26");
        wxWindow* graph = showGraph(kEconomyMapControls);
        frame->Refresh();
        frame->Update();
        settle();
        if (c.goodBefore) {
            dragOnPanel(graph, {140, 0}, {{500, 0}});
            installDefaultMaps(frame->session().model());
            named<wxTextCtrl>("ID_TEXTCTRL11")->ChangeValue(c.bad);
        }
        clearReadouts();

        dragOnPanel(graph, {140, 0}, {{500, 0}});
        frame->setNotifier(nullptr);

        EXPECT_TRUE(messages.messages.empty())
            << c.what << ": " << (messages.messages.empty() ? "" : messages.messages[0].text);
        EXPECT_NE(mapOf(kEconomyMapControls)[0], kLine0) << c.what << ": the drag moved the dot";
        EXPECT_EQ(text(kEconomyMapControls.speedReadout), "100") << c.what;
        for (const ShiftMapControls* page : {&kEconomyMapControls, &kSportMapControls}) {
            EXPECT_EQ(text(page->rpmReadout), c.rpm) << c.what << ", " << page->rpmReadout;
        }
    }
}

struct ScrollCase {
    const char* button;
    int clicks;
    int offset;
    const char* labels[3];
};

TEST(ShiftMapGraph, ScrollStaysWithinLimitsAndRelabelsBothPages) {
    const ScrollCase cases[] = {
        {"ID_BUTTON30", 1, 10, {"10", "85", "160"}},      // economy '>>'
        {"ID_BUTTON32", 10, 110, {"110", "185", "260"}},  // sport '>>' up to the limit
        {"ID_BUTTON30", 1, 110, {"110", "185", "260"}},   // '>>' at 110 changes nothing
        {"ID_BUTTON31", 13, -20, {"-20", "55", "130"}},   // sport '<<' down to the limit
        {"ID_BUTTON29", 1, -20, {"-20", "55", "130"}},    // '<<' at -20 changes nothing
    };
    gearBoxControllerFrame* frame = restartFrame();
    for (const ScrollCase& c : cases) {
        for (int i = 0; i < c.clicks; ++i) clickButton(c.button);
        EXPECT_EQ(frame->page<ShiftMapPage>(kPageEconomyMap).speedOffset(), c.offset)
            << c.button << " x" << c.clicks;
        for (const ShiftMapControls* page : {&kEconomyMapControls, &kSportMapControls}) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(named<wxStaticText>(page->speedLabels[i])->GetLabel(), c.labels[i])
                    << c.button << " x" << c.clicks << ", " << page->speedLabels[i];
            }
        }
    }
}

// What the graph paint puts at one pixel: the panel background or ink.
struct PaintCase {
    const char* what;
    int gearCount;
    bool lockupEnabled;
    int speedOffset;
    wxPoint pixel;
    bool inked;
    size_t mapLines = 16;  ///< lines the map holds (a file or dump may give fewer)
};

TEST(ShiftMapGraph, PaintShowsWhatTheMapAndSettingsSay) {
    const PaintCase cases[] = {
        {"250 km/h marker at offset 110", 3, false, 110, {700, 150}, true},
        {"no marker at offset 100", 3, false, 100, {700, 150}, false},
        {"line 0 dot with three gears", 3, false, 0, {130, 39}, true},
        {"no line 0 dot with one gear", 1, false, 0, {130, 39}, false},
        {"line 0 segment with three gears", 3, false, 0, {80, 170}, true},
        {"no line 0 segment with one gear", 1, false, 0, {80, 170}, false},
        {"lock-up dot while lock-up is on", 3, true, 0, {320, 90}, true},
        {"no lock-up dot while lock-up is off", 3, false, 0, {320, 90}, false},
        {"lock-up guide to the panel's end", 3, true, 0, {700, 299}, true},
        {"scrolled line 0 dot", 3, false, 20, {135 - 100 - 5, 39}, true},
        // Gear counts from a file or dump draw the lines the map holds and no more.
        {"gear count 200 draws line 0", 200, false, 0, {130, 39}, true},
        {"gear count 0 draws no line", 0, false, 0, {130, 39}, false},
        {"gear count 9 on a map of one line", 9, true, 0, {130, 39}, true, 1},
        {"no lock-up line on a map of one line", 9, true, 0, {320, 90}, false, 1},
    };
    for (const PaintCase& c : cases) {
        TuningModel model = defaultTuningModel();
        model.economyMap.resize(c.mapLines);
        model.gearCount = c.gearCount;
        model.lockupEnabled = c.lockupEnabled;
        wxBitmap bitmap(graphWidth, graphHeight, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            paintShiftGraph(dc, model,
                            ShiftGraphView{ShiftMapKind::Economy, c.speedOffset, std::nullopt});
        }
        const wxImage image = bitmap.ConvertToImage();
        const bool inked = image.GetRed(c.pixel.x, c.pixel.y) < 250 ||
                           image.GetGreen(c.pixel.x, c.pixel.y) < 250 ||
                           image.GetBlue(c.pixel.x, c.pixel.y) < 250;
        EXPECT_EQ(inked, c.inked) << c.what << " at " << c.pixel.x << "," << c.pixel.y;
    }
}

// A drag whose release happens outside the panel still ends: the next press picks afresh
// instead of dragging the dot picked before.
TEST(ShiftMapGraph, ReleaseOutsideThePanelEndsTheDrag) {
    gearBoxControllerFrame* frame = restartFrame();
    wxWindow* graph = showGraph(kEconomyMapControls);
    frame->Raise();
    settle();
    auto screen = [graph](Point p) { return graph->ClientToScreen(wxPoint(p.x, p.y)); };
    wxUIActionSimulator mouse;
    auto step = [&](auto action) {
        action();
        settle();
    };
    // Line 0's fourth dot, released under the graph over the page.
    step([&] { mouse.MouseMove(screen({110, 114})); });
    step([&] { mouse.MouseDown(); });
    EXPECT_TRUE(graph->HasCapture()) << "the drag holds the mouse";
    step([&] { mouse.MouseMove(screen({115, 114})); });
    // The X server may merge two quick motions into the second one: the first must have
    // arrived before the pointer leaves the panel.
    const LineSet& moved = frame->session().model().economyMap;
    EXPECT_TRUE(pumpUntil([&] { return moved[0][3] == Point{115, 114}; }));
    step([&] { mouse.MouseMove(screen({115, 330})); });
    step([&] { mouse.MouseUp(); });
    EXPECT_FALSE(graph->HasCapture());
    // Line 2's fourth dot.
    step([&] { mouse.MouseMove(screen({225, 90})); });
    step([&] { mouse.MouseDown(); });
    step([&] { mouse.MouseMove(screen({230, 90})); });
    step([&] { mouse.MouseUp(); });

    const LineSet& map = frame->session().model().economyMap;
    EXPECT_EQ(map[0][3], (Point{115, 114})) << "moved by the first drag only";
    EXPECT_EQ(map[2][3], (Point{230, 90})) << "picked by the second press";
}

TEST(ShiftMapGraph, LostCaptureEndsTheDrag) {
    gearBoxControllerFrame* frame = restartFrame();
    wxWindow* graph = showGraph(kEconomyMapControls);
    sendMouse(graph, wxEVT_LEFT_DOWN, {110, 114}, true);
    EXPECT_TRUE(graph->HasCapture());
    wxMouseCaptureLostEvent lost(graph->GetId());
    lost.SetEventObject(graph);
    graph->HandleWindowEvent(lost);
    dragOnPanel(graph, {225, 90}, {{230, 90}});

    const LineSet& map = frame->session().model().economyMap;
    EXPECT_EQ(map[0][3], (Point{110, 114}));
    EXPECT_EQ(map[2][3], (Point{230, 90})) << "the press after the lost capture picks";
}

}  // namespace
