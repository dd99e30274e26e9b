#include "pages/main_setup_page.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <sstream>

#include "model/tuning_model.h"
#include "pages/xrc_lookup.h"

namespace {

const char* const kGearRadios[] = {"ID_RADIOBUTTON1", "ID_RADIOBUTTON2", "ID_RADIOBUTTON3",
                                   "ID_RADIOBUTTON4", "ID_RADIOBUTTON5", "ID_RADIOBUTTON6"};

// A choice's selected item read as a number, as a stream extraction would.
template <typename T>
T selectedNumber(const wxChoice* choice) {
    std::istringstream in(choice->GetStringSelection().ToStdString());
    T value{};
    in >> value;
    return value;
}

}  // namespace

MainSetupPage::MainSetupPage(wxWindow* page, TuningModel& model)
    : m_page(page), m_model(model), m_speedPulses(findControl<wxChoice>(page, "ID_CHOICE4")) {
    for (int i = 0; i < 6; ++i) {
        findControl<wxRadioButton>(page, kGearRadios[i])
            ->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_model.gearCount = 3 + i; });
    }
    findControl<wxCheckBox>(page, "ID_CHECKBOX1")->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        m_model.lockupEnabled = e.IsChecked();
    });

    struct TyreChoice {
        const char* name;
        float TuningModel::*value;
    };
    for (const TyreChoice& c : {TyreChoice{"ID_CHOICE1", &TuningModel::tyreWidth},
                                TyreChoice{"ID_CHOICE2", &TuningModel::rimSize},
                                TyreChoice{"ID_CHOICE3", &TuningModel::aspectRatio}}) {
        auto* choice = findControl<wxChoice>(page, c.name);
        choice->Bind(wxEVT_CHOICE, [this, choice, c](wxCommandEvent&) {
            m_model.tyreSettingsChanged = true;
            m_model.*c.value = selectedNumber<float>(choice);
        });
    }
    m_speedPulses->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_model.pulsesPerRevolution = selectedNumber<int>(m_speedPulses);
    });
    for (const char* name : {"ID_TEXTCTRL10", "ID_TEXTCTRL31"}) {
        findControl<wxTextCtrl>(page, name)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            m_model.tyreSettingsChanged = true;
        });
    }
    findControl<wxCheckBox>(page, "ID_CHECKBOX168")
        ->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { onA650eClicked(e.IsChecked()); });
}

void MainSetupPage::onA650eClicked(bool ticked) {
    if (ticked) {
        // The A650E always reads 12 pulses per revolution; the transfer re-reads the choice.
        m_speedPulses->SetSelection(11);
        m_speedPulses->Disable();
    } else {
        m_speedPulses->Enable();
    }
}

void MainSetupPage::readInto(ControlSettings& s) const {
    auto text = [this](const char* name) {
        return findControl<wxTextCtrl>(m_page, name)->GetValue().ToStdString();
    };
    auto index = [this](const char* name) {
        return findControl<wxChoice>(m_page, name)->GetSelection();
    };
    auto ticked = [this](const char* name) {
        return findControl<wxCheckBox>(m_page, name)->GetValue();
    };
    s.maxRpmAfterGearDown = text("ID_TEXTCTRL6");
    s.minRpmAfterGearUp = text("ID_TEXTCTRL7");
    s.gearDownRpm = text("ID_TEXTCTRL8");
    s.gearUpRpm = text("ID_TEXTCTRL9");
    s.tyreWidthIndex = index("ID_CHOICE1");
    s.rimSizeIndex = index("ID_CHOICE2");
    s.aspectRatioIndex = index("ID_CHOICE3");
    s.speedPulsesIndex = index("ID_CHOICE4");
    s.finalDriveRatio = text("ID_TEXTCTRL10");
    s.transferCaseRatio = text("ID_TEXTCTRL31");
    for (int gear = 1; gear <= 8; ++gear) {
        s.gearRatios[gear - 1] = text(gearRatioControl(gear).c_str());
    }
    s.enginePulsesIndex = index("ID_CHOICE5");
    s.converterTeethIndex = index("ID_CHOICE6");
    s.lockupTicked = ticked("ID_CHECKBOX1");
    s.a650eTicked = ticked("ID_CHECKBOX168");
}

void MainSetupPage::writeFrom(const ControlSettings& s) {
    auto text = [this](const char* name, const std::string& value) {
        findControl<wxTextCtrl>(m_page, name)->ChangeValue(wxString::FromUTF8(value));
    };
    auto index = [this](const char* name, int value) {
        findControl<wxChoice>(m_page, name)->SetSelection(value);
    };
    text("ID_TEXTCTRL6", s.maxRpmAfterGearDown);
    text("ID_TEXTCTRL7", s.minRpmAfterGearUp);
    text("ID_TEXTCTRL8", s.gearDownRpm);
    text("ID_TEXTCTRL9", s.gearUpRpm);
    index("ID_CHOICE1", s.tyreWidthIndex);
    index("ID_CHOICE2", s.rimSizeIndex);
    index("ID_CHOICE3", s.aspectRatioIndex);
    index("ID_CHOICE4", s.speedPulsesIndex);
    text("ID_TEXTCTRL10", s.finalDriveRatio);
    text("ID_TEXTCTRL31", s.transferCaseRatio);
    for (int gear = 1; gear <= 8; ++gear) {
        text(gearRatioControl(gear).c_str(), s.gearRatios[gear - 1]);
    }
    index("ID_CHOICE5", s.enginePulsesIndex);
    index("ID_CHOICE6", s.converterTeethIndex);
    findControl<wxCheckBox>(m_page, "ID_CHECKBOX1")->SetValue(s.lockupTicked);
    findControl<wxCheckBox>(m_page, "ID_CHECKBOX168")->SetValue(s.a650eTicked);
    m_model.lockupEnabled = s.lockupTicked;
    m_model.tyreSettingsChanged = true;
}
