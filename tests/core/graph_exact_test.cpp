// SPDX-License-Identifier: GPL-3.0-or-later
// Exact values and key steps for the selected dot of every graph: typed values in the user's
// units, the pixel the map file keeps, the drag rules they go through, and one stored step.

#include <gtest/gtest.h>

#include <string>

#include "files/map_file.h"
#include "graph_test_support.h"
#include "graphs/exact_point.h"
#include "model/units.h"

namespace {

using Kind = ExactGraphKind;
using Prepare = void (*)(TuningModel&, GraphEditState&);

// Builds the descriptor of one graph for the cases below. The defaults leave the compensation
// boxes unticked, and a dot on an unticked curve does not count as selected, so a compensation
// case that expects a dot has to pass its boxes.
ExactGraph graph(Kind kind, int channel = 0, bool linePressure = false,
                 CompensationBoxes boxes = {}) {
    ExactGraph g(kind, channel);
    g.linePressureLayout = linePressure;
    g.boxes = boxes;
    return g;
}

const ExactGraph kEconomy = graph(Kind::EconomyMap);
const ExactGraph kRpm = graph(Kind::RpmMap);
const ExactGraph kTps7 = graph(Kind::PwmTps, 7);
const ExactGraph kDuty6 = graph(Kind::PwmDuty, 6);
const ExactGraph kCalibration = graph(Kind::OilCalibration);
// Ticks the three curves so that a dot on any of them can be selected; the same graph with default
// boxes appears further down as the case that has no selected dot.
const ExactGraph kCompensation = graph(Kind::OilCompensation, 0, false, {true, true, true});

// The dot the selection names on `graph`, in graph pixels.
Point dotOf(const TuningModel& m, const GraphEditState& s, const ExactGraph& graph) {
    // Follows the selection the way each graph does: the two shift maps and the RPM map use line
    // and point, the TPS graph its own index, and the duty and oil graphs share
    // selectedCurvePoint. A case has to set the index its graph reads, or it checks a different
    // dot than it edits.
    switch (graph.kind) {
        case Kind::EconomyMap:
            return m.economyMap[s.selectedLine][s.selectedPoint];
        case Kind::SportMap:
            return m.sportMap[s.selectedLine][s.selectedPoint];
        case Kind::RpmMap:
            return m.rpmMap[s.selectedLine][s.selectedPoint];
        case Kind::PwmTps:
            return m.tpsCurve(graph.channel)[s.selectedTpsPoint];
        case Kind::PwmDuty:
            return m.dutyCurve(graph.channel)[s.selectedCurvePoint];
        case Kind::OilCalibration:
            return m.oilCalibrationCurves[s.selectedCurvePoint];
        case Kind::OilCompensation:
            // One index runs through three curves of five dots: 0 to 4 converter, 5 to 9 line, 10
            // to 14 accumulator. Index 13 is therefore dot 4 of the accumulator curve.
            return m.oilCompensationCurves[s.selectedCurvePoint];
    }
    // The switch has no default label, so compilers that warn about unhandled enumerators can
    // point at a kind added later. Such a kind would end here and be compared as a zero point.
    return {};
}

void shiftDot(GraphEditState& s, int line, int point) {
    s.selectedLine = line;
    s.selectedPoint = point;
}

// One typed edit and its expected result. The typed and stored values are in the user's units
// while the dot is in graph pixels, so a case checks the conversion in both directions.
struct TypedCase {
    const char* what;
    ExactGraph graph;
    // A plain function pointer, which works because the lambdas in the tables capture nothing. It
    // runs on a fresh default model and state, so a case states just what differs from the
    // defaults.
    Prepare setup;
    ExactValues typed;
    Point dot;           ///< where the dot ends, graph pixels
    // This is read back from the final pixel and need not equal the typed number. On the shift map
    // 1249 px is 249.8 km/h and is reported as 249, whereas a typed 12.5 km/h is rounded up to 13
    // before it becomes a pixel.
    ExactValues stored;  ///< what the dialog reports
    // Counts the neighbours carried along by the edit, without the selected dot itself.
    int othersMoved;
    // True when a drag rule or the end of a range kept the dot from the typed value. Rounding to
    // the stored grid does not set it: 12.4 km/h kept as 12 is not limited, 300 km/h kept as 252
    // is.
    bool limited;
};

// Runs one case through preview and then apply on the same object and holds both outcomes to the
// same expectations, so a preview that promises something other than what apply does fails here.
void runTyped(const TypedCase& c) {
    SCOPED_TRACE(c.what);
    TuningModel model = defaultTuningModel();
    GraphEditState state;
    OilCurveCache cache;
    // The setup has to come before the copy below is taken, because it may change the model as
    // well as the selection.
    c.setup(model, state);
    ExactPoint exact(model, state, c.graph, &cache);

    // The preview tells what OK will do and leaves the model alone.
    const TuningModel before = model;
    const ExactOutcome preview = exact.preview(c.typed);
    EXPECT_EQ(model.economyMap, before.economyMap);
    EXPECT_EQ(model.oilCompensationCurves, before.oilCompensationCurves);

    const ExactOutcome applied = exact.apply(c.typed);
    // The dot is looked up through the selection as it stands after the edit, so this also fails
    // if apply leaves the selection on a different dot.
    EXPECT_EQ(dotOf(model, state, c.graph), c.dot);
    for (const ExactOutcome& o : {preview, applied}) {
        // The tolerance is half a hundredth of a unit, enough for floating-point noise in values
        // such as 64 km/h turned into mph, yet far below one stored step of any graph.
        EXPECT_NEAR(o.stored.x, c.stored.x, 0.005);
        EXPECT_NEAR(o.stored.y, c.stored.y, 0.005);
        EXPECT_EQ(o.othersMoved, c.othersMoved);
        EXPECT_EQ(o.limited, c.limited);
    }
}

// A shift map has 5 px per km/h and 3 px per percent, with 0 % at y 300: 30 km/h and 50 % give x
// 150 and y 300 - 150 = 150. Speed pushes neighbours while throttle stops at them. Moving dot 3 to
// x 150 passes the dots at 110, 135 and 140, so three others move; asking for 90 % stops at the
// next dot's y 114, which is (300 - 114) / 3 = 62 %.
TEST(ExactPoint, ShiftMapTypedValues) {
    // Line 0 (up 1 -> 2): (35, 300) (45, 240) (50, 225) (110, 114) (135, 39) (140, 0).
    const TypedCase cases[] = {
        {"middle dot to 30 km/h pushes the three later dots",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         {30, 50},
         {150, 150},
         {30, 50},
         3,
         false},
        {"12.4 km/h and 33.3 % are kept as 12 and 33",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         {12.4, 33.3},
         {60, 201},
         {12, 33},
         0,
         false},
        {"12.5 km/h rounds up",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         {12.5, 25},
         {65, 225},
         {13, 25},
         0,
         false},
        {"throttle above the upper neighbour stops at its height",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         {12, 90},
         {60, 114},
         {12, 62},
         0,
         true},
        {"300 km/h is limited to 252 km/h",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         {300, 25},
         {1260, 225},
         {252, 25},
         3,
         true},
        {"below 0 km/h is limited to 0 and pushes the earlier dots",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         {-5, 25},
         {0, 225},
         {0, 25},
         2,
         true},
        {"first dot stays on the bottom edge",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 0); },
         {5, 40},
         {25, 300},
         {5, 0},
         0,
         true},
        {"last dot stays on the top edge",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 5); },
         {30, 100},
         {150, 0},
         {30, 100},
         0,
         false},
        {"scrolled map: the dot still goes to 30 km/h",
         kEconomy,
         [](TuningModel&, GraphEditState& s) {
             shiftDot(s, 0, 2);
             // Scrolling changes the view and not the map: the expected pixels are the same as in
             // the unscrolled case with the same typed values.
             s.speedOffset = 20;
         },
         {30, 50},
         {150, 150},
         {30, 50},
         3,
         false},
        {"40 mph is 64 km/h, shown as 39.77 mph",
         kEconomy,
         [](TuningModel& m, GraphEditState& s) {
             shiftDot(s, 0, 2);
             // The factor turns km/h into mph. 40 mph is about 64.4 km/h, which rounds to 64 and
             // gives x 320, and the reported value is those 64 km/h turned back into mph. The grid
             // therefore stays whole km/h whatever unit is shown.
             m.speedFactor = imperialSpeedFactor;
             m.imperialUnits = true;
         },
         {40, 25},
         {320, 225},
         {64 * imperialSpeedFactor, 25},
         3,
         false},
        {"lock-up ON first dot takes both values",
         graph(Kind::SportMap),
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 14, 0); },
         {40, 20},
         {200, 240},
         {40, 20},
         0,
         false},
        {"lock-up ON last dot above its neighbour goes to 249 km/h",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 14, 3); },
         {87, 80},
         {1249, 60},
         {249, 80},
         0,
         false},
        {"lock-up ON last dot below its neighbour stays",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 14, 3); },
         {87, 50},
         {435, 90},
         {87, 70},
         0,
         true},
    };
    for (const auto& c : cases) runTyped(c);
}

