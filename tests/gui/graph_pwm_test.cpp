// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging on the PWM channel graphs through the panels' own mouse handlers: the TPS dots keep
// their columns, the duty dots their limits, a release outside the panel still ends the drag,
// and "Make Digital" keeps its bit.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <array>

#include "app/page_table.h"
#include "curve_drag.h"
#include "live/live_frame.h"
#include "model/tuning_model.h"
#include "pages/pwm_solenoids_page.h"

namespace {

// TPS and duty graphs of channels 6 to 9.
const char* const kTpsGraph[] = {"ID_PANEL29", "ID_PANEL31", "ID_PANEL33", "ID_PANEL27"};
const char* const kDutyGraph[] = {"ID_PANEL30", "ID_PANEL32", "ID_PANEL34", "ID_PANEL28"};

TuningModel& model() {
    return testFrame()->session().model();
}

// Puts every PWM curve back to its default.
void resetCurves() {
    const TuningModel defaults = defaultTuningModel();
    for (int channel = 6; channel <= 9; ++channel) {
        model().tpsCurve(channel) = defaults.tpsCurve(channel);
        model().dutyCurve(channel) = defaults.dutyCurve(channel);
    }
}

// Every channel's curves except `channel`'s are still the defaults.
void expectOtherChannelsUntouched(int channel) {
    const TuningModel defaults = defaultTuningModel();
    for (int other = 6; other <= 9; ++other) {
        if (other == channel) continue;
        EXPECT_EQ(model().tpsCurve(other), defaults.tpsCurve(other)) << "channel " << other;
        EXPECT_EQ(model().dutyCurve(other), defaults.dutyCurve(other)) << "channel " << other;
    }
}

struct DragCase {
    int channel;
    Point press;
    Point pointer;   // where the drag ends
    int point;       // dot that moves
    Point expected;  // where it ends up
};

// The TPS dot lands in its column (x 10, 190, 5, 195) at the pointer's height, held to the
// panel's 0 .. 300 when the captured pointer leaves it.
TEST(GraphPwm, TpsDotsKeepTheirColumns) {
    const DragCase cases[] = {
        {7, {0, 0}, {123, 150}, 0, {10, 150}},      {7, {200, 300}, {-50, 350}, 1, {190, 300}},
        {7, {0, 300}, {400, -40}, 2, {5, 0}},       {7, {200, 0}, {60, 120}, 3, {195, 120}},
        {6, {0, 0}, {0, 90}, 0, {10, 90}},         // nearer p0 than p2 at (0, 3)
        {6, {198, 4}, {300, 200}, 3, {195, 200}},  // nearer p3 (198, 3) than p1 (200, 0)
        {9, {200, 300}, {190, 301}, 1, {190, 300}},
    };
    restartFrame();
    for (const DragCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " press " << c.press
                                        << " pointer " << c.pointer);
        resetCurves();
        wxWindow* graph = graphWindow(kTpsGraph[c.channel - 6]);
        showPageOf(graph);
        PointList expected = model().tpsCurve(c.channel);
        expected[c.point] = c.expected;

        dragOnPanel(graph, c.press, {{c.pointer.x + 7, c.pointer.y / 2}, c.pointer});

        EXPECT_EQ(model().tpsCurve(c.channel), expected);
        expectOtherChannelsUntouched(c.channel);
    }
}

