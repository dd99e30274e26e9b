#pragma once
// A650E page: the table of PWM settings of the A650E gearbox and its transfer. The table's
// texts live only in the fields; the page reads them into ControlSettings and writes them back.

#include <array>

#include "model/control_settings.h"

class wxButton;
class wxGauge;
class wxTextCtrl;
class wxWindow;
struct TuningModel;

class A650ePage {
public:
    A650ePage(wxWindow* page, TuningModel& model);

    /** Reads the table's fields into `into.a650e`; the rest of `into` is left as given. */
    void readInto(ControlSettings& into) const;
    /** Writes the table back into its fields without raising their events. */
    void writeFrom(const ControlSettings& from);

private:
    TuningModel& m_model;
    std::array<wxTextCtrl*, a650eFieldCount> m_fields{};  // by A650eField
    wxButton* m_transfer;
    wxGauge* m_gauge;
};
