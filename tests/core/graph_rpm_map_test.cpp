// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "graph_test_support.h"
#include "graphs/rpm_map_editor.h"

namespace {

// Dot j of the default RPM map's upshift line (x 250, y 300, 240, ..., 0) dragged to `to`.
TEST(RpmMap, DotsAreConfinedBetweenTheirNeighbours) {
    // Middle dots move in height only and are clamped to the neighbouring heights, here 240 and
    // 120. End dots move sideways only, the first to the left and the last to the right; if the
    // pointer passes the neighbour's height the move is refused, not clamped.
    struct {
        const char* what;
        int point;
        Point to;
        Point expected;
        bool moved;
    } cases[] = {
        {"middle dot cannot move sideways", 2, {300, 170}, {250, 170}, true},
        {"middle dot cannot pass its upper neighbour", 2, {200, 100}, {250, 120}, true},
        {"middle dot cannot pass its lower neighbour", 2, {250, 260}, {250, 240}, true},
        {"first dot moves left and stays on the bottom edge", 0, {200, 290}, {200, 300}, true},
        {"first dot does not move right", 0, {300, 290}, {250, 300}, false},
        {"first dot does not move above the second", 0, {200, 200}, {250, 300}, false},
        {"last dot moves right and stays on the top edge", 5, {400, 30}, {400, 0}, true},
        {"last dot does not move left", 5, {200, 30}, {250, 0}, false},
        {"last dot does not move below the fifth", 5, {400, 80}, {250, 0}, false},
        {"beyond 10000 rpm nothing moves", 2, {501, 170}, {250, 180}, false},
        {"above the panel nothing moves", 2, {250, -1}, {250, 180}, false},
    };
    for (const auto& c : cases) {
        TuningModel model = defaultTuningModel();
        GraphEditState state;
        // The selection is set directly, so these cases test the move rules independently of
        // picking.
        state.selectedLine = 0;
        state.selectedPoint = c.point;
        RpmMapEditor editor(model, state);
        const RpmDragResult r = editor.motion(c.to, true);
        EXPECT_EQ(model.rpmMap[0][c.point], c.expected) << c.what;
        EXPECT_EQ(r.moved, c.moved) << c.what;
        // A held button asks for a redraw even when the dot stays put, while read-outs come with
        // an actual move.
        EXPECT_TRUE(r.refresh) << c.what;
        EXPECT_EQ(r.readouts, c.moved) << c.what;
        if (r.readouts) {
            // The read-outs show the pointer, not the confined dot.
            EXPECT_EQ(r.rpm, c.to.x * 20) << c.what;
            // Pointer y 100 reads (300 - 100) / 3 = 66 % although the dot stops at 120; x counts
            // 20 rpm per pixel.
            EXPECT_EQ(r.tps, (300 - c.to.y) / 3) << c.what;
        }
    }
}

// A miss disarms picking but keeps the old selection. That selection may come from another graph,
// so motion must check both line and point against this map before it writes.
TEST(RpmMap, PickAndStaleSelections) {
    TuningModel model = defaultTuningModel();
    GraphEditState state;
    RpmMapEditor editor(model, state);
    EXPECT_TRUE(editor.press({55, 62}));
    EXPECT_EQ(state.selectedLine, 1);
    EXPECT_EQ(state.selectedPoint, 4);
    editor.release();
    EXPECT_FALSE(editor.press({550, 150}));  // 300 px from every dot
    EXPECT_EQ(state.selectedLine, 1);
    EXPECT_FALSE(state.pickArmed);

    // A selection made on a shift map that names no dot here moves nothing.
    state.selectedLine = 7;
    const TuningModel before = model;
    EXPECT_FALSE(editor.motion({100, 100}, true).moved);
    state.selectedLine = 1;
    state.selectedPoint = 6;
    EXPECT_FALSE(editor.motion({100, 100}, true).moved);
    model.rpmMap[1] = {{50, 300}};  // one-point lines are left alone
    state.selectedPoint = 0;
    EXPECT_FALSE(editor.motion({10, 300}, true).moved);
    EXPECT_EQ(model.rpmMap[0], before.rpmMap[0]);
    EXPECT_FALSE(editor.motion({10, 300}, false).refresh);
}

// The leading number of the text is divided by 20 and truncated: 3019 gives 150. Text without a
// leading number counts as 0 rpm, and a number too large for int is held at the largest int.
// Height is 300 - 3 x tps.
TEST(RpmMap, LiveDot) {
    struct {
        const char* text;
        int tps;
        Point centre;
    } cases[] = {
        {"3000", 50, {150, 150}},
        {"3019 rpm", 0, {150, 300}},
        {"rpm", 100, {0, 0}},
        {"", 0, {0, 300}},
        {"99999999999999", 0, {2147483647 / 20, 300}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rpmLiveDot(c.text, c.tps), c.centre) << "'" << c.text << "'";
    }
}

}  // namespace
