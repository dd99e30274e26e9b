// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Solenoids page: the table of solenoids energised per gear and its transfer. Every click runs
// the table's rule on the window's SolenoidTableState and the row masks of the model, then the
// page and the PWM channel pages are written back from that state.

#include <array>

#include "model/solenoid_table_rules.h"
#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxGauge;
class wxWindow;
struct TuningModel;

class SolenoidsPage : public Page {
public:
    /** `pwmPage` holds the PWM channel pages whose captions and layouts the table sets. */
    SolenoidsPage(wxWindow* page, wxWindow* pwmPage, TuningModel& model, SolenoidTableState& table,
                  LinkAccess link);

    /** Writes every tick and enable state, the PWM captions and the PWM page layouts from the
     *  table state (after a click, a map-file open or a load from the controller). Raises no
     *  control events. */
    void refreshFromState();
    void showCalibration() override { refreshFromState(); }
    void showSolenoidTable() override { refreshFromState(); }
    /** Tints every cell, CH9 included, whose tick differs from the compared file's. */
    void markDifferences(const std::vector<MapDiffItem>& differences,
                         const DifferenceTips& tips) override;

private:
    void onCellClicked(SolenoidRow row, int channel, wxCommandEvent& event);
    /** "Transfer": rebuilds every mask from the ticks, then connects first if needed and
     *  sends them. */
    void onTransfer();

    TuningModel& m_model;
    SolenoidTableState& m_table;
    LinkAccess m_link;
    wxWindow* m_pwmPage;
    std::array<std::array<wxCheckBox*, solenoidChannelCount>, solenoidRowCount> m_cells{};
    wxButton* m_transfer;
    wxGauge* m_gauge;
};
