// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/main_setup_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <sstream>

#include "link/connection.h"
#include "link/load_from_chip.h"
#include "model/tuning_model.h"
#include "pages/port_picker.h"
#include "pages/xrc_lookup.h"
#include "transfers/selector_wizard.h"
#include "transfers/transfer_checks.h"
#include "transfers/transfers.h"

namespace {

// Keeps a handful of model values current from control events and leaves the other settings in the
// controls until someone reads them. The constructor looks up and wires every control, then fills
// the port field and ticks the gear count. A press that needs the controller goes through
// runTransfer with copies of what it sends, so the link worker uses no control and no live model.
// Code that sets controls raises no events, so the methods that do so update the model themselves
// where it must follow.
const char* const kGearRadios[] = {"ID_RADIOBUTTON1", "ID_RADIOBUTTON2", "ID_RADIOBUTTON3",
                                   "ID_RADIOBUTTON4", "ID_RADIOBUTTON5", "ID_RADIOBUTTON6"};

// A choice's selected item read as a number, as a stream extraction would.
template <typename T>
T selectedNumber(const wxChoice* choice) {
    std::istringstream in(choice->GetStringSelection().ToStdString());
    // With nothing selected the text is empty, the extraction fails and this zero is returned.
    // Otherwise the leading number counts and the rest is ignored: "16 in" gives 16.
    T value{};
    in >> value;
    return value;
}

}  // namespace

// Members are initialised in the header's order, so m_portField must stay declared before
// m_portPicker, which is built from it. The handlers capture `this`, so the page object has to
// live as long as its controls can raise events.
MainSetupPage::MainSetupPage(wxWindow* page, TuningModel& model, MainSetupActions actions,
                             LinkAccess link, const std::vector<std::string>& firstPorts)
    : Page(page),
      m_model(model),
      m_actions(std::move(actions)),
      m_link(std::move(link)),
      m_speedPulses(findControl<wxChoice>(page, "ID_CHOICE4")),
      m_portField(findControl<wxTextCtrl>(page, "ID_TEXTCTRL4")),
      m_portPicker(std::make_unique<PortPicker>(page, m_portField, firstPorts)),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON9")),
      m_loadMap(findControl<wxButton>(page, "ID_BUTTON4")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE2")),
      m_firmwareVersion(findControl<wxTextCtrl>(page, "ID_TEXTCTRL86")) {
    bindSettings(FieldPage::MainSetup);
    bindReadStop("ID_BUTTON1");
    bindReadout("ID_TEXTCTRL21", LiveReadout::Speed);
    bindReadout("ID_TEXTCTRL22", LiveReadout::Gear);
    bindReadout("ID_TEXTCTRL23", LiveReadout::Tps);
    // "Calibrate TPS"
    bindReadoutGauge("ID_GAUGE1", LiveGauge::Tps);

    // Button i stands for 3 + i speeds: index 0 is 3 and index 5 is 8. showGearCount uses the
    // inverse, so both must change together. The handler copies i because the loop variable is
    // gone by the time of a press.
    for (int i = 0; i < 6; ++i) {
        m_gearButtons[i] = findControl<wxRadioButton>(page, kGearRadios[i]);
        m_gearButtons[i]->Bind(wxEVT_RADIOBUTTON,
                               [this, i](wxCommandEvent&) { m_model.gearCount = 3 + i; });
    }
    findControl<wxCheckBox>(page, "ID_CHECKBOX1")->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        m_model.lockupEnabled = e.IsChecked();
    });

    struct TyreChoice {
        const char* name;
        // A pointer to member lets one handler serve all three choices; each copy of `c` knows
        // which model value it writes.
        float TuningModel::*value;
    };
    for (const TyreChoice& c : {TyreChoice{"ID_CHOICE1", &TuningModel::tyreWidth},
                                TyreChoice{"ID_CHOICE2", &TuningModel::rimSize},
                                TyreChoice{"ID_CHOICE3", &TuningModel::aspectRatio}}) {
        auto* choice = findControl<wxChoice>(page, c.name);
        // `choice` and `c` are loop locals, so they are captured by value.
        choice->Bind(wxEVT_CHOICE, [this, choice, c](wxCommandEvent&) {
            m_model.tyreSettingsChanged = true;
            m_model.*c.value = selectedNumber<float>(choice);
        });
    }
    m_speedPulses->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_model.pulsesPerRevolution = selectedNumber<int>(m_speedPulses);
    });
    // These two fields only raise the flag; their text stays in the controls and is read with the
    // other settings.
    for (const char* name : {"ID_TEXTCTRL10", "ID_TEXTCTRL31"}) {
        findControl<wxTextCtrl>(page, name)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            m_model.tyreSettingsChanged = true;
        });
    }
    findControl<wxCheckBox>(page, "ID_CHECKBOX168")
        ->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { onA650eClicked(e.IsChecked()); });

    findControl<wxButton>(page, "ID_BUTTON3")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_actions.connect();
    });
    findControl<wxButton>(page, "ID_BUTTON13")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_actions.disconnect();
    });
    findControl<wxRadioButton>(page, "ID_RADIOBUTTON10")
        ->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_actions.selectUnits(false); });
    findControl<wxRadioButton>(page, "ID_RADIOBUTTON11")
        ->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_actions.selectUnits(true); });
    findControl<wxCheckBox>(page, "ID_CHECKBOX172")
        ->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_actions.enableTips(e.IsChecked()); });

    m_transfer->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onTransfer(); });
    m_loadMap->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_actions.loadMap(); });
    findControl<wxButton>(page, "ID_BUTTON6")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        onThrottle(true);
    });
    findControl<wxButton>(page, "ID_BUTTON7")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        onThrottle(false);
    });

    // An empty port field says where the port comes from.
    m_portField->SetHint(wxString::FromUTF8("pick a port with \u25BE"));
    // Remembered because showStartPort can be called again later; it must be set before the call
    // below.
    m_demoPort = firstPorts.empty() ? std::string() : firstPorts.front();
    showStartPort();
    // The gear count Save and Send use is ticked.
    showGearCount(m_model.gearCount);
}

