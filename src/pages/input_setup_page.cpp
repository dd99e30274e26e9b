// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/input_setup_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <string>

#include "pages/xrc_lookup.h"

namespace {

const char* const kButtonNames[] = {"SKIP", "Set"};

}  // namespace

InputSetupPage::InputSetupPage(wxWindow* page, TuningModel& model, LinkAccess link)
    : Page(page),
      m_model(model),
      m_link(std::move(link)),
      m_overdriveGear(findControl<wxChoice>(page, "ID_CHOICE7")),
      m_momentarySignal(findControl<wxCheckBox>(page, "ID_CHECKBOX173")) {
    bindSettings(FieldPage::InputSetup);
    for (int selector = 1; selector <= 4; ++selector) {
        const SelectorControls& names = selectorControls(selector);
        Selector& s = m_selectors[selector - 1];
        s.start = findControl<wxButton>(page, names.startButton);
        s.set = findControl<wxButton>(page, names.setButton);
        s.reading = findControl<wxGauge>(page, names.gauge);
        s.prompt = findControl<wxStaticText>(page, names.prompt);
        s.start->Bind(wxEVT_BUTTON, [this, selector](wxCommandEvent&) {
            onPress(selector, WizardButton::StartSkip);
        });
        s.set->Bind(wxEVT_BUTTON,
                    [this, selector](wxCommandEvent&) { onPress(selector, WizardButton::Set); });
    }
    bindReadoutGauge("ID_GAUGE9", LiveGauge::Selector1);
    bindReadoutGauge("ID_GAUGE10", LiveGauge::Selector2);
    bindReadoutGauge("ID_GAUGE11", LiveGauge::Selector3);
    bindReadoutGauge("ID_GAUGE12", LiveGauge::Selector4);
}

int InputSetupPage::selectorReading(int selector) const {
    return m_selectors.at(selector - 1).lastReading;
}

void InputSetupPage::setSelectorReading(int selector, int reading) {
    m_selectors.at(selector - 1).lastReading = reading;
}

void InputSetupPage::showLive(const LiveValues& values, const LiveReadouts&) {
    if (m_replaying) return;
    for (int selector = 1; selector <= 4; ++selector) {
        setSelectorReading(selector, values.selectorReading[selector - 1]);
    }
}

int InputSetupPage::selectorStep(int selector) const {
    return m_selectors.at(selector - 1).step;
}

void InputSetupPage::onPress(int selector, WizardButton button) {
    Selector& s = m_selectors[selector - 1];
    // A replayed log must never reach the controller as a selector position.
    if (button == WizardButton::Set && m_replaying) {
        m_link.notifier().showMessage(
            "\"Set\" of selector " + std::to_string(selector) +
                " on Input Setup needs live data from the controller; a replayed log is only "
                "shown. Stop the replay, press \"Start Reading\" and press \"Set\" again.",
            "Message");
        return;
    }
    SelectorInputs inputs;
    inputs.reading = s.lastReading;
    inputs.overdriveGearIndex = m_overdriveGear->GetSelection();
    inputs.momentarySignal = m_momentarySignal->GetValue();
    const WizardPress press = pressSelectorButton(selector, s.step, button, inputs);

    // The prompt names the position the next press records, so it changes before the write.
    if (press.prompt) s.prompt->SetLabel(wxString::FromUTF8(*press.prompt));
    if (press.startLabel) s.start->SetLabel(wxString::FromUTF8(*press.startLabel));
    s.step = press.step;
    if (press.reading) s.lastReading = *press.reading;
    if (!press.sends()) return;

    // The live stream stays paused from the box until the writes are done.
    const LinkWorker::StreamHold hold = m_link.holdStream();
    if (press.message) m_link.notifier().showMessage(*press.message, "Message");
    const std::string what = "Selector " + std::to_string(selector) + " " +
                             kButtonNames[button == WizardButton::Set ? 1 : 0];
    runTransfer(m_link, what, ConnectFirst::No,
                [selector, press](LinkContext& c) { return runWizardPress(c, selector, press); });
}
