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

// Runs four selector wizards through one press handler. Live rows leave the newest reading in each
// selector's entry, and a press hands that reading, the wizard's step and the two overdrive
// controls to pressSelectorButton. Its answer is either a refusal, which changes nothing here, or
// new labels, a new step and perhaps a reading. Those are stored first, and only an answer that
// sends goes on to the link, as one transfer.
const char* const kButtonNames[] = {"SKIP", "Set"};

}  // namespace

InputSetupPage::InputSetupPage(wxWindow* page, TuningModel& model, LinkAccess link)
    : Page(page),
      m_model(model),
      m_link(std::move(link)),
      m_overdriveGear(findControl<wxChoice>(page, "ID_CHOICE7")),
      m_momentarySignal(findControl<wxCheckBox>(page, "ID_CHECKBOX173")) {
    bindSettings(FieldPage::InputSetup);
    // Selectors count from 1 while the array counts from 0, so selector 3 is kept in
    // m_selectors[2].
    for (int selector = 1; selector <= 4; ++selector) {
        const SelectorControls& names = selectorControls(selector);
        Selector& s = m_selectors[selector - 1];
        s.start = findControl<wxButton>(page, names.startButton);
        s.set = findControl<wxButton>(page, names.setButton);
        s.reading = findControl<wxGauge>(page, names.gauge);
        s.prompt = findControl<wxStaticText>(page, names.prompt);
        // The number is captured by value because the handler outlives the loop variable; s must
        // not be captured by reference for the same reason.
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

// Takes 1 to 4. at() throws std::out_of_range for anything else: 5 gives index 4, and 0 gives -1,
// which wraps to a huge index.
int InputSetupPage::selectorReading(int selector) const {
    return m_selectors.at(selector - 1).lastReading;
}

void InputSetupPage::showLive(const LiveValues& values, const LiveReadouts&) {
    if (m_replaying) return;
    for (int selector = 1; selector <= 4; ++selector) {
        Selector& s = m_selectors[selector - 1];
        s.lastReading = values.selectorReading[selector - 1];
        s.sinceStart = s.lastReading;
    }
}

// Drops only the reading "Set" may record; lastReading stays, so selectorReading() still answers
// with the last value after live data stops.
void InputSetupPage::clearLive() {
    for (Selector& s : m_selectors) s.sinceStart.reset();
}

int InputSetupPage::selectorStep(int selector) const {
    return m_selectors.at(selector - 1).step;
}

void InputSetupPage::onPress(int selector, WizardButton button) {
    Selector& s = m_selectors[selector - 1];
    const std::string what = "Selector " + std::to_string(selector) + " " +
                             kButtonNames[button == WizardButton::Set ? 1 : 0];
    // A press that records nothing says why; the status bar must not go on showing the last
    // press's "done".
    auto refuse = [&](const std::string& why) {
        if (m_link.showOutcome) m_link.showOutcome(what + ": nothing written");
        m_link.notifier().showMessage(why, "Message");
    };
    // A replayed log must never reach the controller as a selector position.
    if (button == WizardButton::Set && m_replaying) {
        refuse("\"Set\" of selector " + std::to_string(selector) +
               " on Input Setup needs live data from the controller; a replayed log is only "
               "shown. Stop the replay, press \"Start Reading\" and press \"Set\" again.");
        return;
    }
    SelectorInputs inputs;
    // Empty when no reading has come since the wizard or live data started, which differs from a
    // real reading of 0.
    inputs.reading = s.sinceStart;
    inputs.overdriveGearIndex = m_overdriveGear->GetSelection();
    inputs.momentarySignal = m_momentarySignal->GetValue();
    const WizardPress press = pressSelectorButton(selector, s.step, button, inputs);
    if (press.refusal) {
        refuse(*press.refusal);
        // Leaves before any label, step or reading changes, so the wizard stays at the same step.
        return;
    }

    // The prompt names the position the next press records, so it changes before the write.
    if (press.prompt) s.prompt->SetLabel(wxString::FromUTF8(*press.prompt));
    if (press.startLabel) s.start->SetLabel(wxString::FromUTF8(*press.startLabel));
    // A wizard that starts takes readings from now on only.
    if (s.step < 0 && press.step == 0) s.sinceStart.reset();
    // Stored only after the test above, which needs the old step: -1 to 0 is a start, 0 to 1 is
    // not.
    s.step = press.step;
    // Comes after the reset above, so a reading carried by the press is kept.
    if (press.reading) {
        s.lastReading = *press.reading;
        s.sinceStart = *press.reading;
    }
    if (!press.sends()) return;

    // The live stream stays paused from the box until the writes are done.
    const LinkWorker::StreamHold hold = m_link.holdStream();
    if (press.message) m_link.notifier().showMessage(*press.message, "Message");
    runTransfer(m_link, what, ConnectFirst::No,
                [selector, press](LinkContext& c) { return runWizardPress(c, selector, press); });
}