// A duty dot follows the pointer in each coordinate that lies within 11 .. 189 (x) and
// 11 .. 289 (y); the other coordinate stays.
TEST(GraphPwm, DutyDotLimits) {
    // Default duty dots: (0, 300), (3, 225), (5, 150), (6, 90), (10, 30).
    const DragCase cases[] = {
        {6, {10, 30}, {100, 100}, 4, {100, 100}},
        {6, {10, 30}, {5, 200}, 4, {10, 200}},    // x below 11: keeps x
        {6, {10, 30}, {150, 295}, 4, {150, 30}},  // y beyond 289: keeps y
        {8, {0, 300}, {189, 11}, 0, {189, 11}},   // both limits reached
        {8, {0, 300}, {190, 10}, 0, {0, 300}},    // both just outside: stays
        {9, {4, 150}, {60, 289}, 2, {60, 289}},
        {7, {6, 95}, {400, 500}, 3, {6, 90}},  // captured far outside the panel
    };
    restartFrame();
    for (const DragCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " press " << c.press
                                        << " pointer " << c.pointer);
        resetCurves();
        wxWindow* graph = graphWindow(kDutyGraph[c.channel - 6]);
        showPageOf(graph);
        PointList expected = model().dutyCurve(c.channel);
        expected[c.point] = c.expected;

        dragOnPanel(graph, c.press, {c.pointer});

        EXPECT_EQ(model().dutyCurve(c.channel), expected);
        expectOtherChannelsUntouched(c.channel);
    }
}

// A press 100 px or more from every dot picks nothing: the next drag moves the dot picked
// before. A selection left above 4 by an oil graph names no duty dot: nothing moves.
TEST(GraphPwm, PressFarAwayKeepsTheSelection) {
    restartFrame();
    wxWindow* duty = graphWindow("ID_PANEL30");
    showPageOf(duty);
    dragOnPanel(duty, {5, 150}, {{50, 150}});  // picks and moves dot 2
    dragOnPanel(duty, {200, 0}, {{80, 200}});  // 192 px from dot 4: dot 2 again
    PointList expected = defaultTuningModel().ch6DutyCurve;
    expected[2] = {80, 200};
    EXPECT_EQ(model().ch6DutyCurve, expected);

    // Only "Accumulator" ticked: a press on the shared default dot picks point 12.
    tickBox("ID_CHECKBOX169", true);
    wxWindow* compensation = graphWindow("ID_PANEL40");
    showPageOf(compensation);
    dragOnPanel(compensation, {80, 150}, {});

    wxWindow* duty7 = graphWindow("ID_PANEL32");
    showPageOf(duty7);
    dragOnPanel(duty7, {200, 0}, {{100, 100}});
    EXPECT_EQ(model().ch7DutyCurve, defaultTuningModel().ch7DutyCurve);
    EXPECT_EQ(model().ch6DutyCurve, expected);
}

// Capturing the mouse for the drag: a release outside the panel still re-arms the pick, so the
// next press picks the dot under the pointer instead of dragging the one picked before.
TEST(GraphPwm, ReleaseOutsideThePanelEndsTheDrag) {
    restartFrame();
    wxWindow* duty = graphWindow("ID_PANEL30");
    showPageOf(duty);
    testFrame()->Raise();
    settle();

    wxUIActionSimulator mouse;
    auto moveTo = [&](Point p) {
        mouse.MouseMove(duty->ClientToScreen(wxPoint(p.x, p.y)));
        settle();
    };
    moveTo({10, 30});  // dot 4
    mouse.MouseDown();
    settle();
    EXPECT_TRUE(duty->HasCapture());
    moveTo({400, 120});  // off the panel, over the page: x out of range, y taken
    mouse.MouseUp();
    settle();
    EXPECT_FALSE(duty->HasCapture());

    PointList expected = defaultTuningModel().ch6DutyCurve;
    expected[4] = {10, 120};
    EXPECT_EQ(model().ch6DutyCurve, expected);

    // The next drag starts on dot 1 and moves dot 1.
    dragOnPanel(duty, {3, 225}, {{120, 250}});
    expected[1] = {120, 250};
    EXPECT_EQ(model().ch6DutyCurve, expected);
}

