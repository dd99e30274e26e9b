#pragma once
// RPM Shift page: the RPM shift graph, its live read-outs and its transfer.

class wxButton;
class wxGauge;
class wxString;
class wxWindow;
struct TuningModel;

class RpmShiftPage {
public:
    RpmShiftPage(wxWindow* page, TuningModel& model);

    void setReadStopLabel(const wxString& label);

private:
    TuningModel& m_model;
    wxWindow* m_graph;
    wxButton* m_readStop;
    wxButton* m_transfer;
    wxGauge* m_gauge;
};
