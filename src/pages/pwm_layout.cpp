// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/pwm_layout.h"

#include <wx/stattext.h>

#include "pages/xrc_lookup.h"

// Walks the placement list for the channel, looking each control up by name under `root`.
// Visibility is set for every listed control, position only where the entry says it moves.
void applyPwmChannelLayout(wxWindow* root, int channel, PwmLayout layout) {
    for (const PwmControlPlacement& p : pwmPageLayout(channel, layout)) {
        wxWindow* control = findControl<wxWindow>(root, p.name.c_str());
        if (p.moves) control->Move(p.x, p.y);
        control->Show(p.shown);
    }
}

void applyPwmPageState(wxWindow* root, int channel, const PwmPageState& page) {
    auto* caption = findControl<wxStaticText>(root, pwmChannelControls(channel).caption.c_str());
    const wxString text = wxString::FromUTF8(page.caption);
    // Setting the label only when the text differs spares the caption needless work when the same
    // state is applied again.
    if (caption->GetLabel() != text) caption->SetLabel(text);
    applyPwmChannelLayout(root, channel, page.layout);
}