// A capture taken away mid-drag (another application's grab) counts as the release.
TEST(GraphPwm, CaptureLostEndsTheDrag) {
    restartFrame();
    wxWindow* tps = graphWindow("ID_PANEL31");
    showPageOf(tps);
    sendMouse(tps, wxEVT_LEFT_DOWN, {0, 0}, true);  // dot 0
    sendMouse(tps, wxEVT_MOTION, {0, 60}, true);
    wxMouseCaptureLostEvent lost(tps->GetId());
    lost.SetEventObject(tps);
    tps->HandleWindowEvent(lost);
    if (tps->HasCapture()) tps->ReleaseMouse();

    dragOnPanel(tps, {200, 0}, {{0, 30}});  // dot 3 is picked anew
    const PointList expected = {{10, 60}, {200, 300}, {0, 300}, {195, 30}};
    EXPECT_EQ(model().ch7TpsCurve, expected);
}

// A click on "Make Digital" sets or clears its channel's bit, whatever the bits held before.
TEST(GraphPwm, MakeDigitalBits) {
    const struct {
        const char* box;
        bool ticked;
        int before;
        int after;
    } cases[] = {
        {"ID_CHECKBOX146", true, 0, 1},    {"ID_CHECKBOX149", true, 1, 9},
        {"ID_CHECKBOX147", false, 15, 13}, {"ID_CHECKBOX148", false, 4, 0},
        {"ID_CHECKBOX146", true, 1, 1},   // already set: no carry into channel 7's bit
        {"ID_CHECKBOX147", false, 5, 5},  // already clear: no borrow
    };
    restartFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " ticked " << c.ticked << " bits " << c.before);
        model().makeDigitalBits = c.before;
        tickBox(c.box, c.ticked);
        EXPECT_EQ(model().makeDigitalBits, c.after);
    }
}

}  // namespace

namespace {

// Pixels of the live dot's blue near `x` on the bottom edge of the panel as shown on screen.
int liveBluePixelsNear(wxWindow* panel, int x) {
    const wxSize size = panel->GetClientSize();
    const wxImage image = shownImage(panel);
    int blue = 0;
    for (int y = 285; y < std::min(size.y, 310); ++y) {
        for (int px = std::max(0, x - 8); px <= std::min(size.x - 1, x + 8); ++px) {
            if (image.GetRed(px, y) < 60 && image.GetGreen(px, y) < 60 &&
                image.GetBlue(px, y) > 150)
                ++blue;
        }
    }
    return blue;
}

}  // namespace

// The live dot moves along the bottom edge with the throttle: only its old and new places are
// repainted, and none is left behind; it goes when live data stop.
TEST(GraphPwm, TheLiveDotMovesWithoutATrace) {
    wxWindow* graph = graphWindow(kTpsGraph[0]);
    showPageOf(graph);
    auto& page = testFrame()->page<PwmSolenoidsPage>(kPagePwm);
    const auto showTps = [&](int tps) {
        LiveValues values;
        values.liveTps = tps;
        page.showLive(values, LiveReadouts{});
    };
    // Other lines may cross these places: what counts is the blue the dot adds. The baseline
    // waits for the first paint of a new window, which draws the axis ticks at 40 and 100.
    ASSERT_TRUE(pumpUntil([&] {
        return liveBluePixelsNear(graph, 100) > 0 && liveBluePixelsNear(graph, 40) > 0;
    })) << "the graph's axes were never drawn";
    const int at100 = liveBluePixelsNear(graph, 100), at40 = liveBluePixelsNear(graph, 40);
    showTps(50);
    EXPECT_TRUE(pumpUntil([&] { return liveBluePixelsNear(graph, 100) > at100 + 10; }));
    showTps(20);
    EXPECT_TRUE(pumpUntil([&] { return liveBluePixelsNear(graph, 40) > at40 + 10; }));
    EXPECT_TRUE(pumpUntil([&] { return liveBluePixelsNear(graph, 100) == at100; }))
        << "the dot at 50 % stayed: " << liveBluePixelsNear(graph, 100) << " against " << at100;
    page.clearLive();
    EXPECT_TRUE(pumpUntil([&] { return liveBluePixelsNear(graph, 40) == at40; }))
        << "the dot stayed after live data stopped";
}
