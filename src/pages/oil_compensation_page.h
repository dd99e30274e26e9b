#pragma once
// Oil Compensation page: the calibration and compensation graphs, their temperature axes
// (relabelled by the unit choice), the curve buttons and the transfer.

#include <vector>

class wxButton;
class wxGauge;
class wxStaticText;
class wxWindow;
struct TuningModel;

class OilCompensationPage {
public:
    OilCompensationPage(wxWindow* page, TuningModel& model);

    /** Writes the fifteen temperature labels in degrees C or, when `imperial`, F. */
    void relabelUnits(bool imperial);

private:
    struct TemperatureLabel {
        wxStaticText* label;
        int celsius;
    };

    TuningModel& m_model;
    std::vector<TemperatureLabel> m_temperatureLabels;
    wxWindow* m_calibrationGraph;
    wxWindow* m_compensationGraph;
    wxButton* m_transfer;
    wxGauge* m_gauge;
};
