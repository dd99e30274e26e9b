// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exact values for the selected dot of a graph. The dot is shown in the units the user reads;
// typed values become the pixel nearest to them that the map file and the controller hold, and
// a pointer position handed to the graph's own drag, so that pushed neighbours, confinement and
// limits are the drag's. The arrow keys move the dot by one stored step the same way.

#include <optional>
#include <string>

#include "graphs/graph_edit_state.h"
#include "graphs/oil_curve_editor.h"
#include "model/point.h"
#include "model/tuning_model.h"

/** The graphs whose dots take exact values. */
enum class ExactGraphKind {
    EconomyMap,
    SportMap,
    RpmMap,
    PwmTps,
    PwmDuty,
    OilCalibration,
    OilCompensation,
};

/** One graph. */
struct ExactGraph {
    explicit ExactGraph(ExactGraphKind kind = ExactGraphKind::EconomyMap, int channel = 0)
        : kind(kind), channel(channel) {}

    ExactGraphKind kind;
    int channel;  ///< PWM channel 6 .. 9 of the PWM graphs
    /** Duty graph shown alone in the line-pressure layout: its horizontal axis reads throttle. */
    bool linePressureLayout = false;
    /** Compensation graph: the ticked curves, whose dots are the ones a press can select. */
    CompensationBoxes boxes;
};

/** One axis of a dot in the units the user reads. */
struct ExactAxis {
    std::string name;      ///< "Speed"
    std::string unit;      ///< "km/h"
    int decimals = 0;      ///< digits after the point the values are shown and typed with
    bool editable = true;  ///< false where the drag leaves this coordinate no choice
    double lowest = 0;     ///< smallest value the dragged dot can be given
    double highest = 0;    ///< largest
};

/** A dot's two values, horizontal then vertical, in the axes' units. */
struct ExactValues {
    double x = 0;
    double y = 0;
};

/** The selected dot of a graph. */
struct ExactDot {
    std::string title;  ///< "Economy Map, shift up 1 to 2, dot 3"
    ExactAxis xAxis;
    ExactAxis yAxis;
    ExactValues stored;  ///< what the map file and the controller hold for it now
};

/** What a typed value or a key step does to the selected dot. */
struct ExactOutcome {
    bool moved = false;  ///< the dot or a neighbour changed
    ExactValues stored;  ///< what the dot holds afterwards, as stored
    /** The graph's range or rules kept the dot from a value the user changed. */
    bool limited = false;
    int othersMoved = 0;  ///< other dots of the line the move pushed along
};

/** Exact values and key steps for the selected dot of one graph. Works on the model and the
 *  shared selection it is given; `cache` (compensation graph) gets its curve marked for refitting
 *  as a drag marks it. */
class ExactPoint {
public:
    ExactPoint(TuningModel& model, GraphEditState& state, ExactGraph graph,
               OilCurveCache* cache = nullptr);

    /** The selected dot, when the selection names a dot this graph's press could pick. */
    std::optional<ExactDot> selectedDot() const;

    /** Where a drag takes the selected dot for typed values: each value becomes the pixel
     *  nearest to it that the file and the controller hold, within the drag's range. Nothing
     *  without a selected dot. Panel pixels (the shift maps' scroll taken off). */
    std::optional<Point> pointerFor(ExactValues typed) const;
    /** Where a drag takes the selected dot one stored step away: `right` and `up` are -1, 0 or
     *  1. Nothing when there is no dot or no further step inside the drag's range. */
    std::optional<Point> pointerForStep(int right, int up) const;

    /** What typed values would do, worked out on copies; the model stays as it is. */
    ExactOutcome preview(ExactValues typed) const;
    /** Moves the dot to typed values through the graph's drag. */
    ExactOutcome apply(ExactValues typed);
    /** Moves the dot one stored step through the graph's drag. */
    ExactOutcome step(int right, int up);
    /** One drag step with the button held at `pointer`, as the graph's motion handler runs it. */
    ExactOutcome dragTo(Point pointer);

private:
    ExactOutcome outcome(const TuningModel& before, const ExactValues* typed) const;

    TuningModel& m_model;
    GraphEditState& m_state;
    ExactGraph m_graph;
    OilCurveCache* m_cache;
};

/** A typed number: optional sign, digits with a '.' or ',' as decimal point, spaces around.
 *  Nothing for anything else (empty text, letters, infinities). */
std::optional<double> parseExactNumber(const std::string& text);
/** `value` with `decimals` digits after the point ("-0" shows as "0"). */
std::string formatExactNumber(double value, int decimals);
/** "Speed (km/h)". */
std::string axisCaption(const ExactAxis& axis);
/** The line the dialog shows under the fields: "Will be stored as 62 km/h and 50 %." and, when
 *  they apply, "Moves 2 other dots." and "The graph keeps the dot from the typed value." */
std::string storedText(const ExactDot& dot, const ExactOutcome& outcome);
