// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/rpm_map_panel.h"

#include <wx/dc.h>
#include <wx/pen.h>

#include "graphs/shift_map_panel.h"

namespace {

// Draws the RPM shift lines with their dots and the axes around them, and carries mouse actions
// from the panel to the editing code. Painting only reads the model. Press and motion build a
// fresh RpmMapEditor for each call, so what must last from press to release lives in the shared
// edit state, not in the editor. The panel holds references to the model and the state, so both
// must outlive it.
const wxColour kRpmLineColour(200, 0, 0);

}  // namespace

void paintRpmGraph(wxDC& dc, const TuningModel& model, std::optional<Point> liveDot) {
    dc.SetBrush(*wxWHITE_BRUSH);
    const LineSet& map = model.rpmMap;
    for (size_t i = 0; i < map.size(); ++i) {
        // Line 0 is the upshift line, line 1 the downshift line drawn dashed.
        dc.SetPen(wxPen(kRpmLineColour, 2, i == 1 ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID));
        drawCurve(dc, map[i], static_cast<int>(map[i].size()));
    }
    bool anyPoint = false;
    for (const PointList& points : map) {
        for (const Point& p : points) stampDot(dc, p, kRpmLineColour);
        anyPoint = anyPoint || !points.empty();
    }
    // Drawn over the dots, in their colour and outline.
    if (anyPoint && liveDot) stampDot(dc, *liveDot, kRpmLineColour);
}

void paintRpmPageAxes(wxDC& dc) {
    dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_SOLID));
    dc.DrawLine(150, 322, 699, 322);
    for (int x = 150; x <= 600; x += 50) dc.DrawLine(x, 320, x, 330);  // every 1000 rpm
    for (int y = 20; y <= 270; y += 50) dc.DrawLine(140, y, 150, y);
    dc.DrawLine(150, 20, 150, 320);
}

RpmMapPanel::RpmMapPanel(wxWindow* window, TuningModel& model, GraphEditState& state,
                         DragHandler dragged)
    : CurveGraphPanel(window), m_model(model), m_state(state), m_dragged(std::move(dragged)) {}

void RpmMapPanel::draw(wxDC& dc) {
    // The live operating point joins once live data are polled.
    paintRpmGraph(dc, m_model, std::nullopt);
}

void RpmMapPanel::drawComparison(wxDC& dc, const TuningModel& other) {
    setComparisonPen(dc);
    for (const PointList& line : other.rpmMap) drawCurve(dc, line, static_cast<int>(line.size()));
    for (const PointList& line : other.rpmMap) {
        for (const Point& p : line) drawComparisonDot(dc, p);
    }
}

bool RpmMapPanel::press(Point mouse) {
    return editor().press(mouse);
}

std::optional<ExactPoint> RpmMapPanel::exactPoint() {
    return ExactPoint(m_model, m_state, ExactGraph(ExactGraphKind::RpmMap));
}

bool RpmMapPanel::motion(Point mouse, bool leftButtonHeld) {
    const RpmDragResult result = editor().motion(mouse, leftButtonHeld);
    // A step reaches the handler only when it asks for a refresh; an empty handler is skipped
    // because calling an empty std::function throws.
    if (result.refresh && m_dragged) m_dragged(result);
    return result.refresh;
}

void RpmMapPanel::release() {
    m_state.release();
}
