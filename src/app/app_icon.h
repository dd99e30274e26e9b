// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wx/iconbndl.h>

/** The window icon, a gear-shift gate with its knob, drawn at 16, 24, 32, 48 and 256 px. */
wxIconBundle appIconBundle();
