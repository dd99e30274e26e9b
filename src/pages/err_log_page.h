#pragma once
// ERR Log page: the controller's error codes and "Clear Codes".

class wxButton;
class wxTextCtrl;
class wxWindow;
struct TuningModel;

class ErrLogPage {
public:
    ErrLogPage(wxWindow* page, TuningModel& model);

private:
    TuningModel& m_model;
    wxTextCtrl* m_codes;
    wxButton* m_clearCodes;
};
