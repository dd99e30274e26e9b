// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/exact_point.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <locale>
#include <sstream>
#include <vector>

#include "graphs/curve_pick.h"
#include "graphs/pwm_curve_editor.h"
#include "graphs/rpm_map_editor.h"
#include "graphs/shift_map_editor.h"
#include "model/encodings.h"

namespace {

using Kind = ExactGraphKind;

// How one coordinate of a graph is stored and read. `encode` gives the whole number the map
// file and the controller keep for a pixel, `decode` the pixel that number comes back as;
// `value` is what the user reads for a pixel on that grid, `exact` the same without the
// rounding of a read-out (it breaks ties between pixels that read alike).
struct AxisRule {
    // Both ends are inclusive, and lo must not exceed hi: clamp() and candidates() depend on it.
    // Equal ends describe a coordinate that cannot move.
    int lo = 0, hi = 0;  // pixels the drag takes
    std::function<int(int)> encode;
    std::function<int(int)> decode;
    std::function<double(int)> value;
    std::function<double(int)> exact;

    // The round trip shows where a pixel ends up after being stored. With div2 and times2, pixel 7
    // is stored as 3 and comes back as 6, so 6 is on the grid and 7 is not.
    int canonical(int p) const { return decode(encode(p)); }
    // Reading goes through the canonical pixel, so a dot lying between grid positions shows the
    // value that would be stored, not one for its raw position.
    double valueOf(int p) const { return value(canonical(p)); }
    // Axes without an `exact` function fall back to the ordinary reading, which leaves ties in
    // snap() to its last rule.
    double exactOf(int p) const { return exact ? exact(canonical(p)) : valueOf(p); }

    // Pixels a typed value or a step may land on: those inside the drag's range that come back
    // from the file unchanged; a range without any (a fixed column) offers its own pixels.
    std::vector<int> candidates() const {
        // Pixels are collected in ascending order, so front() and back() of the result are the
        // outermost usable pixels; the drag trials in selectedDot() rely on that.
        std::vector<int> grid, all;
        for (int p = lo; p <= hi; ++p) {
            all.push_back(p);
            if (canonical(p) == p) grid.push_back(p);
        }
        return grid.empty() ? all : grid;
    }

    int clamp(int p) const { return std::clamp(p, lo, hi); }

    // The candidate reading nearest to `typed`; of equally near ones the one whose unrounded
    // value is nearer, then the larger value.
    int snap(double typed) const {
        const std::vector<int> pixels = candidates();
        // Starting from a real candidate means a typed value far outside the range still yields a
        // result, namely the pixel at the nearest end. outcome() later reports such a value as
        // limited.
        int best = pixels.front();
        for (int p : pixels) {
            const double d = std::fabs(valueOf(p) - typed), bd = std::fabs(valueOf(best) - typed);
            if (d != bd) {
                if (d < bd) best = p;
                continue;
            }
            // Reached only when both pixels read equally near. On the compensation axis 96, 98 and
            // 100 all read 10%, but their unrounded values are 10.8, 10.4 and 10.0, so typing 10
            // prefers 100.
            const double e = std::fabs(exactOf(p) - typed), be = std::fabs(exactOf(best) - typed);
            // The final tie goes to the larger value: 50.5 typed on a whole-percent throttle axis
            // is 0.5 from both 50 and 51, and 51 is taken.
            if (e < be || (e == be && valueOf(p) > valueOf(best))) best = p;
        }
        return best;
    }

    // The nearest candidate beyond `p` in pixel direction `dir` that stores another number.
    std::optional<int> stepFrom(int p, int dir) const {
        std::optional<int> best;
        for (int q : candidates()) {
            // The product drops `p` itself and everything on the wrong side. The encode test skips
            // pixels that would store the same number: from 7 (stored as 3) a step down passes
            // over 6, also 3, and lands on 4, so each key press changes the map's number.
            if ((q - p) * dir <= 0 || encode(q) == encode(p)) continue;
            if (!best || std::abs(q - p) < std::abs(*best - p)) best = q;
        }
        return best;
    }

