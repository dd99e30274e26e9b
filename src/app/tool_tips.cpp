// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tool_tips.h"

#include <wx/tooltip.h>
#include <wx/window.h>

// Records the tip texts of a window tree, then sets or unsets them from that record; collect must
// run while the tips are still in place.
void ToolTips::collect(wxWindow* window) {
    if (wxToolTip* tip = window->GetToolTip()) m_tips[window] = tip->GetTip();
    for (wxWindow* child : window->GetChildren()) collect(child);
}

void ToolTips::enable(bool enable) {
    for (const auto& [window, text] : m_tips) {
        if (enable) {
            window->SetToolTip(text);
        } else {
            window->UnsetToolTip();
        }
    }
    wxToolTip::Enable(enable);
    m_shown = enable;
}
