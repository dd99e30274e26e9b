#pragma once
// Input Setup page: the four selector calibration steps (Start, Set, reading gauge each) and
// the overdrive settings, which live only in their controls.

#include <array>

#include "model/control_settings.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxWindow;
struct TuningModel;

class InputSetupPage {
public:
    InputSetupPage(wxWindow* page, TuningModel& model);

    /** Reads the overdrive choice and "Momentary Signal" into `into`; the rest is left as
     *  given. */
    void readInto(ControlSettings& into) const;
    /** Writes them back without raising the controls' events. */
    void writeFrom(const ControlSettings& from);

private:
    struct Selector {
        wxButton* start;
        wxButton* set;
        wxGauge* reading;
    };

    TuningModel& m_model;
    std::array<Selector, 4> m_selectors{};
    wxChoice* m_overdriveGear;
    wxCheckBox* m_momentarySignal;
};
