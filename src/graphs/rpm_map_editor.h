// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Editing maths of the RPM shift map: picking, dragging a dot confined between its neighbours,
// the read-outs and the live dot.

#include <string>

#include "graphs/graph_edit_state.h"
#include "model/point.h"
#include "model/tuning_model.h"

/** Pointer x a drag accepts: 0 .. 500 px, that is up to 10000 rpm. */
constexpr int rpmDragMaxX = 500;
/** Engine speed per pixel of the RPM map. */
constexpr int rpmPerPixel = 20;

/** Engine speed of the leading digits of a read-out text; 0 when it starts with none. */
int leadingRpm(const std::string& text);
/** Centre of the live dot: (rpm / 20, 300 - 3 x TPS), rpm read with leadingRpm(). */
Point rpmLiveDot(const std::string& liveRpmText, int liveTps);

/** What one motion step did. The window is refreshed after every step with the button held. */
struct RpmDragResult {
    bool refresh = false;   ///< the left button was held
    bool moved = false;     ///< a dot moved
    bool readouts = false;  ///< show rpm and tps (of the pointer, not of the confined dot)
    int rpm = 0;
    int tps = 0;
};

/** Press, motion and release on the RPM map graph. */
class RpmMapEditor : public GraphEditor {
public:
    using GraphEditor::GraphEditor;

    /** Picks the nearest dot of any line when armed; returns whether one was picked. */
    bool press(Point mouse);
    /** Moves the selected dot while the left button is held. */
    RpmDragResult motion(Point mouse, bool leftButtonHeld);
};
