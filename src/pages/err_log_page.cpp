// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/err_log_page.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include "link/load_from_chip.h"
#include "pages/xrc_lookup.h"
#include "transfers/transfers.h"

namespace {

const char kNoCodesLoaded[] = "Use load map to retrieve error codes.";

}  // namespace

// Keeps one text field filled from two sources: the error log of a loaded map, or a fixed hint
// once the clear button has been pressed.
ErrLogPage::ErrLogPage(wxWindow* page, TuningModel& model, LinkAccess link)
    : Page(page),
      m_model(model),
      m_link(std::move(link)),
      m_codes(findControl<wxTextCtrl>(page, "ID_TEXTCTRL85")),
      m_clearCodes(findControl<wxButton>(page, "ID_BUTTON36")) {
    m_clearCodes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onClearCodes(); });
}

void ErrLogPage::showErrorLog(const std::string& text) {
    // ChangeValue, unlike SetValue, sends no text event, so filling the field does not look like
    // typing.
    m_codes->ChangeValue(wxString::FromUTF8(text));
}

void ErrLogPage::showControllerReport(const LoadedMap& loaded) {
    showErrorLog(loaded.errorLog);
}

void ErrLogPage::onClearCodes() {
    // The command needs nothing from the page, so the lambda captures nothing.
    runTransfer(m_link, "Clear Codes", ConnectFirst::No,
                [](LinkContext& c) { return clearErrorCodes(c); });
    // The codes shown came from the last load; only a new load tells what the controller holds.
    m_codes->ChangeValue(kNoCodesLoaded);
}
