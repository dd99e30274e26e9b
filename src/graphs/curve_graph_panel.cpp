// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/curve_graph_panel.h"

#include <wx/dcbuffer.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

#include "graphs/exact_value_panel.h"
#include "graphs/paint_window.h"
#include "graphs/wx_conversions.h"
#include "model/edit_history.h"

CurveGraphPanel::CurveGraphPanel(wxWindow* window) : m_window(window) {
    // Everything is painted through a buffer over a cleared background: no erase, no flicker.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    keepPaintAttributes(window);
    window->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    window->Bind(wxEVT_PAINT, &CurveGraphPanel::onPaint, this);
    window->Bind(wxEVT_LEFT_DOWN, &CurveGraphPanel::onLeftDown, this);
    window->Bind(wxEVT_LEFT_UP, &CurveGraphPanel::onLeftUp, this);
    window->Bind(wxEVT_MOTION, &CurveGraphPanel::onMotion, this);
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CurveGraphPanel::onCaptureLost, this);
    window->Bind(wxEVT_LEFT_DCLICK, &CurveGraphPanel::onLeftDoubleClick, this);
    window->Bind(wxEVT_KEY_DOWN, &CurveGraphPanel::onKeyDown, this);
}

CurveGraphPanel::~CurveGraphPanel() {
    if (m_window && m_window->HasCapture()) m_window->ReleaseMouse();
}

void CurveGraphPanel::paint(wxDC& dc) {
    dc.SetBackground(wxBrush(m_window->GetBackgroundColour()));
    dc.Clear();
    if (m_comparison) drawComparison(dc, *m_comparison);
    draw(dc);
}

void CurveGraphPanel::setComparison(const TuningModel* other) {
    m_comparison = other;
    if (m_window) m_window->Refresh();
}

void CurveGraphPanel::setEditListener(EditListener* listener, std::string graphName) {
    m_editListener = listener;
    m_graphName = std::move(graphName);
}

void CurveGraphPanel::editStarted() {
    if (m_editListener) m_editListener->editStarted();
}

void CurveGraphPanel::editFinished(const std::string& what) {
    if (m_editListener) m_editListener->editFinished(what + " on " + m_graphName);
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
    // The keys then act on this graph, not on a child (the TPS graph's scale) or the notebook.
    if (auto* panel = dynamic_cast<wxPanel*>(m_window.get())) {
        panel->SetFocusIgnoringChildren();
    } else {
        m_window->SetFocus();
    }
    editStarted();
    press(fromWxPoint(event.GetPosition()));
    event.Skip();  // focus handling of the toolkit
}

void CurveGraphPanel::onLeftUp(wxMouseEvent& event) {
    if (m_window->HasCapture()) m_window->ReleaseMouse();
    release();
    editFinished("drag");
    event.Skip();
}

void CurveGraphPanel::onMotion(wxMouseEvent& event) {
    if (motion(fromWxPoint(event.GetPosition()), event.LeftIsDown())) refreshWindow();
}

void CurveGraphPanel::onCaptureLost(wxMouseCaptureLostEvent&) {
    release();
    editFinished("drag");
}

void drawDot(wxDC& dc, int left, int top) {
    dc.DrawEllipse(left, top, 10, 10);
}

void setComparisonPen(wxDC& dc) {
    static const wxColour kGrey(185, 185, 185);
    dc.SetPen(wxPen(kGrey, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(kGrey));
}

void drawComparisonDot(wxDC& dc, Point centre) {
    dc.DrawCircle(centre.x, centre.y, 2);
}

void drawCurve(wxDC& dc, const PointList& points, int count) {
    count = std::min(count, static_cast<int>(points.size()));
    if (count < 2) return;
    std::vector<wxPoint> line(count);
    for (int i = 0; i < count; ++i) line[i] = toWxPoint(points[i]);
    dc.DrawLines(count, line.data());
}

void CurveGraphPanel::onLeftDoubleClick(wxMouseEvent& event) {
    // No drag goes on behind the dialog: the capture and the pick of the press are let go, and
    // the dot under the pointer is picked as a press would pick it.
    if (m_window->HasCapture()) m_window->ReleaseMouse();
    release();
    const bool picked = press(fromWxPoint(event.GetPosition()));
    release();
    if (picked) editExactValue();
}

void CurveGraphPanel::onKeyDown(wxKeyEvent& event) {
    if (event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            stepSelectedDot(-1, 0);
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            stepSelectedDot(1, 0);
            break;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            stepSelectedDot(0, 1);
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            stepSelectedDot(0, -1);
            break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            editExactValue();
            break;
        default:
            event.Skip();  // page shortcuts, tab traversal
    }
}

void CurveGraphPanel::editExactValue() {
    const std::optional<ExactPoint> exact = exactPoint();
    if (!exact) return;
    const std::optional<ExactDot> dot = exact->selectedDot();
    if (!dot) return;
    // Started before the question and finished whatever the answer, so that an edit a double
    // click's press began does not stay open after Cancel; an unchanged map records no step.
    editStarted();
    const auto typed = askExactValues(
        m_window, ExactValueRequest{*dot, [exact](ExactValues v) { return exact->preview(v); }});
    const std::optional<Point> pointer = typed ? exact->pointerFor(*typed) : std::nullopt;
    // The graph's own drag step, so that its read-outs follow as they do for the mouse.
    if (pointer) motion(*pointer, true);
    editFinished("exact value");
    if (pointer) refreshWindow();
}

void CurveGraphPanel::stepSelectedDot(int right, int up) {
    const std::optional<ExactPoint> exact = exactPoint();
    if (!exact) return;
    const std::optional<Point> pointer = exact->pointerForStep(right, up);
    if (!pointer) return;
    editStarted();
    motion(*pointer, true);
    editFinished("move point");
    refreshWindow();
}