    // All candidates are scanned because a reading may fall while the pixel rises: on the throttle
    // axis pixel 0 reads 100% and pixel 300 reads 0%, so the first candidate is not necessarily
    // the lowest value.
    double lowest() const {
        double v = valueOf(candidates().front());
        for (int p : candidates()) v = std::min(v, valueOf(p));
        return v;
    }
    double highest() const {
        double v = valueOf(candidates().front());
        for (int p : candidates()) v = std::max(v, valueOf(p));
        return v;
    }
};

int div2(int p) {
    return p / 2;
}
int times2(int b) {
    return 2 * b;
}
int percentOfY(int y) {
    // The long long literal keeps the subtraction from overflowing for extreme loaded coordinates.
    // Division truncates towards zero, so y 298 still gives 0% and y 297 is the first to give 1%.
    return static_cast<int>((300LL - y) / 3);
}
int yOfPercent(int b) {
    // Inverse of percentOfY() on the grid: three pixels per percent, counted upwards from the
    // bottom edge.
    return graphHeight - 3 * b;
}

double fahrenheitIf(bool imperial, double celsius) {
    return imperial ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}
const char* temperatureUnit(bool imperial) {
    return imperial ? "\u00b0F" : "\u00b0C";
}

bool isShiftMap(Kind k) {
    return k == Kind::EconomyMap || k == Kind::SportMap;
}
ShiftMapKind shiftKind(Kind k) {
    // Every kind other than EconomyMap comes out as Sport, so callers must have established that
    // the graph is a shift map.
    return k == Kind::EconomyMap ? ShiftMapKind::Economy : ShiftMapKind::Sport;
}

// The dot the shared selection names on this graph, if a press on it could have picked it.
struct Selection {
    // Points into the model given to selectionOf(), so it is valid only while that model lives and
    // its lists are not rebuilt. Null means that nothing is selected on this graph.
    const PointList* line = nullptr;
    int index = 0;      // in `line`
    int lineIndex = 0;  // of a shift or RPM map
};

Selection selectionOf(const TuningModel& model, const GraphEditState& state, const ExactGraph& g) {
    // The indices in the state may stem from another graph or an earlier map, so each case checks
    // them against the current lists before a pointer is handed out. Code that finds a non-null
    // line can index it without further checks.
    Selection none;
    auto inCurve = [](const PointList& curve, int index, CurvePickRange range) {
        Selection s;
        // Using the pick rule's own candidate test also rejects negative indices and those past
        // the end of the curve.
        if (isPickCandidate(range, index, curve.size())) s = Selection{&curve, index, 0};
        return s;
    };
    switch (g.kind) {
        case Kind::EconomyMap:
        case Kind::SportMap: {
            const LineSet& map = shiftMap(model, shiftKind(g.kind));
            const int line = state.selectedLine;
            // Ordinary shift lines count only as far as the gear count uses them; lock-up lines
            // are accepted separately, provided the map is long enough to hold them.
            const bool pickable = (line >= 0 && line < shiftLinesInUse(model.gearCount, map)) ||
                                  (isLockupLine(line) && line < static_cast<int>(map.size()));
            if (!pickable) return none;
            const int j = state.selectedPoint;
            if (j < 0 || j >= static_cast<int>(map[line].size())) return none;
            return Selection{&map[line], j, line};
        }
        case Kind::RpmMap: {
            const int line = state.selectedLine, j = state.selectedPoint;
            if (line < 0 || line >= static_cast<int>(model.rpmMap.size())) return none;
            const PointList& points = model.rpmMap[line];
            if (j < 0 || j >= static_cast<int>(points.size())) return none;
            return Selection{&points, j, line};
        }
        case Kind::PwmTps: {
            const PointList& curve = model.tpsCurve(g.channel);
            // The drag holds only the four dots of the two lines in their columns.
            if (state.selectedTpsPoint >= static_cast<int>(tpsPointColumns.size())) return none;
            return inCurve(curve, state.selectedTpsPoint, CurvePickRange{0, 0});
        }
        case Kind::PwmDuty:
            return inCurve(model.dutyCurve(g.channel), state.selectedCurvePoint, {0, 0});
        case Kind::OilCalibration:
            return inCurve(model.oilCalibrationCurves, state.selectedCurvePoint,
                           calibrationPickRange);
        // The box setting of the graph decides which dots are candidates, so a selection can stop
        // being valid when the boxes change.
        case Kind::OilCompensation:
            return inCurve(model.oilCompensationCurves, state.selectedCurvePoint,
                           compensationPickRange(g.boxes));
    }
    return none;
}

// The two axes of a graph for the selected dot `index` (TPS dots differ by line and column).
std::pair<AxisRule, AxisRule> rulesOf(const TuningModel& model, const ExactGraph& g, int index) {
    AxisRule x, y;
    // Throttle percent on a 300 px axis: the vertical axis of every graph but the oil graphs.
    y.lo = 0;
    y.hi = graphHeight;
    y.encode = percentOfY;
    y.decode = yOfPercent;
    y.value = [](int p) { return percentOfY(p); };
    // Copied into locals so that the lambdas capture plain values and the returned rules hold no
    // reference to the model.
    const double speedFactor = model.speedFactor;
    const bool imperial = model.imperialUnits;
    switch (g.kind) {
        case Kind::EconomyMap:
        case Kind::SportMap:
            x.lo = 0;
            x.hi = shiftDragMaxX;
            x.encode = encodeSpeed;
            // One stored speed unit spans five pixels, so only multiples of five can be candidates
            // here.
            x.decode = [](int b) { return 5 * b; };
            x.value = [speedFactor](int p) { return encodeSpeed(p) * speedFactor; };
            break;
        case Kind::RpmMap:
            x.lo = 0;
            x.hi = rpmDragMaxX;
            // The multiplication and the division cancel out, so each pixel of the range is a
            // candidate and one step moves the dot by one pixel.
            x.encode = [](int p) { return rpmPerPixel * p; };
            x.decode = [](int rpm) { return rpm / rpmPerPixel; };
            x.value = [](int p) { return rpmPerPixel * p; };
            break;
        case Kind::PwmTps: {
            // `index` is used unchecked here, so it must come from a Selection that selectionOf()
            // accepted.
            const int column = tpsPointColumns[static_cast<std::size_t>(index)];
            // With a single column there is no pixel to step to, so sideways steps yield nothing.
            // An odd column would not survive the halving, and candidates() then falls back to the
            // column itself.
            x.lo = x.hi = column;
            x.encode = div2;
            x.decode = times2;
            x.value = [](int p) { return p / 2; };
            // Only the reading changes; the stored number remains a percentage. Pixel 150 stores
            // 50 and reads 1000 ms, and neighbouring candidates are 20 ms apart.
            if (index < 2) y.value = [](int p) { return 20 * percentOfY(p); };  // line A, ms
            break;
        }
        case Kind::PwmDuty:
            x.lo = dutyMin;
            x.hi = dutyMaxX;
            x.encode = div2;
            x.decode = times2;
            x.value = [](int p) { return p / 2; };
            y.lo = dutyMin;
            y.hi = dutyMaxY;
            break;
        case Kind::OilCalibration:
        case Kind::OilCompensation: {
            const bool calibration = g.kind == Kind::OilCalibration;
            x.lo = oilMinX;
            x.hi = calibration ? calibrationMaxX : oilMaxX;
            y.lo = oilMinY;
            y.hi = oilMaxY;
            // Both oil axes store half the pixel, so the default throttle encoding of y has to be
            // replaced along with x.
            x.encode = y.encode = div2;
            x.decode = y.decode = times2;
            if (calibration) {
                // Pixel 100 reads 2.00 V, and one stored step of two pixels is 0.04 V.
                x.value = [](int p) { return p / 50.0; };
                // The temperature rises as the pixel falls: 226 is 0 °C, or 32 °F with imperial
                // units. The unit switch affects this reading, not the stored number.
                y.value = [imperial](int p) { return fahrenheitIf(imperial, (226 - p) / 1.87); };
            } else {
                x.value = [imperial](int p) { return fahrenheitIf(imperial, p * 0.4 - 40.0); };
                // The fit and the read-out take whole percent; the plain quotient breaks ties.
                y.value = [](int p) { return (150 - p) / 5; };
                y.exact = [](int p) { return (150 - p) / 5.0; };
            }
            break;
        }
    }
    return {x, y};
}

std::string shiftLineName(int line) {
    // The lock-up lines are handled first because the numbering below would otherwise name them as
    // gear changes.
    if (line == lockupOnLine) return "lock-up ON";
    if (line == lockupOffLine) return "lock-up OFF";
    const int lower = line / 2 + 1;
    const std::string lo = std::to_string(lower), hi = std::to_string(lower + 1);
    return line % 2 == 0 ? "shift up " + lo + " to " + hi : "shift down " + hi + " to " + lo;
}

std::string titleOf(const ExactGraph& g, const Selection& s) {
    // Compensation dots are numbered within their curve of five.
    const int number = g.kind == Kind::OilCompensation ? s.index % 5 + 1 : s.index + 1;
    const std::string dot = "dot " + std::to_string(number);
    const std::string channel = "Channel " + std::to_string(g.channel);
    switch (g.kind) {
        case Kind::EconomyMap:
        case Kind::SportMap:
            return std::string(g.kind == Kind::EconomyMap ? "Economy Map" : "Sport Map") + ", " +
                   shiftLineName(s.lineIndex) + ", " + dot;
        case Kind::RpmMap:
            return std::string("RPM Shift, ") +
                   (s.lineIndex == 0   ? "upshift line"
                    : s.lineIndex == 1 ? "downshift line"
                                       : "line " + std::to_string(s.lineIndex + 1)) +
                   ", " + dot;
        case Kind::PwmTps:
            return channel + " TPS graph, " + (s.index < 2 ? "line A, " : "line B, ") + dot;
        case Kind::PwmDuty:
            return channel + " duty graph, " + dot;
        case Kind::OilCalibration:
            return "Oil calibration graph, " + dot;
        case Kind::OilCompensation: {
            // Three curves of five dots lie one after another in a single list, so the lookup
            // needs an index below 15.
            const char* curves[] = {"Torque Converter", "Line Pressure", "Accumulator"};
            return std::string("Oil compensation graph, ") + curves[s.index / 5] + ", " + dot;
        }
    }
    return dot;
}

void describeAxes(const ExactGraph& g, const TuningModel& model, int index, ExactAxis& x,
                  ExactAxis& y) {
    const bool imperial = model.imperialUnits;
    // Throttle percent is the default, as in rulesOf(). The units and decimals set here must match
    // the `value` functions there, since readings are printed with them and outcome() derives its
    // tolerance from the decimals.
    y = {"Throttle", "%", 0};
    switch (g.kind) {
        case Kind::EconomyMap:
        case Kind::SportMap:
            x = {"Speed", imperial ? "mph" : "km/h", imperial ? 1 : 0};
            break;
        case Kind::RpmMap:
            x = {"Engine speed", "rpm", 0};
            break;
        case Kind::PwmTps:
            x = {"Throttle", "%", 0};
            y = index < 2 ? ExactAxis{"Time", "ms", 0} : ExactAxis{"Line B", "%", 0};
            break;
        case Kind::PwmDuty:
            // The layout changes only the caption; the stored numbers and readings of the axis are
            // the same in both.
            x = g.linePressureLayout ? ExactAxis{"Throttle", "%", 0}
                                     : ExactAxis{"Time", "% of Max", 0};
            y = {"Duty cycle", "%", 0};
            break;
        case Kind::OilCalibration:
            x = {"Sensor voltage", "V", 2};
            y = {"Temperature", temperatureUnit(imperial), 1};
            break;
        case Kind::OilCompensation:
            x = {"Temperature", temperatureUnit(imperial), 1};
            y = {"Compensation", "%", 0};
            break;
    }
}

// The drag of the graph, one motion step with the button held.
void runDrag(TuningModel& model, GraphEditState& state, const ExactGraph& g, OilCurveCache& cache,
             Point pointer) {
    // A temporary editor works directly on the given model and state, so the caller decides
    // whether the real map or a copy changes. Going through motion() applies the same limits to
    // typed values and key steps as to the mouse. Only the compensation graph uses the cache.
    switch (g.kind) {
        case Kind::EconomyMap:
        case Kind::SportMap:
            ShiftMapEditor(model, state, shiftKind(g.kind)).motion(pointer, true);
            break;
        case Kind::RpmMap:
            RpmMapEditor(model, state).motion(pointer, true);
            break;
        case Kind::PwmTps:
            PwmTpsEditor(model, state, g.channel).motion(pointer, true);
            break;
        case Kind::PwmDuty:
            PwmDutyEditor(model, state, g.channel).motion(pointer, true);
            break;
        case Kind::OilCalibration:
            OilCalibrationEditor(model, state).motion(pointer, true);
            break;
        case Kind::OilCompensation:
            OilCompensationEditor(model, state, cache, g.boxes).motion(pointer, true);
            break;
    }
}

// Graph pixels to the panel position a pointer has over them.
Point pointerAt(const ExactGraph& g, const GraphEditState& state, int x, int y) {
    // Shift maps are displayed displaced by the speed offset, so a stored x must be converted
    // before it can serve as a mouse position; the other graphs use stored pixels directly.
    if (isShiftMap(g.kind)) return Point{shiftDisplayX(x, state.speedOffset), y};
    return Point{x, y};
}

// Half the last shown digit: values closer than this read alike.
double shownTolerance(const ExactAxis& axis) {
    // No decimals gives 0.5 and one decimal gives 0.05; the tiny addition absorbs floating-point
    // error at the boundary.
    return 0.5 * std::pow(10.0, -axis.decimals) + 1e-9;
}

}  // namespace

