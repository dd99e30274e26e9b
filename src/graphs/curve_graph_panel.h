#pragma once
// The wx side of a draggable curve graph: attaches to a plain panel from a page layout, paints it
// through a buffer, and turns its mouse events into press / motion / release of an editor. The
// mouse is captured from press to release, so the release always arrives even when the pointer
// left the panel.

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "model/point.h"

class wxDC;

inline wxPoint toWx(Point p) {
    return wxPoint(p.x, p.y);
}
/** A dot: circle in the bounding box (left, top, 10, 10), outlined with the current pen. */
void drawDot(wxDC& dc, int left, int top);
/** The polyline through the first `count` points of `points`. */
void drawCurve(wxDC& dc, const PointList& points, int count);

/** A graph on an existing panel window. Binding to a wxEvtHandler lets wx drop the bindings
 *  when this object goes, so the window may outlive it. */
class CurveGraphPanel : public wxEvtHandler {
public:
    explicit CurveGraphPanel(wxWindow* window);
    ~CurveGraphPanel() override;
    CurveGraphPanel(const CurveGraphPanel&) = delete;
    CurveGraphPanel& operator=(const CurveGraphPanel&) = delete;

    wxWindow* window() const { return m_window; }
    /** Clears `dc` to the panel's background and draws the whole graph on it. */
    void paint(wxDC& dc);

protected:
    /** Draws the graph in panel pixels on a cleared `dc`. */
    virtual void draw(wxDC& dc) = 0;
    /** Left button down at `mouse`. */
    virtual void press(Point mouse) = 0;
    /** Pointer moved to `mouse`; returns whether the window must be repainted. */
    virtual bool motion(Point mouse, bool leftButtonHeld) = 0;
    /** Left button up, or the drag's capture lost. */
    virtual void release() = 0;

    /** Repaints the whole main window, as every visible change does. */
    void refreshWindow();

private:
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);

    wxWeakRef<wxWindow> m_window;
};
