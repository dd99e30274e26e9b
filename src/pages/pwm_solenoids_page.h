#pragma once
// PWM Solenoids page: the inner notebook of channels 6 to 9, each with its TPS and duty graph,
// "Make Digital" box and transfer, and the page's progress gauge.

#include <array>

class wxButton;
class wxCheckBox;
class wxGauge;
class wxNotebook;
class wxWindow;
struct TuningModel;

class PwmSolenoidsPage {
public:
    PwmSolenoidsPage(wxWindow* page, TuningModel& model);

private:
    struct Channel {
        wxWindow* page;
        wxWindow* tpsGraph;
        wxWindow* dutyGraph;
        wxCheckBox* makeDigital;
        wxButton* transfer;
    };

    TuningModel& m_model;
    wxNotebook* m_channelBook;
    std::array<Channel, 4> m_channels{};  // channels 6 to 9
    wxGauge* m_gauge;
};