// The model and state are held by reference: apply() changes the caller's objects through them,
// and preview() needs them to see its local copies change. Both must outlive this object. The
// cache may be null.
ExactPoint::ExactPoint(TuningModel& model, GraphEditState& state, ExactGraph graph,
                       OilCurveCache* cache)
    : m_model(model), m_state(state), m_graph(graph), m_cache(cache) {}

std::optional<ExactDot> ExactPoint::selectedDot() const {
    const Selection s = selectionOf(m_model, m_state, m_graph);
    if (!s.line) return std::nullopt;
    const Point p = (*s.line)[s.index];
    // Named variables, not a structured binding: the lambda below captures them.
    const std::pair<AxisRule, AxisRule> rules = rulesOf(m_model, m_graph, s.index);
    const AxisRule& xr = rules.first;
    const AxisRule& yr = rules.second;
    ExactDot dot;
    dot.title = titleOf(m_graph, s);
    describeAxes(m_graph, m_model, s.index, dot.xAxis, dot.yAxis);
    // These are the readings of the stored numbers, so the dialog opens with what the map file
    // would hold even if the dot lies between grid positions.
    dot.stored = {xr.valueOf(p.x), yr.valueOf(p.y)};
    dot.xAxis.lowest = xr.lowest();
    dot.xAxis.highest = xr.highest();
    dot.yAxis.lowest = yr.lowest();
    dot.yAxis.highest = yr.highest();

    // A coordinate is the user's to choose when drags to the two ends of its range store
    // different numbers for it; the drag itself says so.
    auto editable = [&](bool horizontal) {
        const AxisRule& r = horizontal ? xr : yr;
        std::vector<int> ends;
        for (int end : {r.candidates().front(), r.candidates().back()}) {
            // The other coordinate stays at the dot's own position, clamped to its range, so that
            // the trial varies one axis only.
            const Point to = horizontal ? pointerAt(m_graph, m_state, end, yr.clamp(p.y))
                                        : pointerAt(m_graph, m_state, xr.clamp(p.x), end);
            // Each trial starts from fresh copies, including the cache, so the first cannot
            // influence the second and asking about a dot leaves the user's map untouched.
            TuningModel model = m_model;
            GraphEditState state = m_state;
            OilCurveCache cache = m_cache ? *m_cache : OilCurveCache{};
            runDrag(model, state, m_graph, cache, to);
            const Point q = (*selectionOf(model, state, m_graph).line)[s.index];
            // Encoded numbers are compared rather than pixels, so a shift too small to change the
            // stored number does not make the axis editable. For a fixed column both trials use
            // the same pixel and the answer is false.
            ends.push_back(r.encode(horizontal ? q.x : q.y));
        }
        return ends[0] != ends[1];
    };
    dot.xAxis.editable = editable(true);
    dot.yAxis.editable = editable(false);
    return dot;
}

