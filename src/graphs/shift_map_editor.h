// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Editing maths of the economy and sport shift maps: which lines are in use, picking, dragging
// with pushed neighbours, the read-outs, the speed-axis scroll and the tyre diameter.

#include <functional>
#include <optional>
#include <string>

#include "graphs/graph_edit_state.h"
#include "live/rgb.h"
#include "math/shift_map_units.h"
#include "model/point.h"
#include "model/tuning_model.h"

enum class ShiftMapKind { Economy, Sport };

/** Scroll of the speed axis: steps of 10 km/h within -20 .. 110. */
constexpr int speedOffsetMin = -20;
constexpr int speedOffsetMax = 110;
constexpr int speedOffsetStep = 10;

/** Pointer positions a shift-map drag accepts, in graph pixels (x up to 252 km/h). */
constexpr int shiftDragMaxX = graphWidth + 510;
/** Where the last lock-up dot goes when dragged above its neighbour (249.8 km/h). */
constexpr int lockupLastPointX = 1249;

/** The map a page edits. */
LineSet& shiftMap(TuningModel& model, ShiftMapKind kind);
const LineSet& shiftMap(const TuningModel& model, ShiftMapKind kind);

/** Colour and pen style of a line's connecting segments. */
struct ShiftLineStyle {
    Rgb colour;
    bool dashed = false;  ///< short dash; dots are always outlined solid
};
/** The style of line 0 .. 15; any other index draws solid black. */
ShiftLineStyle shiftLineStyle(int line);

/** The help text of a line; empty for lines without one (the help box keeps its text). */
std::string shiftLineHelp(int line);
/** The gear (1 .. 8) whose ratio the RPM read-out of `line` uses: the gear engaged before the
 *  shift; 0 for lines that leave the ratio as it is. */
int shiftLineRatioGear(int line);

/** Panel x of graph x on a map scrolled by `speedOffset` km/h. */
inline int shiftDisplayX(int x, int speedOffset) {
    return x - 5 * speedOffset;
}
/** Centre of the live operating-point dot in panel pixels. */
Point shiftLiveDot(int liveSpeed, int liveTps, int speedOffset);
/** Whether the 250 km/h marker (speedMarker, unshifted) is drawn: at the last scroll step. */
inline bool showsSpeedMarker(int speedOffset) {
    return speedOffset > 109;
}
/** Panel x where the horizontal guide from the first lock-up point ends. */
int lockupGuideEndX(ShiftMapKind kind, int speedOffset);

/** '>>' and '<<': the offset after one click (unchanged at the limits). */
int scrollSpeedAxisRight(int speedOffset);
int scrollSpeedAxisLeft(int speedOffset);
// The three speed labels of a page come from speedAxisLabels() in model/units.h.

/** The texts of the tyre choices and the final-drive field. */
struct TyreFields {
    std::string tyreWidth, rimSize, aspectRatio, finalDriveRatio;
};
/** When tyreSettingsChanged is set: clears it, takes each field that reads as a decimal number
 *  (others leave their value) and recomputes tyreDiameter. Returns whether it did. */
bool refreshTyreSettings(TuningModel& model, const TyreFields& fields);

/** What one motion step did. */
struct ShiftDragResult {
    bool accepted = false;  ///< the pointer was inside the draggable range; the help was shown
    bool moved = false;     ///< a point was moved: show the read-outs and refresh the window
    int helpLine = 0;       ///< the line whose help text and ratio apply
    int tps = 0;            ///< TPS read-out, percent
    int speedKmh = 0;       ///< speed of the pointer, km/h
    int speedDisplay = 0;   ///< speed read-out in display units
    int rpm = 0;            ///< RPM read-out (both pages)
    bool rpmKnown = true;   ///< false while the gear's ratio has never read as a number
};

/** Press, motion and release on one shift-map graph. */
class ShiftMapEditor : public GraphEditor {
public:
    /** The ratio of gear 1 .. 8 from its field: the last good value while the field holds no
     *  number, nothing when it never did. Never opens a box: it runs while the mouse is held. */
    using GearRatioReader = std::function<std::optional<float>(int gear)>;

    ShiftMapEditor(TuningModel& model, GraphEditState& state, ShiftMapKind kind,
                   GearRatioReader readRatio = {});

    /** Left button down at panel position `mouse`: picks the nearest dot when armed. Returns
     *  whether a dot was picked. */
    bool press(Point mouse);
    /** Mouse motion; moves the selected dot while the left button is held. */
    ShiftDragResult motion(Point mouse, bool leftButtonHeld);

private:
    ShiftMapKind m_kind;
    GearRatioReader m_readRatio;
};
