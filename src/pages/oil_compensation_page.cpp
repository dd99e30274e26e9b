#include "pages/oil_compensation_page.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "model/units.h"
#include "pages/xrc_lookup.h"

namespace {

// Calibration axis first (top to bottom), then the compensation axis (left to right).
const struct {
    const char* control;
    int celsius;
} kTemperatureLabels[] = {
    {"ID_STATICTEXT50", 100}, {"ID_STATICTEXT51", 80},  {"ID_STATICTEXT52", 60},
    {"ID_STATICTEXT53", 40},  {"ID_STATICTEXT54", 20},  {"ID_STATICTEXT55", 0},
    {"ID_STATICTEXT56", -20}, {"ID_STATICTEXT57", -40}, {"ID_STATICTEXT58", -20},
    {"ID_STATICTEXT59", 0},   {"ID_STATICTEXT60", 20},  {"ID_STATICTEXT133", 40},
    {"ID_STATICTEXT150", 60}, {"ID_STATICTEXT179", 80}, {"ID_STATICTEXT180", 100},
};

}  // namespace

OilCompensationPage::OilCompensationPage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_calibrationGraph(findControl<wxWindow>(page, "ID_PANEL39")),
      m_compensationGraph(findControl<wxWindow>(page, "ID_PANEL40")),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON33")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE6")) {
    for (const auto& row : kTemperatureLabels) {
        m_temperatureLabels.push_back({findControl<wxStaticText>(page, row.control), row.celsius});
    }
}

void OilCompensationPage::relabelUnits(bool imperial) {
    for (const TemperatureLabel& t : m_temperatureLabels) {
        t.label->SetLabel(temperatureLabel(t.celsius, imperial));
    }
}