// The scale is 20 rpm per pixel, so 7010 rpm is 350.5 px and rounds up to 351, which is 7020 rpm.
// Here a dot is confined by its neighbours instead of pushing them: on a vertical line both
// neighbours of a middle dot stand at x 250, so 6000 rpm ends at 5000 again. The end dots can move
// outward, the first to the left and the last to the right.
TEST(ExactPoint, RpmMapTypedValues) {
    // Line 0: x 250 (5000 rpm) at y 300, 240, ..., 0; line 1 the same at x 50.
    const TypedCase cases[] = {
        {"middle dot is confined between its neighbours",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         {6000, 50},
         {250, 150},
         {5000, 50},
         0,
         true},
        {"first dot moves left, on the bottom edge",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 0); },
         {4000, 0},
         {200, 300},
         {4000, 0},
         0,
         false},
        {"first dot does not move right",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 0); },
         {6000, 0},
         {250, 300},
         {5000, 0},
         0,
         true},
        {"7010 rpm lies halfway and rounds up to 7020",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 5); },
         {7010, 100},
         {351, 0},
         {7020, 100},
         0,
         false},
        {"12000 rpm is limited to 10000",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 1, 5); },
         {12000, 100},
         {500, 0},
         {10000, 100},
         0,
         true},
    };
    for (const auto& c : cases) runTyped(c);
}

