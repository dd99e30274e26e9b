// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging on the Oil Compensation graphs through the panels' own mouse handlers: which dots a
// press may pick by the check boxes, the read-out of a drag, "Set Curve", and the compensation
// graph's cached curves behind their refit flags.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <string>

#include "curve_drag.h"
#include "graphs/oil_curve_editor.h"
#include "model/tuning_model.h"
#include "pages/oil_compensation_page.h"

namespace {

const char* const kCalibrationGraph = "ID_PANEL39";
const char* const kCompensationGraph = "ID_PANEL40";

TuningModel& model() {
    return testFrame()->session().model();
}

// Ticks the three boxes as clicks would, in the order "Torque Converter", "Line Pressure",
// "Accumulator".
void tickBoxes(CompensationBoxes boxes) {
    const std::pair<const char*, bool> ticks[] = {{"ID_CHECKBOX170", boxes.converter},
                                                  {"ID_CHECKBOX171", boxes.linePressure},
                                                  {"ID_CHECKBOX169", boxes.accumulator}};
    for (const auto& [name, ticked] : ticks) tickBox(name, ticked);
}

std::string readout() {
    return dynamic_cast<wxTextCtrl*>(graphWindow("ID_TEXTCTRL47"))->GetValue().utf8_string();
}

// The three compensation curves share their default dots, so a press on one of them picks the
// lowest index among the ticked curves; with no box ticked the selection stays where the
// calibration graph left it (0). The drag that follows shows which dot was picked.
TEST(GraphOil, PickByCheckBoxes) {
    const struct {
        CompensationBoxes boxes;
        int picked;
    } cases[] = {
        {{true, true, true}, 3},    {{true, true, false}, 3},   {{true, false, true}, 3},
        {{true, false, false}, 3},  {{false, true, true}, 8},   {{false, true, false}, 8},
        {{false, false, true}, 13}, {{false, false, false}, 0},
    };
    restartFrame();
    wxWindow* calibration = graphWindow(kCalibrationGraph);
    wxWindow* compensation = graphWindow(kCompensationGraph);
    showPageOf(compensation);
    const PointList defaults = model().oilCompensationCurves;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "converter " << c.boxes.converter << " line pressure "
                                        << c.boxes.linePressure << " accumulator "
                                        << c.boxes.accumulator << ": expect " << c.picked);
        dragOnPanel(calibration, {20, 90}, {});  // selects point 0
        tickBoxes(c.boxes);
        dragOnPanel(compensation, {120, 180}, {{300, 50}});  // dot 3, 8 and 13 lie at (120, 180)

        PointList expected = defaults;
        expected[c.picked] = {300, 50};
        EXPECT_EQ(model().oilCompensationCurves, expected);
        model().oilCompensationCurves = defaults;
    }
}

// With "Line Pressure" unticked, a press right on its moved dot picks the nearest ticked dot
// within 100 px instead, or nothing.
TEST(GraphOil, UntickedDotsAreNeverPicked) {
    restartFrame();
    wxWindow* compensation = graphWindow(kCompensationGraph);
    showPageOf(compensation);
    model().oilCompensationCurves[7] = {300, 60};
    tickBoxes({true, false, true});
    dragOnPanel(compensation, {300, 60}, {{250, 70}});  // every ticked dot is over 200 px away
    EXPECT_EQ(model().oilCompensationCurves[7], (Point{300, 60}));
    EXPECT_EQ(model().oilCompensationCurves[0], (Point{250, 70}));  // the selection at start
}

// The drag read-out: volts and degrees on the calibration graph (x at most 350), degrees and
// percent on the compensation graph; imperial units give Fahrenheit.
TEST(GraphOil, DragReadouts) {
    const struct {
        const char* graph;
        bool imperial;
        Point press;
        Point pointer;
        int point;
        Point expected;
        const char* text;
    } cases[] = {
        {kCalibrationGraph, false, {40, 105}, {100, 150}, 1, {100, 150}, "2 V : 41 deg C"},
        {kCalibrationGraph, true, {40, 105}, {100, 150}, 1, {100, 150}, "2 V : 105 deg F"},
        {kCalibrationGraph, false, {180, 300}, {380, 150}, 4, {350, 150}, "7 V : 41 deg C"},
        {kCalibrationGraph, false, {20, 90}, {117, 300}, 0, {117, 90}, "2.34 V : -40 deg C"},
        {kCompensationGraph, false, {20, 90}, {150, 100}, 0, {150, 100}, "20 deg C:10 %"},
        {kCompensationGraph, true, {20, 90}, {150, 100}, 0, {150, 100}, "68 deg F:10 %"},
        {kCompensationGraph, false, {80, 150}, {395, 2}, 2, {80, 150}, "118 deg C:29 %"},
    };
    restartFrame();
    const TuningModel defaults = defaultTuningModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.graph << " pointer " << c.pointer);
        model().oilCalibrationCurves = defaults.oilCalibrationCurves;
        model().oilCompensationCurves = defaults.oilCompensationCurves;
        if (c.imperial) {
            testFrame()->session().selectUnits(true);
        } else {
            testFrame()->session().selectUnits(false);
        }
        tickBoxes({true, false, false});
        const bool calibration = c.graph == std::string(kCalibrationGraph);
        PointList& curve =
            calibration ? model().oilCalibrationCurves : model().oilCompensationCurves;
        PointList expected = curve;
        expected[c.point] = c.expected;
        wxWindow* graph = graphWindow(c.graph);
        showPageOf(graph);

        dragOnPanel(graph, c.press, {c.pointer});

        EXPECT_EQ(curve, expected);
        EXPECT_EQ(readout(), c.text);
    }
}

