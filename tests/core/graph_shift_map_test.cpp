// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "graph_test_support.h"
#include "graphs/shift_map_editor.h"
#include "model/units.h"

namespace {

// The model and state are declared before the editor because members are built in declaration
// order and the editor is given both. The callback captures this, so a copied Fixture would still
// count ratio reads in the original; build a new one for each case instead.
struct Fixture {
    TuningModel model = defaultTuningModel();
    GraphEditState state;
    int ratioReads = 0;
    ShiftMapEditor editor{model, state, ShiftMapKind::Economy, [this](int gear) {
                              ++ratioReads;
                              return static_cast<float>(gear);  // gear n has ratio n
                          }};

    // A whole drag: press at `from`, one motion to `to`, release.
    ShiftDragResult drag(Point from, Point to) {
        // The release comes after the motion result is taken, and it arms picking again so that a
        // further drag on the same fixture can select a dot.
        editor.press(from);
        const ShiftDragResult r = editor.motion(to, true);
        editor.release();
        return r;
    }
    const PointList& line(int i) const { return model.economyMap[i]; }
};

TEST(ShiftMap, LinesInUseNeverPassTheMapOrTheLockupLines) {
    const LineSet full(16), three(3);
    struct {
        int gearCount;
        const LineSet& map;
        int expected;
    } cases[] = {
        {0, full, 0},  {1, full, 0},    {2, full, 2},  {3, full, 4},  {8, full, 14},
        {9, full, 14}, {200, full, 14}, {-5, full, 0}, {8, three, 3}, {2147483647, full, 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftLinesInUse(c.gearCount, c.map), c.expected)
            << "gearCount " << c.gearCount << ", " << c.map.size() << " lines";
    }
}

// The pointer is turned into map coordinates first: 5 px make 1 km/h, so with an offset of 20 a
// pointer at x 0 means x 100. Candidates are the shift lines in use plus the lock-up lines, which
// stay available with a single gear.
TEST(ShiftMap, PickTakesTheNearestDotOfTheLinesInUseAndTheLockupLines) {
    struct {
        const char* what;
        int gearCount;
        int speedOffset;
        Point mouse;
        bool picked;
        int line, point;
    } cases[] = {
        {"dot of line 2 at (100, 225)", 3, 0, {101, 226}, true, 2, 2},
        // (35, 300) is point 0 of lines 0, 1 and 3: the lowest line wins.
        {"shared dot", 3, 0, {35, 300}, true, 0, 0},
        {"scrolled by 20 km/h", 3, 20, {0, 225}, true, 2, 2},
        // On line 6, which 3 gears do not use; the lock-up dot (250, 300) lies 83 px away.
        {"line 6 is not in use", 3, 0, {200, 234}, true, 14, 0},
        {"gear count 1: no shift dot", 1, 0, {36, 300}, false, 0, 0},
        {"gear count 1: lock-up dots", 1, 0, {250, 290}, true, 14, 0},
        {"gear count 200 on a 16-line map", 200, 0, {410, 150}, true, 8, 2},
        {"nothing within 100 px", 3, 0, {749, 0}, false, 0, 0},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.model.gearCount = c.gearCount;
        f.state.speedOffset = c.speedOffset;
        // Both indices start at 0, so a miss that wrote to the selection would show.
        f.state.selectedLine = f.state.selectedPoint = 0;
        EXPECT_EQ(f.editor.press(c.mouse), c.picked) << c.what;
        EXPECT_EQ(f.state.selectedLine, c.line) << c.what;
        EXPECT_EQ(f.state.selectedPoint, c.point) << c.what;
        EXPECT_FALSE(f.state.pickArmed) << c.what;
    }
}

TEST(ShiftMap, HiddenLockupDotsStayPickableAndAShortMapIsSafe) {
    Fixture f;
    // Switching lock-up off does not take its dots out of the pick.
    f.model.lockupEnabled = false;
    EXPECT_TRUE(f.editor.press({435, 90}));
    EXPECT_EQ(f.state.selectedLine, 14);
    EXPECT_EQ(f.state.selectedPoint, 3);

    // The map now has fewer lines than the gear count asks for, and none at 14 or 15; picking has
    // to stop at its real size.
    f.model.economyMap.resize(2);  // a map loaded with only two lines
    f.model.gearCount = 200;
    f.state.release();
    EXPECT_TRUE(f.editor.press({36, 300}));
    EXPECT_EQ(f.state.selectedLine, 0);
    // Index 14 no longer names a line after the resize, so the drag must be refused before the map
    // is indexed.
    f.state.selectedLine = 14;  // a selection left from before the load
    EXPECT_FALSE(f.editor.motion({100, 100}, true).moved);
}

// A press picks only while armed, and it disarms. Motion does not look at the arming: it moves
// whatever is selected as long as the button is held.
TEST(ShiftMap, AnUnarmedPressPicksNothingAndTheDragMovesTheEarlierSelection) {
    Fixture f;
    f.editor.press({101, 226});  // line 2, point 2
    f.state.pickArmed = false;   // the release never came
    EXPECT_FALSE(f.editor.press({45, 240}));
    f.editor.motion({150, 200}, true);
    EXPECT_EQ(f.line(2)[2], (Point{150, 200}));
}

// On shift lines the first dot keeps height 300 and the last height 0, while middle dots are
// clamped between their neighbours' heights. Dots that would end up on the wrong side in x are
// carried along: moving dot 2 to x 137 pulls dots 3 and 4 from 110 and 135 to 137. On lock-up
// lines the first dot is free; the last is set to x 1249 when the pointer is above its neighbour,
// and otherwise stays.
TEST(ShiftMap, DragRules) {
    struct {
        const char* what;
        Point press, to;
        int line;
        PointList expected;
        int tps;
    } cases[] = {
        {"first dot stays on the bottom edge",
         {35, 300},
         {60, 250},
         0,
         {{60, 300}, {60, 240}, {60, 225}, {110, 114}, {135, 39}, {140, 0}},
         0},
        {"last dot stays on the top edge",
         {140, 0},
         {100, 20},
         0,
         {{35, 300}, {45, 240}, {50, 225}, {100, 114}, {100, 39}, {100, 0}},
         100},
        {"middle dot stops at the height of its lower neighbour",
         {50, 225},
         {50, 280},
         0,
         {{35, 300}, {45, 240}, {50, 240}, {110, 114}, {135, 39}, {140, 0}},
         20},
        {"middle dot stops at the height of its upper neighbour",
         {50, 225},
         {50, 100},
         0,
         {{35, 300}, {45, 240}, {50, 114}, {110, 114}, {135, 39}, {140, 0}},
         62},
        {"middle dot carries later dots to the right",
         {50, 225},
         {137, 200},
         0,
         {{35, 300}, {45, 240}, {137, 200}, {137, 114}, {137, 39}, {140, 0}},
         33},
        {"middle dot carries earlier dots to the left",
         {110, 114},
         {40, 150},
         0,
         {{35, 300}, {40, 240}, {40, 225}, {40, 150}, {135, 39}, {140, 0}},
         50},
        {"lock-up first dot goes anywhere",
         {250, 300},
         {200, 200},
         14,
         {{200, 200}, {250, 135}, {325, 90}, {435, 90}},
         33},
        {"lock-up last dot below its neighbour stays",
         {435, 90},
         {500, 120},
         14,
         {{250, 300}, {250, 135}, {325, 90}, {435, 90}},
         60},
        {"lock-up last dot above its neighbour goes to 249.8 km/h",
         {435, 90},
         {500, 60},
         14,
         {{250, 300}, {250, 135}, {325, 90}, {1249, 60}},
         80},
    };
    for (const auto& c : cases) {
        Fixture f;
        const ShiftDragResult r = f.drag(c.press, c.to);
        // Set for any accepted drag of a valid dot, including the lock-up case that leaves the
        // line as it was.
        EXPECT_TRUE(r.moved) << c.what;
        EXPECT_EQ(f.line(c.line), c.expected) << c.what;
        // The throttle read-out follows the confined height on shift lines: pointer y 100 stops at
        // 114, giving 186 / 3 = 62. The refused lock-up drag reports the pointer instead, (300 -
        // 120) / 3 = 60.
        EXPECT_EQ(r.tps, c.tps) << c.what;
        // Speed is the pointer's, not the dot's: the lock-up dot sent to x 1249 still reports 500
        // / 5 = 100 km/h.
        EXPECT_EQ(r.speedKmh, c.to.x / 5) << c.what;
        EXPECT_TRUE(f.state.pickArmed) << c.what;
    }
}

// A lone dot is first and last at once. On a shift line the top-edge rule wins, giving height 0
// and 100 %; on a lock-up line the free movement of the first dot wins.
TEST(ShiftMap, OnePointLines) {
    Fixture f;
    f.model.economyMap[0] = {{100, 300}};
    f.model.economyMap[14] = {{100, 200}};
    f.state.selectedLine = 0;
    EXPECT_EQ(f.editor.motion({120, 150}, true).tps, 100);
    EXPECT_EQ(f.line(0), (PointList{{120, 0}}));
    f.state.selectedLine = 14;
    EXPECT_EQ(f.editor.motion({130, 150}, true).tps, 50);
    EXPECT_EQ(f.line(14), (PointList{{130, 150}}));
}

// The test is made on the map position, pointer x + 5 x offset, with both ends included: 710 + 550
// = 1260 is accepted and 1261 is not. Heights -1 and 301 are refused. A refused motion must
// neither change the map nor ask for a gear ratio.
TEST(ShiftMap, PointerOutsideTheRangeIsIgnored) {
    struct {
        int speedOffset;
        Point mouse;
        bool accepted;
    } cases[] = {
        {-20, {99, 150}, false},  // -0.2 km/h
        {-20, {100, 150}, true},  {0, {10, -1}, false},
        {0, {10, 301}, false},    {110, {710, 150}, true},  // x 1260
        {110, {711, 150}, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.state.speedOffset = c.speedOffset;
        f.state.selectedLine = 2;
        f.state.selectedPoint = 2;
        const LineSet before = f.model.economyMap;
        const ShiftDragResult r = f.editor.motion(c.mouse, true);
        EXPECT_EQ(r.accepted, c.accepted) << "offset " << c.speedOffset;
        EXPECT_EQ(f.model.economyMap != before, c.accepted) << "offset " << c.speedOffset;
        EXPECT_EQ(f.ratioReads, c.accepted ? 1 : 0);
    }
}

// The selection is valid here, so the button is the one thing that holds the drag back.
TEST(ShiftMap, NoButtonNoDrag) {
    Fixture f;
    f.state.selectedLine = 2;
    f.state.selectedPoint = 2;
    EXPECT_FALSE(f.editor.motion({150, 150}, false).accepted);
    EXPECT_EQ(f.model.economyMap, defaultTuningModel().economyMap);
}

// A motion stores the ratio of the gear being left in the shared state and computes the rpm
// read-out from it, along with speed and tyre data.
TEST(ShiftMap, ReadoutsAndRatioByLine) {
    Fixture f;
    f.model.speedFactor = imperialSpeedFactor;
    f.model.finalDriveRatio = 3.26f;
    f.model.tyreDiameter = tyreDiameter(205, 55, 16);
    f.state.selectedLine = 3;  // 3 -> 2 down: ratio of 3rd gear
    f.state.selectedPoint = 2;
    const ShiftDragResult r = f.editor.motion({500, 189}, true);
    EXPECT_EQ(r.helpLine, 3);
    EXPECT_EQ(f.state.currentGearRatio, 3.0f);
    EXPECT_EQ(r.speedKmh, 100);
    EXPECT_EQ(r.speedDisplay, 62);
    // Truncation comes after the multiplication by the ratio: 3 x 2735.86 = 8207.6 gives 8207,
    // whereas cutting the one-gear value first would give 8205.
    EXPECT_EQ(r.rpm, 3 * 2735 + 2);  // 3 x 2735.86

    // A lock-up line belongs to no gear, so the ratio from the previous shift-line drag has to
    // stay in place.
    f.state.selectedLine = 14;  // lock-up lines keep the ratio
    f.editor.motion({300, 100}, true);
    EXPECT_EQ(f.state.currentGearRatio, 3.0f);
}

// A diameter of zero, below zero or NaN gives 0 rpm instead of a division result. A product too
// large for int is held at the largest int, since converting it directly would be undefined.
TEST(ShiftMap, RpmReadout) {
    struct {
        float ratio;
        int speed;
        float finalDrive, diameter;
        int rpm;
    } cases[] = {
        {1.0f, 100, 3.26f, tyreDiameter(205, 55, 16), 2735},
        {1.0f, 100, 3.26f, 0.0f, 0},
        {1.0f, 100, 3.26f, -5.0f, 0},
        {1.0f, 100, 3.26f, NAN, 0},
        {1e30f, 250, 1e30f, 1e-30f, 2147483647},
        {0.0f, 100, 3.26f, 24.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rpmReadout(c.ratio, c.speed, c.finalDrive, c.diameter), c.rpm)
            << "ratio " << c.ratio << " diameter " << c.diameter;
    }
}

TEST(ShiftMap, TyreDiameterIsRefreshedOnceFromTheFields) {
    // Arguments are width, profile and rim: 2 x 140 x 30 / 2540 + 10 = 13.307 inches.
    EXPECT_NEAR(tyreDiameter(140, 30, 10), 13.307, 0.001);
    EXPECT_NEAR(tyreDiameter(205, 55, 16), 24.878, 0.001);

    TuningModel model;
    // The text fields come in the order width, rim, profile, final drive, unlike the arguments of
    // tyreDiameter. A new model starts with the change flag set, so the first call reads them.
    EXPECT_TRUE(refreshTyreSettings(model, {"140", "10", "30", "3.26"}));
    EXPECT_FALSE(model.tyreSettingsChanged);
    EXPECT_NEAR(model.tyreDiameter, 13.307, 0.001);
    EXPECT_EQ(model.finalDriveRatio, 3.26f);
    // The flag was cleared by the first call, so different texts are ignored until something sets
    // it again.
    EXPECT_FALSE(refreshTyreSettings(model, {"205", "16", "55", "4"}));  // no change flagged

    model.tyreSettingsChanged = true;
    // A field that does not parse keeps its earlier value while the others are taken, and the
    // diameter is computed from that mix: new width and profile, old rim of 10.
    EXPECT_TRUE(refreshTyreSettings(model, {"205", "", "55", "3,5"}));  // two do not parse
    EXPECT_EQ(model.rimSize, 10.0f);
    EXPECT_EQ(model.finalDriveRatio, 3.26f);
    EXPECT_NEAR(model.tyreDiameter, 2 * 205 * 55 / 2540.0 + 10, 0.001);
}

// Twenty steps of 10 would reach 200, so the result shows the stop at 110; the way back stops at
// -20. The three labels are 75 km/h apart. The speed marker shows at 110 and is gone one step to
// the left.
TEST(ShiftMap, SpeedAxisScrollsInTensWithinItsLimits) {
    int offset = 0;
    for (int i = 0; i < 20; ++i) offset = scrollSpeedAxisRight(offset);
    EXPECT_EQ(offset, 110);
    EXPECT_TRUE(showsSpeedMarker(offset));
    EXPECT_EQ(speedAxisLabels(offset, 1.0f), (std::array<int, 3>{110, 185, 260}));
    EXPECT_FALSE(showsSpeedMarker(scrollSpeedAxisLeft(offset)));
    for (int i = 0; i < 20; ++i) offset = scrollSpeedAxisLeft(offset);
    EXPECT_EQ(offset, -20);
    EXPECT_EQ(scrollSpeedAxisLeft(-20), -20);
    EXPECT_EQ(scrollSpeedAxisRight(-20), -10);
}

// Scrolling shifts drawing by 5 px per km/h: x 500 at offset -20 moves right to 600. The live dot
// is at (100 - 20) x 5 = 400 and 300 - 3 x 50 = 150. The guide ends 400 px further right on the
// sport map.
TEST(ShiftMap, DrawingPositions) {
    EXPECT_EQ(shiftDisplayX(500, -20), 600);
    EXPECT_EQ(shiftLiveDot(100, 50, 20), (Point{400, 150}));
    EXPECT_EQ(lockupGuideEndX(ShiftMapKind::Economy, 20), 850);
    EXPECT_EQ(lockupGuideEndX(ShiftMapKind::Sport, 20), 1250);
}

TEST(ShiftMap, HelpTextsRatiosAndStyles) {
    struct {
        int line;
        const char* help;
        int gear;
    } cases[] = {
        {0, "This line represents a shift up from\ngear 1 to 2", 1},
        {1, "This line represents a shift down from\ngear 2 to 1", 2},
        {2, "This line represents a shift up from\ngear 2 to 3", 2},
        {8, "This line represents a shift up from\ngear 5 to 6", 5},
        {13, "This line represents a shift down from\ngear 8 to 7", 8},
        {14, "This line represents the ON points\n for TC Lockup", 0},
        {15, "This line represents the OFF points\n for TC Lockup", 0},
        {16, "", 0},
        {-1, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftLineHelp(c.line), c.help) << "line " << c.line;
        EXPECT_EQ(shiftLineRatioGear(c.line), c.gear) << "line " << c.line;
    }
    const ShiftLineStyle down54 = shiftLineStyle(7);
    EXPECT_EQ((std::array<int, 4>{down54.colour.red, down54.colour.green, down54.colour.blue,
                                  down54.dashed}),
              (std::array<int, 4>{0, 0, 120, 1}));
    // The two lock-up lines are told apart by dashing: ON is solid and OFF is dashed.
    EXPECT_FALSE(shiftLineStyle(14).dashed);
    EXPECT_TRUE(shiftLineStyle(15).dashed);
    // A line index past the map must still return a usable style.
    EXPECT_EQ(shiftLineStyle(40).colour.red, 0);
}

}  // namespace