// TPS times are kept in steps of 20 ms, 3 px each: 1009 / 20 rounds to 50 steps, so y is 300 - 150
// and 1000 ms is stored. A TPS dot's x is set by its column (10 or 190 on line A) whatever is
// typed, and that does not count as limited. The line B dot at x 5 reads 2.5 and is reported as 2.
// The duty graph has 2 px per percent across and 3 px up, with the drag kept to x 12 to 188 and y
// 12 to 288, so 100 and 100 end as 94 and 96.
TEST(ExactPoint, PwmTypedValues) {
    // TPS of channel 7: (0, 0) (200, 300) (0, 300) (200, 0); duty of channel 6: (0, 300)
    // (3, 225) (5, 150) (6, 90) (10, 30).
    const TypedCase cases[] = {
        {"line A dot takes its column and 1000 ms",
         kTps7,
         [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 1; },
         {100, 1000},
         {190, 150},
         {95, 1000},
         0,
         false},
        {"1009 ms is kept as 1000 ms",
         kTps7,
         [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 0; },
         {0, 1009},
         {10, 150},
         {5, 1000},
         0,
         false},
        {"2500 ms is limited to 2000 ms",
         kTps7,
         [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 0; },
         {0, 2500},
         {10, 0},
         {5, 2000},
         0,
         true},
        {"line B dot reads percent",
         kTps7,
         [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 2; },
         {0, 40},
         {5, 180},
         {2, 40},
         0,
         false},
        {"duty dot to 40 and 70 %",
         kDuty6,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 2; },
         {40, 70},
         {80, 90},
         {40, 70},
         0,
         false},
        {"duty dot is kept inside the drag's range",
         kDuty6,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 2; },
         {100, 100},
         {188, 12},
         {94, 96},
         0,
         true},
        {"duty dot at the lower ends of the range",
         kDuty6,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 2; },
         {0, 0},
         {12, 288},
         {6, 4},
         0,
         true},
    };
    for (const auto& c : cases) runTyped(c);
}