std::optional<Point> ExactPoint::pointerFor(ExactValues typed) const {
    const Selection s = selectionOf(m_model, m_state, m_graph);
    if (!s.line) return std::nullopt;
    const auto [xr, yr] = rulesOf(m_model, m_graph, s.index);
    // Each axis is snapped independently, without regard to the limits neighbouring dots impose;
    // those take effect when the drag runs.
    return pointerAt(m_graph, m_state, xr.snap(typed.x), yr.snap(typed.y));
}

std::optional<Point> ExactPoint::pointerForStep(int right, int up) const {
    const Selection s = selectionOf(m_model, m_state, m_graph);
    if (!s.line) return std::nullopt;
    const Point p = (*s.line)[s.index];
    const auto [xr, yr] = rulesOf(m_model, m_graph, s.index);
    // The axis that is not stepped keeps the dot's position, pulled into the drag's range if a
    // loaded value lies outside it.
    int x = xr.clamp(p.x), y = yr.clamp(p.y);
    if (right != 0) {
        // The search starts from the raw position, not the clamped one. No further candidate in
        // that direction means no step at all, and the caller then leaves the map alone.
        const auto to = xr.stepFrom(p.x, right > 0 ? 1 : -1);
        if (!to) return std::nullopt;
        x = *to;
    }
    if (up != 0) {
        // Pixel direction is opposite to the reading: from y 150 (50%) a step up goes to y 147
        // (51%).
        const auto to = yr.stepFrom(p.y, up > 0 ? -1 : 1);  // up is towards y 0
        if (!to) return std::nullopt;
        y = *to;
    }
    return pointerAt(m_graph, m_state, x, y);
}

