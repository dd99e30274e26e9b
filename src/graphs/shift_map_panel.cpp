// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/shift_map_panel.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/region.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "graphs/paint_window.h"
#include "graphs/wx_conversions.h"

namespace {

// Width 2, short dash or solid as the line's style says.
wxPen linePen(const ShiftLineStyle& style) {
    return wxPen(toWxColour(style.colour), 2,
                 style.dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID);
}

// One polyline per line (a stroke per segment costs several times more); fewer than two
// points draw nothing.
void drawSegments(wxDC& dc, const PointList& points, int speedOffset) {
    if (points.size() < 2) return;
    std::vector<wxPoint> line;
    line.reserve(points.size());
    for (const Point& p : points) line.push_back(toWxPoint(p));
    dc.DrawLines(static_cast<int>(line.size()), line.data(), shiftDisplayX(0, speedOffset), 0);
}

void drawDots(wxDC& dc, const PointList& points, int speedOffset, const wxColour& colour) {
    for (const Point& p : points) stampDot(dc, Point{shiftDisplayX(p.x, speedOffset), p.y}, colour);
}

// A dot drawn once onto a transparent 12 x 12 bitmap: the circle (1, 1, 10, 10) with its
// width-2 outline fills it exactly.
wxBitmap drawDotStamp(const wxColour& colour) {
    wxImage image(12, 12);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), 12 * 12, 0);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        gc->SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
        gc->SetBrush(*wxWHITE_BRUSH);
        gc->DrawEllipse(1, 1, 10, 10);
    }
    return wxBitmap(image);
}

}  // namespace

void stampDot(wxDC& dc, Point centre, const wxColour& colour) {
    // Kept for the whole run; never destroyed, since the toolkit may be gone at exit.
    static auto* stamps = new std::map<wxUint32, wxBitmap>;
    auto found = stamps->find(colour.GetRGB());
    if (found == stamps->end()) {
        found = stamps->emplace(colour.GetRGB(), drawDotStamp(colour)).first;
    }
    dc.DrawBitmap(found->second, centre.x - 6, centre.y - 6, true);
}

// ---------------------------------------------------------------------------------------------

void paintShiftGraph(wxDC& dc, const TuningModel& model, const ShiftGraphView& view) {
    dc.SetBrush(*wxWHITE_BRUSH);
    const LineSet& map = shiftMap(model, view.kind);

    dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_SOLID));
    if (showsSpeedMarker(view.speedOffset) && model.speedMarker.size() >= 2) {
        // 250 km/h, fixed on the panel rather than scrolled with the map.
        dc.DrawLine(toWxPoint(model.speedMarker[0]), toWxPoint(model.speedMarker[1]));
    }

    const int shiftLines = shiftLinesInUse(model.gearCount, map);
    for (int i = 0; i < shiftLines; ++i) {
        dc.SetPen(linePen(shiftLineStyle(i)));
        drawSegments(dc, map[i], view.speedOffset);
    }
    // Dots are outlined solid, whatever the style of their line.
    for (int i = 0; i < shiftLines; ++i) {
        drawDots(dc, map[i], view.speedOffset, toWxColour(shiftLineStyle(i).colour));
    }
    if (model.gearCount != 1 && view.liveDot) {
        dc.SetPen(wxPen(wxColour(255, 0, 0), 6, wxPENSTYLE_SOLID));
        dc.DrawEllipse(view.liveDot->x - 4, view.liveDot->y - 4, 8, 8);
    }

    if (!model.lockupEnabled) return;
    for (int line : {lockupOnLine, lockupOffLine}) {
        if (line >= static_cast<int>(map.size())) continue;
        const PointList& points = map[line];
        dc.SetPen(linePen(shiftLineStyle(line)));
        drawSegments(dc, points, view.speedOffset);
        if (points.size() >= 2) {
            dc.DrawLine(shiftDisplayX(points[0].x, view.speedOffset), points[0].y,
                        lockupGuideEndX(view.kind, view.speedOffset), points[0].y);
        }
    }
    for (int line : {lockupOnLine, lockupOffLine}) {
        if (line < static_cast<int>(map.size())) {
            drawDots(dc, map[line], view.speedOffset, toWxColour(shiftLineStyle(line).colour));
        }
    }
}

void paintShiftPageAxes(wxDC& dc) {
    dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_SOLID));
    dc.DrawLine(75, 20, 75, 320);
    for (int y = 20; y <= 320; y += 30) dc.DrawLine(75, y, 70, y);  // every 10 % TPS
    dc.DrawLine(75, 325, 825, 325);
    for (int i = 0; i <= 100; i += 10) {
        const int x = 75 + 750 * i / 100;  // every 75 px, 15 km/h unscrolled
        dc.DrawLine(x, 325, x, 335);
    }
}

void clipOffChildren(wxDC& dc, wxWindow* page) {
    // Within a paint only the part to repaint counts, and the children elsewhere stay out of
    // the sums: live data repaint a strip of the page ten times a second.
    wxRegion region = exactUpdateRegion(page);
    if (region.IsEmpty()) region = wxRegion(wxRect(wxPoint(0, 0), page->GetClientSize()));
    const wxRect area = region.GetBox();
    for (const wxWindow* child : page->GetChildren()) {
        if (child->IsShown() && child->GetRect().Intersects(area))
            region.Subtract(child->GetRect());
    }
    dc.SetDeviceClippingRegion(region);
}

// ---------------------------------------------------------------------------------------------

ShiftMapPanel::ShiftMapPanel(wxWindow* window, TuningModel& model, GraphEditState& state,
                             ShiftMapKind kind, ShiftMapEditor::GearRatioReader readRatio,
                             DragHandler dragged)
    : CurveGraphPanel(window),
      m_model(model),
      m_state(state),
      m_kind(kind),
      m_readRatio(std::move(readRatio)),
      m_dragged(std::move(dragged)) {}

void ShiftMapPanel::draw(wxDC& dc) {
    // The live operating point joins the view once live data are polled.
    paintShiftGraph(dc, m_model, ShiftGraphView{m_kind, m_state.speedOffset, std::nullopt});
}

void ShiftMapPanel::drawComparison(wxDC& dc, const TuningModel& other) {
    // The lines the other map uses, its lock-up lines when its lock-up is on.
    const LineSet& map = shiftMap(other, m_kind);
    std::vector<int> lines;
    for (int i = 0; i < shiftLinesInUse(other.gearCount, map); ++i) lines.push_back(i);
    for (int line : {lockupOnLine, lockupOffLine}) {
        if (other.lockupEnabled && line < static_cast<int>(map.size())) lines.push_back(line);
    }
    setComparisonPen(dc);
    for (int line : lines) drawSegments(dc, map[line], m_state.speedOffset);
    for (int line : lines) {
        for (const Point& p : map[line]) {
            drawComparisonDot(dc, Point{shiftDisplayX(p.x, m_state.speedOffset), p.y});
        }
    }
}

bool ShiftMapPanel::press(Point mouse) {
    return editor().press(mouse);
}

std::optional<ExactPoint> ShiftMapPanel::exactPoint() {
    return ExactPoint(m_model, m_state,
                      ExactGraph(m_kind == ShiftMapKind::Economy ? ExactGraphKind::EconomyMap
                                                                 : ExactGraphKind::SportMap));
}

bool ShiftMapPanel::motion(Point mouse, bool leftButtonHeld) {
    const ShiftDragResult result = editor().motion(mouse, leftButtonHeld);
    if (result.accepted && m_dragged) m_dragged(result);
    return result.moved;
}

void ShiftMapPanel::release() {
    m_state.release();
}
