// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/solenoids_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>

#include "files/map_diff.h"
#include "model/tuning_model.h"
#include "pages/pwm_layout.h"
#include "pages/xrc_lookup.h"
#include "transfers/transfers.h"

// Keeps a grid of check boxes in step with a solenoid table that lives outside the page. A click
// goes to the table's rule first, and the boxes and PWM pages are then rewritten from the table,
// so the table and not the screen is the authority. A transfer derives the masks from the table
// again before sending. Rows count from 0 and channels from 1, hence the `ch - 1` at the array
// accesses.
SolenoidsPage::SolenoidsPage(wxWindow* page, wxWindow* pwmPage, TuningModel& model,
                             SolenoidTableState& table, LinkAccess link)
    : Page(page),
      m_model(model),
      m_table(table),
      m_link(std::move(link)),
      m_pwmPage(pwmPage),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON8")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE7")) {
    for (int r = 0; r < solenoidRowCount; ++r) {
        const auto row = static_cast<SolenoidRow>(r);
        for (int ch = 1; ch <= solenoidChannelCount; ++ch) {
            wxCheckBox* box = findControl<wxCheckBox>(page, solenoidCellName(row, ch).c_str());
            m_cells[r][ch - 1] = box;
            // The CH9 cells of the gear and EB rows run no rule (SolenoidCellKind::NoHandler),
            // but the table keeps their tick, or the next write-back would clear it.
            box->Bind(wxEVT_CHECKBOX,
                      [this, row, ch](wxCommandEvent& event) { onCellClicked(row, ch, event); });
        }
    }
    m_transfer->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onTransfer(); });
    bindReadout("ID_TEXTCTRL24", LiveReadout::Speed);
    bindReadout("ID_TEXTCTRL25", LiveReadout::Gear);
    bindReadout("ID_TEXTCTRL26", LiveReadout::Tps);
}

// The box has already toggled itself when this runs. If the rule settles on a different tick, the
// write-back puts the box right.
void SolenoidsPage::onCellClicked(SolenoidRow row, int channel, wxCommandEvent& event) {
    clickSolenoidCell(m_table, m_model.solenoids, row, channel, event.IsChecked());
    refreshFromState();
}

void SolenoidsPage::onTransfer() {
    // Must come before runTransfer: the job copies the model when the lambda is created, and masks
    // rebuilt later would not be in that copy.
    rebuildSolenoidMasks(m_table, m_model.solenoids);
    runTransfer(m_link, "Transfer Solenoids", ConnectFirst::Yes,
                [model = m_model](LinkContext& c) { return transferSolenoids(c, model); });
}

void SolenoidsPage::refreshFromState() {
    // SetValue and Enable raise no events, so writing the boxes back runs no other rule.
    for (int r = 0; r < solenoidRowCount; ++r) {
        for (int ch = 1; ch <= solenoidChannelCount; ++ch) {
            const SolenoidCell& cell = m_table.cells[r][ch - 1];
            wxCheckBox* box = m_cells[r][ch - 1];
            if (box->GetValue() != cell.ticked) box->SetValue(cell.ticked);
            // IsThisEnabled gives the box's own state. IsEnabled would also report false while a
            // parent is disabled, and the comparison would then go wrong.
            if (box->IsThisEnabled() != cell.enabled) box->Enable(cell.enabled);
        }
    }
    for (int ch = 6; ch <= 9; ++ch) applyPwmPageState(m_pwmPage, ch, m_table.pwmPage(ch));
}

void SolenoidsPage::markDifferences(const std::vector<MapDiffItem>& differences,
                                    const DifferenceTips& tips) {
    for (const MapDiffItem& d : differences) {
        // An item outside these ranges names no cell of this table. The test also guards the index
        // below, where channel 0 would become -1.
        if (d.solenoidRow < 0 || d.solenoidRow >= solenoidRowCount || d.solenoidChannel < 1 ||
            d.solenoidChannel > solenoidChannelCount) {
            continue;
        }
        if (wxCheckBox* cell = m_cells[d.solenoidRow][d.solenoidChannel - 1]) {
            tintControl(cell, d.valueB, tips);
        }
    }
}