ExactOutcome ExactPoint::outcome(const TuningModel& before, const ExactValues* typed) const {
    ExactOutcome out;
    const Selection now = selectionOf(m_model, m_state, m_graph);
    if (!now.line) return out;
    // The same state is applied to the earlier model, so `before` must still contain the selected
    // line and dot; the pointer is dereferenced without a check.
    const PointList& was = *selectionOf(before, m_state, m_graph).line;
    const PointList& is = *now.line;
    for (std::size_t i = 0; i < is.size() && i < was.size(); ++i) {
        // Positions are compared within the selected line's list only. For the compensation graph
        // that list holds all its curves, so dots pushed along on another curve are counted too.
        if (is[i] == was[i]) continue;
        out.moved = true;
        if (static_cast<int>(i) != now.index) ++out.othersMoved;
    }
    const auto [xr, yr] = rulesOf(m_model, m_graph, now.index);
    const Point p = is[now.index];
    out.stored = {xr.valueOf(p.x), yr.valueOf(p.y)};
    // Key steps and plain drags pass null because there is no typed value to measure the result
    // against.
    if (typed) {
        ExactAxis xa, ya;
        describeAxes(m_graph, m_model, now.index, xa, ya);
        const Point q = was[now.index];
        auto kept = [](const AxisRule& r, const ExactAxis& a, double want, double had, double got) {
            const double tol = shownTolerance(a);
            // A field still within display precision of the old value counts as untouched: 50.3
            // against a dot at 50 on a whole-number axis differs by less than 0.5 and reports no
            // limit.
            if (std::fabs(want - had) < tol) return false;  // left as it was
            // The result is measured against the snapped value, so mere rounding to the grid is
            // not reported: 50.6 snaps to 51, and storing 51 is fine. The range tests catch what
            // snapping hides: 120 on a throttle axis snaps to 100 and is stored as 100, yet lies
            // beyond the highest value.
            return std::fabs(r.valueOf(r.snap(want)) - got) >= tol || want < r.lowest() - tol ||
                   want > r.highest() + tol;
        };
        out.limited = kept(xr, xa, typed->x, xr.valueOf(q.x), out.stored.x) ||
                      kept(yr, ya, typed->y, yr.valueOf(q.y), out.stored.y);
    }
    return out;
}

