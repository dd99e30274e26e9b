#include "graphs/curve_graph_panel.h"

#include <wx/dcbuffer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

CurveGraphPanel::CurveGraphPanel(wxWindow* window) : m_window(window) {
    // Everything is painted through a buffer over a cleared background: no erase, no flicker.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    window->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    window->Bind(wxEVT_PAINT, &CurveGraphPanel::onPaint, this);
    window->Bind(wxEVT_LEFT_DOWN, &CurveGraphPanel::onLeftDown, this);
    window->Bind(wxEVT_LEFT_UP, &CurveGraphPanel::onLeftUp, this);
    window->Bind(wxEVT_MOTION, &CurveGraphPanel::onMotion, this);
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CurveGraphPanel::onCaptureLost, this);
}

CurveGraphPanel::~CurveGraphPanel() {
    if (m_window && m_window->HasCapture()) m_window->ReleaseMouse();
}

void CurveGraphPanel::paint(wxDC& dc) {
    dc.SetBackground(wxBrush(m_window->GetBackgroundColour()));
    dc.Clear();
    draw(dc);
}

void CurveGraphPanel::refreshWindow() {
    if (wxWindow* top = wxGetTopLevelParent(m_window)) top->Refresh();
}

void CurveGraphPanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_window);
    paint(dc);
}

void CurveGraphPanel::onLeftDown(wxMouseEvent& event) {
    // Held until the release, so that a release outside the panel still ends the drag.
    if (!m_window->HasCapture()) m_window->CaptureMouse();
    press(Point{event.GetX(), event.GetY()});
    event.Skip();  // focus handling of the toolkit
}

void CurveGraphPanel::onLeftUp(wxMouseEvent& event) {
    if (m_window->HasCapture()) m_window->ReleaseMouse();
    release();
    event.Skip();
}

void CurveGraphPanel::onMotion(wxMouseEvent& event) {
    if (motion(Point{event.GetX(), event.GetY()}, event.LeftIsDown())) refreshWindow();
}

void CurveGraphPanel::onCaptureLost(wxMouseCaptureLostEvent&) {
    release();
}

void drawDot(wxDC& dc, int left, int top) {
    dc.DrawEllipse(left, top, 10, 10);
}

void drawCurve(wxDC& dc, const PointList& points, int count) {
    count = std::min(count, static_cast<int>(points.size()));
    if (count < 2) return;
    std::vector<wxPoint> line(count);
    for (int i = 0; i < count; ++i) line[i] = toWx(points[i]);
    dc.DrawLines(count, line.data());
}
