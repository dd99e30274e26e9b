#include "pages/input_setup_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>

#include "pages/xrc_lookup.h"

namespace {

// Selectors 1 to 4: "Start", "Set" and the gauge of the live reading.
const struct {
    const char* start;
    const char* set;
    const char* reading;
} kSelectors[] = {
    {"ID_BUTTON21", "ID_BUTTON22", "ID_GAUGE9"},
    {"ID_BUTTON23", "ID_BUTTON24", "ID_GAUGE10"},
    {"ID_BUTTON25", "ID_BUTTON26", "ID_GAUGE11"},
    {"ID_BUTTON28", "ID_BUTTON27", "ID_GAUGE12"},
};

}  // namespace

InputSetupPage::InputSetupPage(wxWindow* page, TuningModel& model)
    : m_model(model),
      m_overdriveGear(findControl<wxChoice>(page, "ID_CHOICE7")),
      m_momentarySignal(findControl<wxCheckBox>(page, "ID_CHECKBOX173")) {
    for (size_t i = 0; i < m_selectors.size(); ++i) {
        m_selectors[i] = {findControl<wxButton>(page, kSelectors[i].start),
                          findControl<wxButton>(page, kSelectors[i].set),
                          findControl<wxGauge>(page, kSelectors[i].reading)};
    }
}

void InputSetupPage::readInto(ControlSettings& s) const {
    s.overdriveGearIndex = m_overdriveGear->GetSelection();
    s.momentarySignal = m_momentarySignal->GetValue();
}

void InputSetupPage::writeFrom(const ControlSettings& s) {
    m_overdriveGear->SetSelection(s.overdriveGearIndex);
    m_momentarySignal->SetValue(s.momentarySignal);
}
