#include "pages/pwm_solenoids_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/notebook.h>

#include "pages/xrc_lookup.h"

namespace {

// Channels 6 to 9: page, TPS graph, duty graph, "Make Digital", "Transfer".
const struct {
    const char* page;
    const char* tpsGraph;
    const char* dutyGraph;
    const char* makeDigital;
    const char* transfer;
} kChannels[] = {
    {"ID_PANEL24", "ID_PANEL29", "ID_PANEL30", "ID_CHECKBOX146", "ID_BUTTON17"},
    {"ID_5", "ID_PANEL31", "ID_PANEL32", "ID_CHECKBOX147", "ID_BUTTON10"},
    {"ID_PANEL26", "ID_PANEL33", "ID_PANEL34", "ID_CHECKBOX148", "ID_BUTTON15"},
    {"ID_PANEL23", "ID_PANEL27", "ID_PANEL28", "ID_CHECKBOX149", "ID_BUTTON18"},
};

}  // namespace

PwmSolenoidsPage::PwmSolenoidsPage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_channelBook(findControl<wxNotebook>(page, "ID_NOTEBOOK2")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE8")) {
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const auto& names = kChannels[i];
        m_channels[i] = {findControl<wxWindow>(page, names.page),
                         findControl<wxWindow>(page, names.tpsGraph),
                         findControl<wxWindow>(page, names.dutyGraph),
                         findControl<wxCheckBox>(page, names.makeDigital),
                         findControl<wxButton>(page, names.transfer)};
    }
}
