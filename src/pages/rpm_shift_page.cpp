#include "pages/rpm_shift_page.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "graphs/rpm_map_panel.h"
#include "pages/xrc_lookup.h"

RpmShiftPage::RpmShiftPage(wxWindow* page, TuningModel& model, GraphEditState& edit)
    : m_page(page),
      m_model(model),
      m_rpmReadout(findControl<wxTextCtrl>(page, "ID_TEXTCTRL41")),
      m_tpsReadout(findControl<wxTextCtrl>(page, "ID_TEXTCTRL42")),
      m_readStop(findControl<wxButton>(page, "ID_BUTTON20")),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON12")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE5")),
      m_panel(std::make_unique<RpmMapPanel>(
          findControl<wxWindow>(page, "ID_PANEL20"), model, edit,
          [this](const RpmDragResult& result) { showDrag(result); })) {
    m_page->Bind(wxEVT_PAINT, &RpmShiftPage::onPagePaint, this);
}

RpmShiftPage::~RpmShiftPage() {
    m_page->Unbind(wxEVT_PAINT, &RpmShiftPage::onPagePaint, this);
}

void RpmShiftPage::onPagePaint(wxPaintEvent&) {
    wxPaintDC dc(m_page);
    paintRpmPageAxes(dc);
}

void RpmShiftPage::showDrag(const RpmDragResult& result) {
    // The read-outs show the pointer, not the confined dot.
    if (!result.readouts) return;
    m_rpmReadout->ChangeValue(wxString::Format("%d", result.rpm));
    m_tpsReadout->ChangeValue(wxString::Format("%d", result.tps));
}

void RpmShiftPage::setReadStopLabel(const wxString& label) {
    m_readStop->SetLabel(label);
}

void RpmShiftPage::onTransfer(std::function<void()> transfer) {
    m_transfer->Bind(wxEVT_BUTTON, [transfer](wxCommandEvent&) { transfer(); });
}
