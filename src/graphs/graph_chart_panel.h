// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Graph page's chart: the one graph drawn incrementally. Each plotted sample adds its
// segments and the eraser bar to a chart bitmap that lives as long as the panel; a paint only
// shows the bitmap. GTK keeps nothing of a window between paints, so the plot lives in the
// bitmap, and a panel covered and uncovered shows it again.

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

struct GraphPaint;

class GraphChartPanel : public wxEvtHandler {
public:
    explicit GraphChartPanel(wxWindow* window);
    GraphChartPanel(const GraphChartPanel&) = delete;
    GraphChartPanel& operator=(const GraphChartPanel&) = delete;

    wxWindow* window() const { return m_window; }
    /** Erases the chart to the panel's background colour and repaints it. */
    void erase();
    /** Draws one plotted sample onto the chart, its segments (pen width 2 in the channels'
     *  colours), then the white eraser bar ahead of the sweep, and repaints what changed. */
    void draw(const GraphPaint& paint);
    /** The chart as drawn so far. */
    const wxBitmap& chart() const { return m_chart; }

private:
    void onPaint(wxPaintEvent& event);

    wxWeakRef<wxWindow> m_window;
    wxBitmap m_chart;
};