ExactOutcome ExactPoint::preview(ExactValues typed) const {
    const auto pointer = pointerFor(typed);
    if (!pointer) return {};
    // The drag runs on copies, so the dialog can call this for any input without changing the map,
    // the selection or the shared cache.
    TuningModel model = m_model;
    GraphEditState state = m_state;
    OilCurveCache cache = m_cache ? *m_cache : OilCurveCache{};
    // Bound to the copies before the drag, this object sees the dragged state afterwards, while
    // m_model still serves as the state before.
    ExactPoint copy(model, state, m_graph, &cache);
    runDrag(model, state, m_graph, cache, *pointer);
    return copy.outcome(m_model, &typed);
}

ExactOutcome ExactPoint::apply(ExactValues typed) {
    const auto pointer = pointerFor(typed);
    if (!pointer) return {};
    // Copied before the drag, which overwrites m_model in place; outcome() needs both versions.
    const TuningModel before = m_model;
    // Used only when no cache was supplied, and discarded with this call.
    OilCurveCache scratch;
    runDrag(m_model, m_state, m_graph, m_cache ? *m_cache : scratch, *pointer);
    return outcome(before, &typed);
}

ExactOutcome ExactPoint::step(int right, int up) {
    const auto pointer = pointerForStep(right, up);
    if (!pointer) return {};
    return dragTo(*pointer);
}

