#include "pages/err_log_page.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include "pages/xrc_lookup.h"

ErrLogPage::ErrLogPage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_codes(findControl<wxTextCtrl>(page, "ID_TEXTCTRL85")),
      m_clearCodes(findControl<wxButton>(page, "ID_BUTTON36")) {}