// Calibration has 50 px per volt and 1.87 px per °C below y 226, with y kept even: 40 °C is y
// 151.2, the nearest even pixel is 152, and that reads 39.57 °C. Compensation has 5 px per percent
// around y 150, so 3 % is 135, halfway between two even pixels. 134 reads 3.2 and still gives 3 %,
// while 136 would read 2.8. For -3 % the pixel is 166 for the same reason, so the choice goes away
// from the zero line.
TEST(ExactPoint, OilTypedValues) {
    // Calibration dots (20, 90) (40, 105) (80, 150) (120, 180) (180, 300); the compensation
    // curves start the same.
    const TypedCase cases[] = {
        {"2 V and 40 C: the even pixel nearest 40 C is 39.57 C",
         kCalibration,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 1; },
         {2, 40},
         {100, 152},
         {2, (226 - 152) / 1.87},
         0,
         false},
        {"104 F is the same 40 C",
         kCalibration,
         [](TuningModel& m, GraphEditState& s) {
             s.selectedCurvePoint = 1;
             // This flag alone switches temperatures. 104 °F is (104 - 32) * 5 / 9 = 40 °C and
             // lands on the same pixel as the metric case; the result is converted back, which
             // gives about 103.23 °F.
             m.imperialUnits = true;
         },
         {2, 104},
         {100, 152},
         {2, (226 - 152) / 1.87 * 9 / 5 + 32},
         0,
         false},
        {"8 V is limited to 7 V",
         kCalibration,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 1; },
         {8, 65.24},
         {350, 104},
         {7, (226 - 104) / 1.87},
         0,
         true},
        {"20 C and 3 %: pixel 134 keeps 3 % through the file",
         kCompensation,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 6; },
         {20, 3},
         {150, 134},
         {20, 3},
         0,
         false},
        {"-3 %: pixel 166 keeps -3 % through the file",
         kCompensation,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 6; },
         {20, -3},
         {150, 166},
         {20, -3},
         0,
         false},
        {"68 F is 20 C",
         kCompensation,
         [](TuningModel& m, GraphEditState& s) {
             // Index 11 is the second dot of the accumulator curve. 68 °F is 20 °C, and with x =
             // 100 + 2.5 px per °C that is pixel 150.
             s.selectedCurvePoint = 11;
             m.imperialUnits = true;
         },
         {68, 0},
         {150, 150},
         {68, 0},
         0,
         false},
    };
    for (const auto& c : cases) runTyped(c);
}

// Checks that apply leaves a dot on a pixel the map file can hold: after encoding and decoding,
// the dot must be exactly where the edit put it. Typed values mostly fall between grid steps on
// purpose; 333 rpm, for example, is 16.65 px at 20 rpm per pixel.
TEST(ExactPoint, TypedValuesComeBackFromTheMapFile) {
    struct {
        ExactGraph graph;
        Prepare setup;
        ExactValues typed;
    } cases[] = {
        {kEconomy, [](TuningModel&, GraphEditState& s) { shiftDot(s, 3, 2); }, {33.3, 41.7}},
        {kRpm, [](TuningModel&, GraphEditState& s) { shiftDot(s, 1, 0); }, {333, 0}},
        {kTps7, [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 1; }, {0, 77}},
        {kDuty6, [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 4; }, {33.3, 3}},
        {kCalibration,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 0; },
         {1.23, 77.7}},
        {kCompensation,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 12; },
         {-7.7, -11}},
    };
    for (const auto& c : cases) {
        TuningModel model = defaultTuningModel();
        GraphEditState state;
        c.setup(model, state);
        // The cache argument can be left out, and the object is a temporary: the edit lands in the
        // caller's model, from which the dot is read next.
        ExactPoint(model, state, c.graph).apply(c.typed);
        const Point dot = dotOf(model, state, c.graph);
        const ControlSettings settings;
        const MapFileEncoding file = encodeMapFile(model, settings);
        // Stops the test on a failed encoding, because the bytes would then mean nothing to the
        // decoder. The same holds for the decoded map below.
        ASSERT_TRUE(file.ok) << file.message;
        const MapFileOpen opened = decodeMapFile(file.bytes, "exact.txt", model, settings);
        ASSERT_TRUE(opened.ok) << opened.error;
        // Compares pixels and not units, so a shift of a single pixel in the file is noticed even
        // where both pixels would read as the same value.
        EXPECT_EQ(dotOf(opened.map.model, state, c.graph), dot)
            << "graph " << static_cast<int>(c.graph.kind);
    }
}

