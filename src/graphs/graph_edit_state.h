// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Selection and scroll state shared by every draggable graph. A press on a graph that picks
// points clears pickArmed; a release on any graph panel sets it again.

struct TuningModel;

/** The state the graph editors share between pages. */
struct GraphEditState {
    int selectedLine = 0;               ///< shift-map or RPM-map line a drag moves
    int selectedPoint = 0;              ///< point of that line
    int selectedTpsPoint = 0;           ///< point of a PWM TPS curve
    int selectedCurvePoint = 0;         ///< point of a duty curve or of an oil curve
    bool pickArmed = true;              ///< the next press may pick a new point
    int speedOffset = 0;                ///< horizontal scroll of both shift maps, km/h
    float currentGearRatio = 0;         ///< ratio used by the shift-map RPM read-out
    bool currentGearRatioKnown = true;  ///< false while that gear's ratio reads as no number

    /** A left-button release over any graph panel. */
    void release() { pickArmed = true; }
};

/** Common part of the per-graph editors: press, motion and release of one graph work on the
 *  model and the shared state. Editors are cheap; a panel may build one per event. */
class GraphEditor {
public:
    GraphEditor(TuningModel& model, GraphEditState& state) : m_model(model), m_state(state) {}

    /** Left button up over any graph panel, or the drag's mouse capture lost. */
    void release() { m_state.release(); }

protected:
    /** Whether a press may pick; clears pickArmed, since any press on a picking graph does. */
    bool takePick() {
        const bool armed = m_state.pickArmed;
        m_state.pickArmed = false;
        return armed;
    }

    TuningModel& m_model;
    GraphEditState& m_state;
};
