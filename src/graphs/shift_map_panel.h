// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The economy and sport shift-map graphs on screen: buffered paint of the map, and the mouse
// handed to ShiftMapEditor. The page around the graph writes the read-outs.

#include <functional>
#include <optional>

#include "graphs/curve_graph_panel.h"
#include "graphs/shift_map_editor.h"

class wxColour;
class wxDC;
class wxWindow;

/** What a shift-map graph shows besides the map itself. */
struct ShiftGraphView {
    ShiftMapKind kind = ShiftMapKind::Economy;
    int speedOffset = 0;
    /** Centre of the vehicle's operating point in panel pixels, once live data give one. */
    std::optional<Point> liveDot;
};

/** Draws a shift map as its panel shows it, on a cleared `dc`: the 250 km/h marker at the last
 *  scroll step, the shift lines in use with their dots, the live dot, and the lock-up lines
 *  while lock-up is on. */
void paintShiftGraph(wxDC& dc, const TuningModel& model, const ShiftGraphView& view);
/** A 10 x 10 dot centred on `centre`: outlined in `colour` by a solid pen of width 2, white
 *  inside. Stamped from a bitmap drawn once per colour, which costs a fraction of drawing each
 *  circle anew. */
void stampDot(wxDC& dc, Point centre, const wxColour& colour);
/** The axes and ticks a shift-map page draws around its graph, in page pixels. */
void paintShiftPageAxes(wxDC& dc);
/** Keeps drawing on a page off its shown child controls. GTK draws labels over a transparent
 *  background, so without this a tick under a label would run through its text. */
void clipOffChildren(wxDC& dc, wxWindow* page);

/** An economy or sport shift-map graph. */
class ShiftMapPanel : public CurveGraphPanel {
public:
    /** Called after every accepted motion step with what the step did. */
    using DragHandler = std::function<void(const ShiftDragResult&)>;

    ShiftMapPanel(wxWindow* window, TuningModel& model, GraphEditState& state, ShiftMapKind kind,
                  ShiftMapEditor::GearRatioReader readRatio, DragHandler dragged);

private:
    void draw(wxDC& dc) override;
    void drawComparison(wxDC& dc, const TuningModel& other) override;
    bool press(Point mouse) override;
    std::optional<ExactPoint> exactPoint() override;
    bool motion(Point mouse, bool leftButtonHeld) override;
    void release() override;
    ShiftMapEditor editor() { return ShiftMapEditor(m_model, m_state, m_kind, m_readRatio); }

    TuningModel& m_model;
    GraphEditState& m_state;
    ShiftMapKind m_kind;
    ShiftMapEditor::GearRatioReader m_readRatio;
    DragHandler m_dragged;
};
