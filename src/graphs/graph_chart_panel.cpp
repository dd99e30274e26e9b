// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/graph_chart_panel.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

#include <algorithm>

#include "graphs/paint_window.h"
#include "graphs/wx_conversions.h"
#include "live/graph_log.h"

GraphChartPanel::GraphChartPanel(wxWindow* window) : m_window(window) {
    const wxSize size = window->GetClientSize();
    m_chart.Create(std::max(size.x, 1), std::max(size.y, 1), 24);
    erase();
    // The chart bitmap covers the whole client area, so nothing is erased under it.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    keepPaintAttributes(window);
    window->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    window->Bind(wxEVT_PAINT, &GraphChartPanel::onPaint, this);
}

void GraphChartPanel::erase() {
    {
        wxMemoryDC dc(m_chart);
        dc.SetBackground(wxBrush(m_window->GetBackgroundColour()));
        dc.Clear();
    }
    m_window->Refresh();
}

void GraphChartPanel::draw(const GraphPaint& paint) {
    wxRect changed;
    {
        wxMemoryDC dc(m_chart);
        for (const GraphSegment& s : paint.segments) {
            const wxPoint from = toWxPoint(s.from), to = toWxPoint(s.to);
            dc.SetPen(wxPen(toWxColour(kGraphChannels[s.channel].colour), 2, wxPENSTYLE_SOLID));
            dc.DrawLine(from, to);
            changed.Union(wxRect(from, to));
        }
        wxPen eraser(*wxWHITE, paint.eraser.width, wxPENSTYLE_SOLID);
        eraser.SetCap(wxCAP_BUTT);
        dc.SetPen(eraser);
        dc.DrawLine(paint.eraser.x, 0, paint.eraser.x, kGraphChartHeight);
    }
    // Only the columns from the previous sample to the eraser bar changed; the full-width bar
    // of a new sweep repaints everything.
    const int half = paint.eraser.width / 2 + 1;
    changed.Union(wxRect(paint.eraser.x - half, 0, 2 * half, kGraphChartHeight));
    changed.Inflate(2);
    m_window->RefreshRect(changed, false);
}

void GraphChartPanel::onPaint(wxPaintEvent&) {
    wxPaintDC dc(m_window);
    dc.DrawBitmap(m_chart, 0, 0, false);
}
