// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/a650e_page.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "pages/xrc_lookup.h"
#include "transfers/transfer_checks.h"
#include "transfers/transfers.h"

// Ties the page's fields and button to one transfer: a press takes the current settings, checks
// them, and either reports the problems or hands the same settings to the transfer runner. Map
// differences go straight to the shared tinting.
A650ePage::A650ePage(wxWindow* page, TuningModel& model, LinkAccess link)
    : Page(page),
      m_model(model),
      m_link(std::move(link)),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON14")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE13")) {
    bindSettings(FieldPage::A650e);
    m_transfer->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onTransfer(); });
}

void A650ePage::markDifferences(const std::vector<MapDiffItem>& differences,
                                const DifferenceTips& tips) {
    tintDifferences(differences, tips);
}

void A650ePage::onTransfer() {
    const ControlSettings settings = m_link.settings();
    // A field that cannot be sent stops the whole transfer before its first byte.
    const FieldProblems problems = validateA650e(settings);
    if (!problems.empty()) {
        // The outcome callback is optional; the problems are shown with or without it.
        if (m_link.showOutcome) m_link.showOutcome("Transfer A650E: not sent");
        showProblems(m_link.notifier(), problems);
        return;
    }
    // The settings are captured by value, so what is sent is what was checked.
    runTransfer(m_link, "Transfer A650E", ConnectFirst::Yes,
                [settings](LinkContext& c) { return transferA650e(c, settings); });
}
