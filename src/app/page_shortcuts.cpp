// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_shortcuts.h"

#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/textentry.h>
#include <wx/utils.h>

#include "app/link_runner.h"
#include "app/page_table.h"

namespace {

// Keys of the page shortcuts, in the order they are tested; of several keys held, the last
// one's page is shown.
const struct {
    char key;
    PageIndex page;
} kPageShortcuts[] = {
    {'S', kPageSportMap},   {'M', kPageMainSetup},       {'P', kPagePwm},        {'A', kPageA650e},
    {'I', kPageInputSetup}, {'O', kPageOilCompensation}, {'E', kPageEconomyMap},
};

}  // namespace

PageShortcuts::PageShortcuts(wxFrame* frame, wxNotebook* notebook, const LinkRunner& runner)
    : m_frame(frame), m_notebook(notebook), m_runner(runner) {}

bool PageShortcuts::enabled() const {
    // Keys typed into a field, into another program or while an operation holds the input
    // off are not page shortcuts.
    if (m_runner.inputBlocked() || !m_frame->IsActive()) return false;
    return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) == nullptr;
}

void PageShortcuts::tick() {
    if (!enabled()) return;
    int page = -1;
    for (const auto& shortcut : kPageShortcuts) {
        if (wxGetKeyState(static_cast<wxKeyCode>(shortcut.key))) page = shortcut.page;
    }
    // Selecting raises the page-change event, as a click on the tab does.
    if (page >= 0 && m_notebook->GetSelection() != page) m_notebook->SetSelection(page);
}