// Each arrow press moves by one unit of what the graph stores: 1 km/h (5 px) and 1 % (3 px) on the
// shift maps, 20 rpm (1 px) on the RPM map, 20 ms (3 px) for TPS times and 2 px on the duty and
// oil graphs' tested axes. The step starts from the stored value and not from the raw pixel, so a
// calibration dot at y 105 counts as 104 and goes up to 102.
TEST(ExactPoint, ArrowKeyStepsOfTheStoredResolution) {
    struct {
        const char* what;
        ExactGraph graph;
        Prepare setup;
        // Positive values mean right and up on the screen. Since pixel y grows downward, one
        // percent up takes y from 225 to 222.
        int right, up;
        bool steps;  ///< a step exists inside the drag's range
        Point dot;
        int othersMoved;
    } cases[] = {
        {"shift right: 1 km/h",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         1,
         0,
         true,
         {55, 225},
         0},
        {"shift up: 1 %",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         0,
         1,
         true,
         {50, 222},
         0},
        {"shift down: 1 %",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         0,
         -1,
         true,
         {50, 228},
         0},
        {"mph: still 1 km/h",
         kEconomy,
         [](TuningModel& m, GraphEditState& s) {
             shiftDot(s, 0, 2);
             // Shows that the step does not follow the displayed unit: x still goes from 50 to 55,
             // a whole km/h, although the speed is shown in mph.
             m.speedFactor = imperialSpeedFactor;
         },
         1,
         0,
         true,
         {55, 225},
         0},
        {"off-grid x 37 (7 km/h) left: 6 km/h, pushing the first dot",
         kEconomy,
         [](TuningModel& m, GraphEditState& s) {
             // 37 px is 7.4 km/h and counts as 7, so one step left is 6 km/h or x 30. The first
             // dot stands at 35 and would be overtaken, so it is pushed along and counted.
             m.economyMap[0][1].x = 37;
             shiftDot(s, 0, 1);
         },
         -1,
         0,
         true,
         {30, 240},
         1},
        {"off-grid x 37 (7 km/h) right: 8 km/h",
         kEconomy,
         [](TuningModel& m, GraphEditState& s) {
             // From the same 37 px the step right goes to 8 km/h, x 40, and not to 42 as adding 5
             // px would give. The next dot at 50 is not reached, so nothing else moves.
             m.economyMap[0][1].x = 37;
             shiftDot(s, 0, 1);
         },
         1,
         0,
         true,
         {40, 240},
         0},
        {"first dot up: the drag keeps it on the bottom edge",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 0); },
         0,
         1,
         true,
         {35, 300},
         0},
        {"at 252 km/h there is no step right",
         kEconomy,
         [](TuningModel& m, GraphEditState& s) {
             // Puts the whole line at 252 * 5 = 1260 px, which keeps its dots in order of speed
             // while the selected one stands at the end of the range.
             for (Point& p : m.economyMap[0]) p.x = 1260;
             shiftDot(s, 0, 2);
         },
         1,
         0,
         false,
         {1260, 225},
         0},
        {"RPM middle dot right: confined",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         1,
         0,
         true,
         {250, 180},
         0},
        {"RPM last dot right: 20 rpm",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 5); },
         1,
         0,
         true,
         {251, 0},
         0},
        {"RPM first dot at 0 rpm: no step left",
         kRpm,
         [](TuningModel& m, GraphEditState& s) {
             // At the left end there is no step at all. That differs from the confined middle dot
             // above, where a step exists but the neighbours hold the dot in place.
             m.rpmMap[0][0].x = 0;
             shiftDot(s, 0, 0);
         },
         -1,
         0,
         false,
         {0, 300},
         0},
        {"TPS dot up: 20 ms, in its column",
         kTps7,
         [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 1; },
         0,
         1,
         true,
         {190, 297},
         0},
        {"TPS dot at 0 ms: no step down",
         kTps7,
         [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 1; },
         0,
         -1,
         false,
         {200, 300},
         0},
        {"TPS dot in its column: no step sideways",
         kTps7,
         [](TuningModel& m, GraphEditState& s) {
             // Column 10 belongs to the first dot of line A. The default dot is still at x 0, so
             // the case places it in its column first; a sideways step then has nowhere to go.
             m.ch7TpsCurve[0] = {10, 150};
             s.selectedTpsPoint = 0;
         },
         1,
         0,
         false,
         {10, 150},
         0},
        {"duty dot right: 2 px",
         kDuty6,
         [](TuningModel& m, GraphEditState& s) {
             // The default dot at x 5 lies left of the drag's range, so a normal step needs a
             // start inside it: 40 to 42 is 1 %. The case after this one keeps the default, and
             // there a step right lands on the range's lower end, 12, instead of 7.
             m.ch6DutyCurve[2] = {40, 150};
             s.selectedCurvePoint = 2;
         },
         1,
         0,
         true,
         {42, 150},
         0},
        {"duty dot left of the drag's range steps into it",
         kDuty6,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 2; },
         1,
         0,
         true,
         {12, 150},
         0},
        {"duty dot at the right end: no step",
         kDuty6,
         [](TuningModel& m, GraphEditState& s) {
             // 188 px is the right end of the duty drag, the same limit at which a typed 100 %
             // stops.
             m.ch6DutyCurve[2] = {188, 150};
             s.selectedCurvePoint = 2;
         },
         1,
         0,
         false,
         {188, 150},
         0},
        {"calibration dot up: 2 px",
         kCalibration,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 1; },
         0,
         1,
         true,
         {40, 102},
         0},
        {"calibration dot at 7 V: no step right",
         kCalibration,
         [](TuningModel& m, GraphEditState& s) {
             // 350 px is 7 V at 50 px per volt, the highest voltage this graph takes.
             m.oilCalibrationCurves[1] = {350, 104};
             s.selectedCurvePoint = 1;
         },
         1,
         0,
         false,
         {350, 104},
         0},
        {"compensation dot down: 2 px",
         kCompensation,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 6; },
         0,
         -1,
         true,
         {40, 106},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TuningModel model = defaultTuningModel();
        GraphEditState state;
        c.setup(model, state);
        ExactPoint exact(model, state, c.graph);
        // Asked before step(), because the step moves the dot from which the answer is worked out.
        // A true answer means the pointer has somewhere to go, not that the dot will move: for the
        // first shift dot upwards it is true and the dot still stays at y 300.
        EXPECT_EQ(exact.pointerForStep(c.right, c.up).has_value(), c.steps);
        const ExactOutcome o = exact.step(c.right, c.up);
        // Checked in cases without a step too, where the dot has to keep its exact pixel. The TPS
        // dot at 0 ms stays at x 200 and is not drawn into its column at 190.
        EXPECT_EQ(dotOf(model, state, c.graph), c.dot);
        EXPECT_EQ(o.othersMoved, c.othersMoved);
    }
}

