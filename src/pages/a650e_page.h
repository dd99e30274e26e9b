// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A650E page: the table of PWM settings of the A650E gearbox and its transfer. The table's
// texts live only in the fields; the page reads them into ControlSettings and writes them back.

#include <array>

#include "model/control_settings.h"
#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxGauge;
class wxTextCtrl;
class wxWindow;
struct TuningModel;

class A650ePage : public Page {
public:
    A650ePage(wxWindow* page, TuningModel& model, LinkAccess link);

    void markDifferences(const std::vector<MapDiffItem>& differences,
                         const DifferenceTips& tips) override;

private:
    /** "Transfer": checks every field, then connects first if needed and sends. */
    void onTransfer();

    TuningModel& m_model;
    LinkAccess m_link;
    wxButton* m_transfer;
    wxGauge* m_gauge;
};
