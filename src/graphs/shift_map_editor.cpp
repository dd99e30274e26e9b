// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/shift_map_editor.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>

#include "graphs/curve_pick.h"
#include "model/field_table.h"
#include "model/numeric_fields.h"

namespace {

// Per pair of lines: the shift up (solid) and the shift back down (dashed) between two gears.
const ShiftLineStyle kLineStyles[16] = {
    {{200, 0, 0}, false},     {{150, 0, 0}, true},      // 1-2
    {{200, 200, 0}, false},   {{150, 150, 0}, true},    // 2-3
    {{0, 200, 0}, false},     {{0, 120, 0}, true},      // 3-4
    {{0, 0, 200}, false},     {{0, 0, 120}, true},      // 4-5
    {{255, 0, 200}, false},   {{255, 0, 200}, true},    // 5-6
    {{100, 100, 200}, false}, {{100, 100, 200}, true},  // 6-7
    {{200, 0, 200}, false},   {{200, 0, 200}, true},    // 7-8
    {{0, 0, 0}, false},       {{0, 0, 0}, true},        // lock-up on, off
};

// Reads the whole text as one number or gives nothing. The classic locale fixes the point as
// decimal separator whatever the user's locale, so "1.5 " reads as 1.5, while "1,5" stops at the
// comma and fails the end-of-text test below.
std::optional<float> parseDecimal(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0.0f;
    if (!(in >> value)) return std::nullopt;
    in >> std::ws;
    if (!in.eof()) return std::nullopt;
    return value;
}

// Panel y grows downwards, so TPS is the height above the bottom edge at 3 pixels per percent. The
// cast drops the fraction: 100 pixels up is 33.3 and reads 33.
int tpsOfY(int y) {
    return static_cast<int>((graphHeight - y) / 3.0);
}

// Moves point j of `line` to the pointer (X, Y) by the shift-map rules and returns the TPS
// read-out. Neighbours are pushed so that x never decreases along the line.
int moveShiftPoint(PointList& line, bool lockup, int j, int X, int Y) {
    const int n = static_cast<int>(line.size());
    // Raises only the later points that X has overtaken: with x values 100, 200, 300, dragging
    // point 0 to 250 gives 250, 250, 300.
    auto pushLater = [&] {
        for (int k = j + 1; k < n; ++k) line[k].x = std::max(line[k].x, X);
    };
    auto pushEarlier = [&] {
        for (int k = 0; k < j; ++k) line[k].x = std::min(line[k].x, X);
    };

    // An inner point has a neighbour on both sides, so x can push either way, but y is held
    // between the two neighbours instead of pushing them.
    if (j > 0 && j < n - 1) {
        line[j].x = X;
        if (X > line[j + 1].x) pushLater();
        if (X < line[j - 1].x) pushEarlier();
        int y = Y;
        // Points run from the bottom of the graph upwards, so y must not grow along the line.
        // Between neighbours at y 200 and 100, a pointer at 250 leaves the dot at 200, and the
        // read-out follows the dot.
        if (Y > line[j - 1].y) {
            y = line[j - 1].y;
        } else if (Y < line[j + 1].y) {
            y = line[j + 1].y;
        }
        line[j].y = y;
        return tpsOfY(y);
    }

    int tps = 0;
    if (j == 0) {
        if (n > 1 && X > line[1].x) pushLater();
        // The first point of a shift line slides along the bottom edge at TPS 0; that of a lock-up
        // line follows the pointer in both directions.
        line[0] = lockup ? Point{X, Y} : Point{X, graphHeight};
        tps = lockup ? tpsOfY(Y) : 0;
    }
    // Not an else branch: in a line with a single point, that point is both first and last. Both
    // rules then run, and for a shift line this one wins, leaving the dot at the top with TPS 100.
    if (j == n - 1) {
        if (n > 1 && X < line[n - 2].x) pushEarlier();
        if (lockup) {
            // Only a pointer above the neighbour moves the dot; a lone dot stays where the
            // first-point rule put it.
            if (n > 1 && Y < line[n - 2].y) line[n - 1] = Point{lockupLastPointX, Y};
            tps = tpsOfY(Y);
        } else {
            line[n - 1] = Point{X, 0};
            tps = 100;
        }
    }
    return tps;
}

}  // namespace

// Returns a reference into the model, so a drag through it changes the stored map directly.
LineSet& shiftMap(TuningModel& model, ShiftMapKind kind) {
    return kind == ShiftMapKind::Economy ? model.economyMap : model.sportMap;
}

const LineSet& shiftMap(const TuningModel& model, ShiftMapKind kind) {
    return kind == ShiftMapKind::Economy ? model.economyMap : model.sportMap;
}

ShiftLineStyle shiftLineStyle(int line) {
    if (line < 0 || line >= 16) return {};
    return kLineStyles[line];
}

std::string shiftLineHelp(int line) {
    if (line == lockupOnLine) return "This line represents the ON points\n for TC Lockup";
    if (line == lockupOffLine) return "This line represents the OFF points\n for TC Lockup";
    if (line < 0 || line > 13) return {};
    const int lower = line / 2 + 1;  // the lower gear of the pair
    const int upper = lower + 1;
    if (line % 2 == 0) {
        return "This line represents a shift up from\ngear " + std::to_string(lower) + " to " +
               std::to_string(upper);
    }
    return "This line represents a shift down from\ngear " + std::to_string(upper) + " to " +
           std::to_string(lower);
}

int shiftLineRatioGear(int line) {
    if (line < 0 || line > 13) return 0;
    return (line + 1) / 2 + 1;
}