TEST(ExactPoint, SelectedDotAndWhatTheUserMayChange) {
    struct {
        const char* what;
        ExactGraph graph;
        Prepare setup;
        bool selected;
        std::string title, x, y;  ///< captions
        // A field is closed where the drag leaves that axis no freedom: throttle for the first
        // shift dot on the bottom edge, engine speed for a middle dot of a vertical RPM line, and
        // throttle for a TPS dot held in its column.
        bool xEditable, yEditable;
        // This reads the dot where it stands, without the drag rules. The TPS dot at x 0 shows 0,
        // although an edit would move it into its column and show 5.
        ExactValues stored;
    } cases[] = {
        {"shift middle dot",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 0, 2); },
         true,
         "Economy Map, shift up 1 to 2, dot 3",
         "Speed (km/h)",
         "Throttle (%)",
         true,
         true,
         {10, 25}},
        {"shift first dot: the throttle is fixed",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 1, 0); },
         true,
         "Economy Map, shift down 2 to 1, dot 1",
         "Speed (km/h)",
         "Throttle (%)",
         true,
         false,
         {7, 0}},
        {"shift dot in mph",
         graph(Kind::SportMap),
         [](TuningModel& m, GraphEditState& s) {
             shiftDot(s, 0, 2);
             m.speedFactor = imperialSpeedFactor;
             m.imperialUnits = true;
         },
         true,
         "Sport Map, shift up 1 to 2, dot 3",
         "Speed (mph)",
         "Throttle (%)",
         true,
         true,
         {10 * imperialSpeedFactor, 25}},
        {"lock-up OFF last dot: only the throttle",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 15, 3); },
         true,
         "Economy Map, lock-up OFF, dot 4",
         "Speed (km/h)",
         "Throttle (%)",
         false,
         true,
         {87, 70}},
        {"line of a gear not in use",
         kEconomy,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 6, 2); },
         false,
         "",
         "",
         "",
         false,
         false,
         {}},
        {"RPM middle dot of a vertical line: only the throttle",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 1, 3); },
         true,
         "RPM Shift, downshift line, dot 4",
         "Engine speed (rpm)",
         "Throttle (%)",
         false,
         true,
         {1000, 60}},
        {"RPM: a lock-up selection names no dot here",
         kRpm,
         [](TuningModel&, GraphEditState& s) { shiftDot(s, 14, 0); },
         false,
         "",
         "",
         "",
         false,
         false,
         {}},
        {"TPS line A dot: only the time",
         kTps7,
         [](TuningModel&, GraphEditState& s) { s.selectedTpsPoint = 0; },
         true,
         "Channel 7 TPS graph, line A, dot 1",
         "Throttle (%)",
         "Time (ms)",
         false,
         true,
         {0, 2000}},
        {"duty dot",
         kDuty6,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 4; },
         true,
         "Channel 6 duty graph, dot 5",
         "Time (% of Max)",
         "Duty cycle (%)",
         true,
         true,
         {5, 90}},
        {"duty dot in the line-pressure layout",
         graph(Kind::PwmDuty, 8, true),
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 0; },
         true,
         "Channel 8 duty graph, dot 1",
         "Throttle (%)",
         "Duty cycle (%)",
         true,
         true,
         {0, 0}},
        {"calibration dot as stored: 105 comes back as 104",
         kCalibration,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 1; },
         true,
         "Oil calibration graph, dot 2",
         "Sensor voltage (V)",
         "Temperature (\u00b0C)",
         true,
         true,
         {0.8, (226 - 104) / 1.87}},
        {"red reference dot is not the calibration graph's",
         kCalibration,
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 7; },
         false,
         "",
         "",
         "",
         false,
         false,
         {}},
        {"compensation dot",
         kCompensation,
         [](TuningModel& m, GraphEditState& s) {
             // Index 13 is the accumulator curve's fourth dot, at (120, 180): (120 - 100) / 2.5 =
             // 8 °C, shown as 46.4 °F, and (150 - 180) / 5 = -6 %.
             s.selectedCurvePoint = 13;
             m.imperialUnits = true;
         },
         true,
         "Oil compensation graph, Accumulator, dot 4",
         "Temperature (\u00b0F)",
         "Compensation (%)",
         true,
         true,
         {8 * 9 / 5.0 + 32, -6}},
        {"compensation dot of an unticked curve",
         graph(Kind::OilCompensation),
         [](TuningModel&, GraphEditState& s) { s.selectedCurvePoint = 13; },
         false,
         "",
         "",
         "",
         false,
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TuningModel model = defaultTuningModel();
        GraphEditState state;
        c.setup(model, state);
        const auto dot = ExactPoint(model, state, c.graph).selectedDot();
        ASSERT_EQ(dot.has_value(), c.selected);
        // Cases that expect no dot end here, since the empty result must not be dereferenced;
        // their empty captions are never compared.
        if (!dot) continue;
        EXPECT_EQ(dot->title, c.title);
        EXPECT_EQ(axisCaption(dot->xAxis), c.x);
        EXPECT_EQ(axisCaption(dot->yAxis), c.y);
        EXPECT_EQ(dot->xAxis.editable, c.xEditable);
        EXPECT_EQ(dot->yAxis.editable, c.yEditable);
        EXPECT_NEAR(dot->stored.x, c.stored.x, 1e-6);
        EXPECT_NEAR(dot->stored.y, c.stored.y, 1e-6);
    }
}

