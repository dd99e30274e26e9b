// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Review outputs of the window: page screenshots and a dump of every window.

#include <wx/string.h>

#include <string>

class gearBoxControllerFrame;
class wxWindow;

/** Selects each page (and each PWM channel page) in turn and saves DIR/NN-name.png, creating
 *  DIR if needed, plus one shot of channel 6 in the line-pressure layout. Empty when all went well, otherwise what could not be written and why; it
 *  stops at the first failure and shows nothing on screen. */
std::string renderPages(gearBoxControllerFrame* frame, const wxString& dir);

/** One JSON object per window: name, class, label/value, position and size in its parent,
 *  shown, enabled, parent name, font and tool tip; the channel pages once more in the
 *  line-pressure layout, with the parent "PAGE line-pressure". Returns like renderPages. */
std::string dumpWidgets(gearBoxControllerFrame* frame, const wxString& file);

/** Lets pending events, layout and paints run (used before capturing a page). */
void settleWindow(wxWindow* window);
