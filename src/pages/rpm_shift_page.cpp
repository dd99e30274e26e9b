// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/rpm_shift_page.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>

#include "graphs/paint_window.h"
#include "graphs/rpm_map_panel.h"
#include "graphs/wx_conversions.h"
#include "pages/readout_field.h"
#include "pages/xrc_lookup.h"
#include "transfers/transfers.h"

namespace {

// The RPM map graph with the vehicle's operating point, once live data gave one.
class LiveRpmMapPanel : public RpmMapPanel {
public:
    LiveRpmMapPanel(wxWindow* window, TuningModel& model, GraphEditState& state,
                    DragHandler dragged, const std::optional<Point>& liveDot)
        : RpmMapPanel(window, model, state, std::move(dragged)),
          m_model(model),
          m_liveDot(liveDot) {}

private:
    void draw(wxDC& dc) override { paintRpmGraph(dc, m_model, m_liveDot); }

    const TuningModel& m_model;
    // A reference to the page's own optional, not a copy: a dot set or reset there appears at the
    // next paint without telling the panel. The page must therefore keep its optional alive longer
    // than the panel, which its member order ensures.
    const std::optional<Point>& m_liveDot;
};

}  // namespace

RpmShiftPage::RpmShiftPage(wxWindow* page, TuningModel& model, GraphEditState& edit,
                           LinkAccess link)
    : Page(page),
      m_page(page),
      m_model(model),
      m_link(std::move(link)),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON12")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE5")),
      m_panel(std::make_unique<LiveRpmMapPanel>(
          findControl<wxWindow>(page, "ID_PANEL20"), model, edit,
          [this](const RpmDragResult& result) { showDrag(result); }, m_liveDot)) {
    keepPaintAttributes(m_page);
    m_page->Bind(wxEVT_PAINT, &RpmShiftPage::onPagePaint, this);
    m_transfer->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onTransfer(); });
    bindReadStop("ID_BUTTON20");
    // The drag's read-outs show the live values while live data is read.
    bindReadout("ID_TEXTCTRL43", LiveReadout::Gear);
    bindReadout("ID_TEXTCTRL42", LiveReadout::Tps);
    bindReadout("ID_TEXTCTRL41", LiveReadout::Rpm);
    m_rpmReadout = readoutField("ID_TEXTCTRL41");
    m_tpsReadout = readoutField("ID_TEXTCTRL42");
}

RpmShiftPage::~RpmShiftPage() {
    // The page window is not owned here and may outlive this object; a paint event arriving later
    // would otherwise call into a destroyed handler.
    m_page->Unbind(wxEVT_PAINT, &RpmShiftPage::onPagePaint, this);
}

void RpmShiftPage::onPagePaint(wxPaintEvent& event) {
    if (!exposesPage()) {
        event.Skip();
        return;
    }
    wxPaintDC dc(m_page);
    paintRpmPageAxes(dc);
}

void RpmShiftPage::showDrag(const RpmDragResult& result) {
    // The read-outs show the pointer, not the confined dot.
    if (!result.readouts) return;
    m_rpmReadout->setText(wxString::Format("%d", result.rpm));
    m_tpsReadout->setText(wxString::Format("%d", result.tps));
}

void RpmShiftPage::onTransfer() {
    // The init-capture copies the whole model, so the transfer works on the values as they were at
    // the click, whatever is edited afterwards.
    runTransfer(m_link, "Transfer RPM Shift", ConnectFirst::Yes,
                [model = m_model](LinkContext& c) { return transferRpmMap(c, model); });
}

void RpmShiftPage::showLive(const LiveValues& values, const LiveReadouts& readouts) {
    setLive(readouts.text(LiveReadout::Rpm), values.liveTps);
}

namespace {
// Where the live dot is drawn (a 12 px stamp).
wxRect rpmDotRect(Point c) {
    // Seven pixels either side of the centre: a dot at x = 100 refreshes 93 to 107, which leaves a
    // margin around the stamp.
    return wxRect(toWxPoint(c) - wxPoint(7, 7), wxSize(15, 15));
}
}  // namespace

void RpmShiftPage::setLive(const std::string& rpmText, int liveTps) {
    const Point dot = rpmLiveDot(rpmText, liveTps);
    // An empty optional never equals a point, so the first live dot always gets past this check.
    if (m_liveDot == dot) return;
    // Only where the dot was and where it goes are repainted.
    if (m_liveDot) m_panel->window()->RefreshRect(rpmDotRect(*m_liveDot), false);
    // Stored only after the old dot's rectangle was taken from it. RefreshRect merely queues the
    // repaint, so the paint that follows already reads the new dot and the old place is drawn
    // without one.
    m_liveDot = dot;
    m_panel->window()->RefreshRect(rpmDotRect(dot), false);
}

void RpmShiftPage::clearLive() {
    if (!m_liveDot) return;
    m_panel->window()->RefreshRect(rpmDotRect(*m_liveDot), false);
    // With the dot gone, the queued repaint draws the bare graph, and the next setLive counts as a
    // first one.
    m_liveDot.reset();
}

std::vector<CurveGraphPanel*> RpmShiftPage::graphPanels() const {
    return {m_panel.get()};
}
