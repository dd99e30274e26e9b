#include "pages/a650e_page.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "pages/xrc_lookup.h"

A650ePage::A650ePage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON14")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE13")) {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i] = findControl<wxTextCtrl>(page, kA650eFieldTable[i].control);
    }
}

void A650ePage::readInto(ControlSettings& s) const {
    for (size_t i = 0; i < m_fields.size(); ++i) s.a650e[i] = m_fields[i]->GetValue().utf8_string();
}

void A650ePage::writeFrom(const ControlSettings& s) {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->ChangeValue(wxString::FromUTF8(s.a650e[i]));
    }
}
