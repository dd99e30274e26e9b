// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wx side of a draggable curve graph: attaches to a plain panel from a page layout, paints it
// through a buffer, and turns its mouse events into press / motion / release of an editor. The
// mouse is captured from press to release, so the release always arrives even when the pointer
// left the panel. A click gives the graph the keyboard: a double click on a dot or Enter opens
// the dot's exact values, the arrow keys move the selected dot by one stored step.

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <optional>
#include <string>

#include "graphs/exact_point.h"
#include "model/point.h"

class EditListener;
struct TuningModel;

class wxDC;

/** A dot: circle in the bounding box (left, top, 10, 10), outlined with the current pen. */
void drawDot(wxDC& dc, int left, int top);
/** The polyline through the first `count` points of `points`. */
void drawCurve(wxDC& dc, const PointList& points, int count);
/** The thin light-grey pen and brush of a compared map's lines and dots. */
void setComparisonPen(wxDC& dc);
/** A compared map's dot: a small grey disc centred on `centre`. */
void drawComparisonDot(wxDC& dc, Point centre);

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
    /** Where the graph's edits are reported as undo steps, named "<edit> on `graphName`". */
    void setEditListener(EditListener* listener, std::string graphName);
    /** Another calibration drawn thinly in grey under the graph's own lines; nullptr for none.
     *  The panel keeps the pointer: it must live until it is set again. */
    void setComparison(const TuningModel* other);
    const TuningModel* comparison() const { return m_comparison; }

protected:
    /** Draws the graph in panel pixels on a cleared `dc`. */
    virtual void draw(wxDC& dc) = 0;
    /** Draws the compared calibration's lines of this graph, before (under) draw(). */
    virtual void drawComparison(wxDC&, const TuningModel&) {}
    /** Left button down at `mouse`; returns whether it picked a dot. */
    virtual bool press(Point mouse) = 0;
    /** Pointer moved to `mouse`; returns whether the window must be repainted. */
    virtual bool motion(Point mouse, bool leftButtonHeld) = 0;
    /** Left button up, or the drag's capture lost. */
    virtual void release() = 0;
    /** Exact values of this graph's selected dot; nothing for a graph without them. */
    virtual std::optional<ExactPoint> exactPoint() { return std::nullopt; }

    /** Repaints the whole main window, as every visible change does. */
    void refreshWindow();
    /** Before an edit's first change (a press, a typed value, a key step). */
    void editStarted();
    /** After the edit: `what` ("drag", "exact value") becomes the step "<what> on <graph>". */
    void editFinished(const std::string& what);

private:
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onLeftDoubleClick(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    /** The exact-value dialog of the selected dot; OK drags the dot to the typed values. */
    void editExactValue();
    /** Drags the selected dot one stored step (`right`, `up` -1, 0 or 1). */
    void stepSelectedDot(int right, int up);

    wxWeakRef<wxWindow> m_window;
    EditListener* m_editListener = nullptr;
    std::string m_graphName;
    const TuningModel* m_comparison = nullptr;
};