TEST(ExactPoint, TypingIntoTheCompensationGraphMarksItsCurveForRefitting) {
    TuningModel model = defaultTuningModel();
    GraphEditState state;
    OilCurveCache cache;
    // Clears the flags first, so that one found true later must have been set by the edit.
    cache.converterCurveDirty = cache.lineCurveDirty = cache.accumulatorCurveDirty = false;
    // Index 7 is in the line curve's block of 5 to 9, so its flag is the one expected to change.
    state.selectedCurvePoint = 7;
    ExactPoint exact(model, state, kCompensation, &cache);
    exact.preview({0, 0});
    EXPECT_FALSE(cache.lineCurveDirty) << "a preview works on copies";
    exact.apply({0, 0});
    EXPECT_TRUE(cache.lineCurveDirty);
    EXPECT_FALSE(cache.converterCurveDirty);
}

// Numbers are accepted with a point or a comma, a sign and blanks around them. Exponents, inf and
// nan are refused, although the standard library's own conversions would take them, and so is any
// leftover text such as in 12a.
TEST(ExactPoint, NumbersAndTexts) {
    struct {
        const char* text;
        // An empty value means that the text must be rejected, which is different from being read
        // as 0.
        std::optional<double> value;
    } numbers[] = {
        {"62", 62},  {" 62.5 ", 62.5}, {"62,5", 62.5}, {"-3", -3},    {"+.5", 0.5},
        {"", {}},    {"  ", {}},       {"-", {}},      {".", {}},     {"1e3", {}},
        {"inf", {}}, {"nan", {}},      {"6 2", {}},    {"1.2.3", {}}, {"12a", {}},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(parseExactNumber(n.text), n.value) << '"' << n.text << '"';
    }
    EXPECT_EQ(formatExactNumber(39.7677, 1), "39.8");
    // A small negative number that rounds to zero must lose its sign, so that the dialog does not
    // show -0.0.
    EXPECT_EQ(formatExactNumber(-0.04, 1), "0.0");
    EXPECT_EQ(formatExactNumber(-3, 0), "-3");

    ExactDot dot;
    // The last number is the count of decimals. With 1 here and 0 for the throttle, 39.7677 and 25
    // become 39.8 and 25 in the text below.
    dot.xAxis = {"Speed", "mph", 1};
    dot.yAxis = {"Throttle", "%", 0};
    ExactOutcome o;
    o.stored = {39.7677, 25};
    // A fresh outcome has no moved dots and no limit, so just the first sentence appears; the two
    // settings after this add one sentence each.
    EXPECT_EQ(storedText(dot, o), "Will be stored as 39.8 mph and 25 %.");
    o.othersMoved = 3;
    o.limited = true;
    EXPECT_EQ(storedText(dot, o),
              "Will be stored as 39.8 mph and 25 %. Moves 3 other dots. The graph keeps the dot "
              "from the typed value.");
}

}  // namespace