void MainSetupPage::showStartPort() {
    // The demo's port wins outright: the remembered name and the picker's entries are read only
    // when there is no demo port.
    setPortText(!m_demoPort.empty()
                    ? m_demoPort
                    : startPortName(readLastPortName(comPortFileName), m_portPicker->entries()));
}

// Defined here, where PortPicker is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
MainSetupPage::~MainSetupPage() = default;

// SetSelection raises no choice event, so pulsesPerRevolution in the model is not changed by
// ticking. Index 11 is the twelfth entry. Unticking only unlocks the choice; the earlier selection
// does not come back.
void MainSetupPage::onA650eClicked(bool ticked) {
    if (ticked) {
        // The A650E always reads 12 pulses per revolution; the transfer re-reads the choice.
        m_speedPulses->SetSelection(11);
        m_speedPulses->Disable();
    } else {
        m_speedPulses->Enable();
    }
}

void MainSetupPage::onTransfer() {
    // Read once, so that the values checked are exactly the values sent.
    const ControlSettings settings = m_link.settings();
    // Nothing goes out while a field cannot be sent: a 0 RPM limit or ratio would reach the
    // controller in its place.
    const FieldProblems problems = validateMainSetup(settings);
    if (!problems.empty()) {
        // showOutcome may be empty, and calling an empty std::function throws.
        if (m_link.showOutcome) m_link.showOutcome("Transfer Main Setup: not sent");
        showProblems(m_link.notifier(), problems);
        return;
    }
    // `model = m_model` makes a copy although m_model is a reference. The window keeps running
    // during the transfer, and edits made meanwhile do not reach this operation.
    runTransfer(m_link, "Transfer Main Setup", ConnectFirst::Yes,
                [model = m_model, settings](LinkContext& c) {
                    return transferMainSetup(c, model, settings);
                });
}

// Neither button opens the port; pressed without a connection, the operation is reported as
// failed. Only the chosen point is captured, so the worker needs nothing from the page.
void MainSetupPage::onThrottle(bool zero) {
    const ThrottlePoint point = zero ? ThrottlePoint::Zero : ThrottlePoint::Full;
    runTransfer(m_link, zero ? "0% TPS" : "100% TPS", ConnectFirst::No,
                [point](LinkContext& c) { return sendThrottleCalibration(c, point); });
}

void MainSetupPage::readInto(ControlSettings& s) const {
    readSettings(s);
}

// writeSettings raises no events, so the handlers that keep the model in step do not run; the
// lockup state and the tyre flag are set here instead. The flag is raised even when the values
// written equal the old ones.
void MainSetupPage::writeFrom(const ControlSettings& s) {
    writeSettings(s);
    m_model.lockupEnabled = s.lockupTicked;
    m_model.tyreSettingsChanged = true;
}

std::string MainSetupPage::portText() const {
    return m_portField->GetValue().utf8_string();
}

void MainSetupPage::setPortText(const std::string& port) {
    m_portField->ChangeValue(wxString::FromUTF8(port));
}

// A count of 5 ticks index 2. The range check also keeps the index inside the six-element array,
// for instance when a loaded count is 0.
void MainSetupPage::showGearCount(int gearCount) {
    // SetValue raises no event, so gearCount is not written back.
    if (gearCount >= 3 && gearCount <= 8) m_gearButtons[gearCount - 3]->SetValue(true);
}

void MainSetupPage::showFirmwareVersion(const std::string& text) {
    m_firmwareVersion->ChangeValue(wxString::FromUTF8(text));
}

// Reads the model, so the new calibration must already be in it when this is called.
void MainSetupPage::showCalibration() {
    showGearCount(m_model.gearCount);
}

void MainSetupPage::showControllerReport(const LoadedMap& loaded) {
    showFirmwareVersion(loaded.firmwareVersion);
}

void MainSetupPage::markDifferences(const std::vector<MapDiffItem>& differences,
                                    const DifferenceTips& tips) {
    tintDifferences(differences, tips);
}
