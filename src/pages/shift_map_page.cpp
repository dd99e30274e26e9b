#include "pages/shift_map_page.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "model/tuning_model.h"
#include "model/units.h"
#include "pages/xrc_lookup.h"

const ShiftMapControls kEconomyMapControls = {
    "ID_PANEL2",   "ID_STATICTEXT2", {"ID_STATICTEXT4", "ID_STATICTEXT87", "ID_STATICTEXT9"},
    "ID_BUTTON29", "ID_BUTTON30",    "ID_BUTTON5",
    "ID_BUTTON2",  "ID_GAUGE3",
};
const ShiftMapControls kSportMapControls = {
    "ID_PANEL8",   "ID_STATICTEXT194", {"ID_STATICTEXT148", "ID_STATICTEXT88", "ID_STATICTEXT153"},
    "ID_BUTTON31", "ID_BUTTON32",      "ID_BUTTON19",
    "ID_BUTTON11", "ID_GAUGE4",
};

ShiftMapPage::ShiftMapPage(wxWindow* page, TuningModel& model, const ShiftMapControls& names,
                           std::shared_ptr<SpeedAxis> axis)
    : m_model(model),
      m_axis(std::move(axis)),
      m_graph(findControl<wxWindow>(page, names.graph)),
      m_speedCaption(findControl<wxStaticText>(page, names.speedCaption)),
      m_scrollLeft(findControl<wxButton>(page, names.scrollLeft)),
      m_scrollRight(findControl<wxButton>(page, names.scrollRight)),
      m_readStop(findControl<wxButton>(page, names.readStop)),
      m_transfer(findControl<wxButton>(page, names.transfer)),
      m_gauge(findControl<wxGauge>(page, names.gauge)) {
    for (size_t i = 0; i < m_speedLabels.size(); ++i) {
        m_speedLabels[i] = findControl<wxStaticText>(page, names.speedLabels[i]);
    }
}

void ShiftMapPage::relabelUnits() {
    m_speedCaption->SetLabel(m_model.imperialUnits ? "Speed (MPh)" : "Speed (km/h)");
    const auto speeds = speedAxisLabels(m_axis->offset, m_model.speedFactor);
    for (size_t i = 0; i < m_speedLabels.size(); ++i) {
        m_speedLabels[i]->SetLabel(wxString::Format("%d", speeds[i]));
    }
}

void ShiftMapPage::setReadStopLabel(const wxString& label) {
    m_readStop->SetLabel(label);
}