// "Set Curve" copies the calibration dots onto the red reference, and the last ticked
// compensation curve (converter, line pressure, accumulator) onto its reference.
TEST(GraphOil, SetCurve) {
    restartFrame();
    TuningModel& m = model();
    for (int i = 0; i < 20; ++i) m.oilCompensationCurves[i] = {10 + 10 * i, 20 + i};
    for (int i = 0; i < 5; ++i) m.oilCalibrationCurves[i] = {30 + 40 * i, 100 + 5 * i};

    clickButton("ID_BUTTON37");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.oilCalibrationCurves[5 + i], m.oilCalibrationCurves[i]) << "point " << i;
    }

    const struct {
        CompensationBoxes boxes;
        int source;  // first copied point; -1 keeps the reference
    } cases[] = {
        {{false, false, false}, -1}, {{true, false, false}, 0}, {{true, true, false}, 5},
        {{false, true, false}, 5},   {{true, true, true}, 10},  {{false, false, true}, 10},
    };
    const PointList start = m.oilCompensationCurves;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ticked " << c.boxes.converter << c.boxes.linePressure
                                        << c.boxes.accumulator);
        m.oilCompensationCurves = start;
        tickBoxes(c.boxes);
        clickButton("ID_BUTTON38");
        EXPECT_TRUE(testFrame()
                        ->page<OilCompensationPage>(kPageOilCompensation)
                        .curveCache()
                        .referenceCurveDirty);
        for (int i = 0; i < 5; ++i) {
            const Point expected = start[(c.source < 0 ? 15 : c.source) + i];
            EXPECT_EQ(m.oilCompensationCurves[15 + i], expected) << "point " << 15 + i;
        }
    }
}

// The compensation graph refits a ticked curve only when its flag is set; motion over it
// marks the curve that holds the selection, button held or not.
TEST(GraphOil, CompensationCacheFollowsItsFlags) {
    restartFrame();
    OilCompensationPage& page = testFrame()->page<OilCompensationPage>(kPageOilCompensation);
    wxWindow* compensation = graphWindow(kCompensationGraph);
    showPageOf(compensation);
    tickBoxes({false, true, false});
    compensation->Refresh();
    compensation->Update();
    settle();

    const OilCurveCache& cache = page.curveCache();
    EXPECT_TRUE(cache.converterCurveDirty);  // not ticked: not refitted
    EXPECT_FALSE(cache.lineCurveDirty);
    EXPECT_TRUE(cache.accumulatorCurveDirty);
    EXPECT_FALSE(cache.referenceCurveDirty);

    // Drag dot 5; the repaint refits the line-pressure samples from the moved dots.
    dragOnPanel(compensation, {20, 90}, {{60, 40}});
    compensation->Update();
    settle();
    EXPECT_EQ(model().oilCompensationCurves[5], (Point{60, 40}));
    EXPECT_FALSE(cache.lineCurveDirty);
    PointList fresh;
    sampleOilCompensation(fitOilCompensation(model().oilCompensationCurves, 5), fresh);
    const PointList& cached = model().oilCurveScratch3;
    EXPECT_EQ(PointList(cached.begin(), cached.begin() + compensationSampleCount), fresh);

    // Hovering without the button marks the selection's curve; nothing moves.
    sendMouse(compensation, wxEVT_MOTION, {200, 200}, false);
    EXPECT_TRUE(cache.lineCurveDirty);
    EXPECT_EQ(model().oilCompensationCurves[5], (Point{60, 40}));
}

}  // namespace
