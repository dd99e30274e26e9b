#pragma once
// ERR Log page: the controller's error codes and "Clear Codes".

#include "pages/link_access.h"

class wxButton;
class wxTextCtrl;
class wxWindow;
struct TuningModel;

class ErrLogPage {
public:
    ErrLogPage(wxWindow* page, TuningModel& model, LinkAccess link);

private:
    /** "Clear Codes": 0 into the controller's five error flags (no connect of its own), then
     *  the field shows its initial text again. */
    void onClearCodes();

    TuningModel& m_model;
    LinkAccess m_link;
    wxTextCtrl* m_codes;
    wxButton* m_clearCodes;
};
