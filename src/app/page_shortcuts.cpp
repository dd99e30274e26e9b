// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_shortcuts.h"

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/textentry.h>

#include "app/link_runner.h"
#include "app/page_table.h"

namespace {

// Keys of the page shortcuts.
const struct {
    char key;
    PageIndex page;
} kPageShortcuts[] = {
    {'S', kPageSportMap},   {'M', kPageMainSetup},       {'P', kPagePwm},        {'A', kPageA650e},
    {'I', kPageInputSetup}, {'O', kPageOilCompensation}, {'E', kPageEconomyMap},
};

}  // namespace

PageShortcuts::PageShortcuts(wxFrame* frame, wxNotebook* notebook, const LinkRunner& runner)
    : m_frame(frame), m_notebook(notebook), m_runner(runner) {
    // A shortcut is used up; any other key goes on to the control that has the focus.
    m_frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (!keyDown(event.GetKeyCode(), event.GetModifiers())) event.Skip();
    });
}

bool PageShortcuts::enabled() const {
    // Keys typed into a field, into another program or while an operation holds the input
    // off are not page shortcuts.
    if (m_runner.inputBlocked() || !m_frame->IsActive()) return false;
    return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) == nullptr;
}

bool PageShortcuts::keyDown(int keyCode, int modifiers) {
    if ((modifiers & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_META)) != 0 || !enabled()) return false;
    for (const auto& shortcut : kPageShortcuts) {
        if (keyCode != shortcut.key && keyCode != shortcut.key - 'A' + 'a') continue;
        // The focus rests on the tabs: a page coming to the front hands the focus to its first
        // field when the focus was inside the page before, and the next shortcut letter would
        // then be typed into that field. Selecting raises the page-change event, as a click on
        // the tab does.
        m_notebook->SetFocus();
        if (m_notebook->GetSelection() != shortcut.page) m_notebook->SetSelection(shortcut.page);
        m_notebook->SetFocus();
        return true;
    }
    return false;
}
