#pragma once
// Graph page: the chart of logged data with its Start, "Clear " and Save buttons.

class wxButton;
class wxWindow;
struct TuningModel;

class GraphPage {
public:
    GraphPage(wxWindow* page, TuningModel& model);

private:
    TuningModel& m_model;
    wxWindow* m_chart;
    wxButton* m_start;
    wxButton* m_clear;
    wxButton* m_save;
};
