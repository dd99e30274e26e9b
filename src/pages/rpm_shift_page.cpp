#include "pages/rpm_shift_page.h"

#include <wx/button.h>
#include <wx/gauge.h>

#include "pages/xrc_lookup.h"

RpmShiftPage::RpmShiftPage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_graph(findControl<wxWindow>(page, "ID_PANEL20")),
      m_readStop(findControl<wxButton>(page, "ID_BUTTON20")),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON12")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE5")) {}

void RpmShiftPage::setReadStopLabel(const wxString& label) {
    m_readStop->SetLabel(label);
}
