#pragma once
// Main Setup page: keeps gearCount, lockupEnabled, the tyre values and the pulses per
// revolution in step with the page's controls; everything else stays in the controls.

#include "model/control_settings.h"

class wxWindow;
class wxChoice;
class wxCheckBox;
struct TuningModel;

class MainSetupPage {
public:
    MainSetupPage(wxWindow* page, TuningModel& model);

    /** Reads the page's controls into a plain struct (A650E and Input Setup values are left as
     *  given in `into`, they live on other pages). */
    void readInto(ControlSettings& into) const;
    /** Writes a struct back into the controls without raising their events. */
    void writeFrom(const ControlSettings& from);

private:
    void onA650eClicked(bool ticked);

    wxWindow* m_page;
    TuningModel& m_model;
    wxChoice* m_speedPulses;
};
