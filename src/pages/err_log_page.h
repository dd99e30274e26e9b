// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ERR Log page: the controller's error codes and "Clear Codes".

#include <string>

#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxTextCtrl;
class wxWindow;
struct TuningModel;

class ErrLogPage : public Page {
public:
    ErrLogPage(wxWindow* page, TuningModel& model, LinkAccess link);

    /** The error texts a load found (empty, or one line per code after a line break). */
    void showErrorLog(const std::string& text);
    void showControllerReport(const LoadedMap& loaded) override;
    /** The codes shown are no part of the calibration. */
    bool editsCalibration() const override { return false; }

private:
    /** "Clear Codes": 0 into the controller's five error flags (no connect of its own), then
     *  the field shows its initial text again. */
    void onClearCodes();

    TuningModel& m_model;
    LinkAccess m_link;
    wxTextCtrl* m_codes;
    wxButton* m_clearCodes;
};
