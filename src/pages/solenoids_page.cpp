#include "pages/solenoids_page.h"

#include <wx/button.h>
#include <wx/gauge.h>

#include "pages/xrc_lookup.h"

SolenoidsPage::SolenoidsPage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON8")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE7")) {}
