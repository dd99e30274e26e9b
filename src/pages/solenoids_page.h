#pragma once
// Solenoids page: the table of solenoids energised per gear and its transfer.

class wxButton;
class wxGauge;
class wxWindow;
struct TuningModel;

class SolenoidsPage {
public:
    SolenoidsPage(wxWindow* page, TuningModel& model);

private:
    TuningModel& m_model;
    wxButton* m_transfer;
    wxGauge* m_gauge;
};