ExactOutcome ExactPoint::dragTo(Point pointer) {
    // Without a selected dot nothing may be dragged, so the model stays as it is and an empty
    // outcome is returned.
    if (!selectionOf(m_model, m_state, m_graph).line) return {};
    const TuningModel before = m_model;
    OilCurveCache scratch;
    runDrag(m_model, m_state, m_graph, m_cache ? *m_cache : scratch, pointer);
    return outcome(before, nullptr);
}

std::optional<double> parseExactNumber(const std::string& text) {
    std::string t = text;
    const auto first = t.find_first_not_of(" \t");
    // Empty or blank text is turned down here, before the trimming below uses the position.
    if (first == std::string::npos) return std::nullopt;
    t = t.substr(first, t.find_last_not_of(" \t") - first + 1);
    // A comma is accepted as the decimal sign, so "12,5" reads as 12.5. Thousands separators are
    // not supported: "1,234.5" becomes "1.234.5" and fails on its second point.
    std::replace(t.begin(), t.end(), ',', '.');
    // Only a sign, digits and one decimal point: no exponents, no words.
    bool digit = false, point = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else if (!((c == '-' || c == '+') && i == 0)) {
            return std::nullopt;
        }
    }
    // Catches text such as "-" or "." that passes the character test but holds no number.
    if (!digit) return std::nullopt;
    std::istringstream in(t);
    // The classic locale expects a point whatever the program's global locale is, matching the
    // replacement above. Digits too many for a double make the extraction fail and give no value.
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v) || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string formatExactNumber(double value, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    std::string s = out.str();
    // Rounding can leave a negative zero: -0.04 with one decimal prints as "-0.0", and the sign is
    // removed to show "0.0". Text with any other digit keeps its sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string axisCaption(const ExactAxis& axis) {
    return axis.name + " (" + axis.unit + ")";
}

std::string storedText(const ExactDot& dot, const ExactOutcome& outcome) {
    auto shown = [](const ExactAxis& a, double v) {
        return formatExactNumber(v, a.decimals) + " " + a.unit;
    };
    // The sentence quotes the outcome's stored values rather than the typed ones, so rounding and
    // limits are visible before the user confirms.
    std::string text = "Will be stored as " + shown(dot.xAxis, outcome.stored.x) + " and " +
                       shown(dot.yAxis, outcome.stored.y) + ".";
    if (outcome.othersMoved == 1) text += " Moves 1 other dot.";
    if (outcome.othersMoved > 1) {
        text += " Moves " + std::to_string(outcome.othersMoved) + " other dots.";
    }
    // Appended last and independently of the moved dots, since a drag can both push neighbours and
    // stop short of the typed value.
    if (outcome.limited) text += " The graph keeps the dot from the typed value.";
    return text;
}