// Uses the map's scale of 5 pixels per km/h and 3 per percent TPS: 60 km/h on an axis scrolled by
// 20 lies at x = 300 - 100 = 200.
Point shiftLiveDot(int liveSpeed, int liveTps, int speedOffset) {
    return Point{5 * liveSpeed - 5 * speedOffset, graphHeight - 3 * liveTps};
}

int lockupGuideEndX(ShiftMapKind kind, int speedOffset) {
    return kind == ShiftMapKind::Economy ? graphWidth + 5 * speedOffset : 1250;
}

int scrollSpeedAxisRight(int speedOffset) {
    // A step that would pass the limit is refused whole, not shortened to reach it.
    return speedOffset + speedOffsetStep <= speedOffsetMax ? speedOffset + speedOffsetStep
                                                           : speedOffset;
}

int scrollSpeedAxisLeft(int speedOffset) {
    return speedOffset - speedOffsetStep >= speedOffsetMin ? speedOffset - speedOffsetStep
                                                           : speedOffset;
}

bool refreshTyreSettings(TuningModel& model, const TyreFields& fields) {
    if (!model.tyreSettingsChanged) return false;
    // Cleared before the fields are read, so a text that does not parse is not tried again until
    // the flag is next set.
    model.tyreSettingsChanged = false;
    if (auto v = parseDecimal(fields.tyreWidth)) model.tyreWidth = *v;
    if (auto v = parseDecimal(fields.rimSize)) model.rimSize = *v;
    if (auto v = parseDecimal(fields.aspectRatio)) model.aspectRatio = *v;
    // The typed final drive counts only as one plain number, as a transfer would take it.
    if (!checkFieldText(*fieldByKey("finalDriveRatio"), fields.finalDriveRatio)) {
        if (auto v = parseDecimal(fields.finalDriveRatio)) model.finalDriveRatio = *v;
    }
    // Has to follow the assignments above: it works from the model, which mixes newly read values
    // with those kept for unreadable fields.
    model.tyreDiameter = tyreDiameter(model.tyreWidth, model.aspectRatio, model.rimSize);
    return true;
}

ShiftMapEditor::ShiftMapEditor(TuningModel& model, GraphEditState& state, ShiftMapKind kind,
                               GearRatioReader readRatio)
    : GraphEditor(model, state), m_kind(kind), m_readRatio(std::move(readRatio)) {}

bool ShiftMapEditor::press(Point mouse) {
    if (!takePick()) return false;
    const LineSet& map = shiftMap(m_model, m_kind);
    NearestDot nearest;
    auto offerLine = [&](int line) {
        const PointList& points = map[line];
        for (std::size_t p = 0; p < points.size(); ++p) {
            // Distances are measured where the dots appear on the panel, so the scroll is applied
            // to each point and the mouse position stays as it is.
            const Point shown{shiftDisplayX(points[p].x, m_state.speedOffset), points[p].y};
            nearest.offer(shown, mouse, line, static_cast<int>(p));
        }
    };
    const int shiftLines = shiftLinesInUse(m_model.gearCount, map);
    for (int line = 0; line < shiftLines; ++line) offerLine(line);
    // Lock-up dots are pickable even while lock-up is off and they are not drawn.
    for (int line : {lockupOnLine, lockupOffLine}) {
        if (line < static_cast<int>(map.size())) offerLine(line);
    }
    const auto hit = nearest.hit();
    // A miss leaves the earlier selection in place.
    if (!hit) return false;
    m_state.selectedLine = hit->line;
    m_state.selectedPoint = hit->point;
    return true;
}

ShiftDragResult ShiftMapEditor::motion(Point mouse, bool leftButtonHeld) {
    ShiftDragResult result;
    if (!leftButtonHeld) return result;
    // The inverse of shiftDisplayX: a pointer at panel x 100 with the axis scrolled by 20 km/h is
    // at graph x 200, which is 40 km/h.
    const int X = mouse.x + 5 * m_state.speedOffset;
    const int Y = mouse.y;
    if (X < 0 || X > shiftDragMaxX || Y < 0 || Y > graphHeight) return result;

    // Set before the selection is checked against the map, so the caller can show the line's help
    // even when no point can be moved.
    result.accepted = true;
    result.helpLine = m_state.selectedLine;
    if (const int gear = shiftLineRatioGear(m_state.selectedLine); gear != 0 && m_readRatio) {
        const std::optional<float> ratio = m_readRatio(gear);
        // A failed read clears the flag but keeps the old ratio. Lock-up lines have gear 0 and
        // skip this block, so they use the ratio and flag left by an earlier drag.
        m_state.currentGearRatioKnown = ratio.has_value();
        if (ratio) m_state.currentGearRatio = *ratio;
    }

    LineSet& map = shiftMap(m_model, m_kind);
    const int line = m_state.selectedLine;
    const int j = m_state.selectedPoint;
    // The selection is kept outside the map, so both indices are checked before use.
    if (line < 0 || line >= static_cast<int>(map.size())) return result;
    PointList& points = map[line];
    if (j < 0 || j >= static_cast<int>(points.size())) return result;

    result.moved = true;
    result.tps = moveShiftPoint(points, isLockupLine(line), j, X, Y);
    // Whole km/h, fraction dropped: x 1249 gives 249. The display speed is converted from this
    // value and then rounded.
    result.speedKmh = X / 5;
    result.speedDisplay =
        static_cast<int>(std::round(static_cast<float>(result.speedKmh) * m_model.speedFactor));
    result.rpmKnown = m_state.currentGearRatioKnown;
    if (result.rpmKnown) {
        result.rpm = rpmReadout(m_state.currentGearRatio, result.speedKmh, m_model.finalDriveRatio,
                                m_model.tyreDiameter);
    }
    return result;
}
