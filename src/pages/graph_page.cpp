#include "pages/graph_page.h"

#include <wx/button.h>

#include "pages/xrc_lookup.h"

GraphPage::GraphPage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_chart(findControl<wxWindow>(page, "ID_PANEL54")),
      m_start(findControl<wxButton>(page, "ID_BUTTON16")),
      m_clear(findControl<wxButton>(page, "ID_BUTTON34")),
      m_save(findControl<wxButton>(page, "ID_BUTTON35")) {}
