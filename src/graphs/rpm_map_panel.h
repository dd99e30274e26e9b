// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The RPM shift graph on screen: buffered paint of the two lines, and the mouse handed to
// RpmMapEditor. The page writes the read-outs.

#include <functional>
#include <optional>

#include "graphs/curve_graph_panel.h"
#include "graphs/rpm_map_editor.h"

/** Draws the RPM map as its panel shows it, on a cleared `dc`: both lines (the downshift line
 *  dashed) with their dots, and the live dot centred on `liveDot` when live data give one and
 *  the map has a point. */
void paintRpmGraph(wxDC& dc, const TuningModel& model, std::optional<Point> liveDot);
/** The axes and ticks the RPM Shift page draws around its graph, in page pixels. */
void paintRpmPageAxes(wxDC& dc);

/** The RPM shift graph. */
class RpmMapPanel : public CurveGraphPanel {
public:
    /** Called after every motion step with the left button held, with what the step did. */
    using DragHandler = std::function<void(const RpmDragResult&)>;

    RpmMapPanel(wxWindow* window, TuningModel& model, GraphEditState& state, DragHandler dragged);

private:
    void draw(wxDC& dc) override;
    void drawComparison(wxDC& dc, const TuningModel& other) override;
    bool press(Point mouse) override;
    std::optional<ExactPoint> exactPoint() override;
    bool motion(Point mouse, bool leftButtonHeld) override;
    void release() override;
    RpmMapEditor editor() { return RpmMapEditor(m_model, m_state); }

    TuningModel& m_model;
    GraphEditState& m_state;
    DragHandler m_dragged;
};
