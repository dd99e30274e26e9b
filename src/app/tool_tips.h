// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Enable user tips": GTK 3 has no working global switch, so every tool tip of the layouts is
// collected once and given to, or taken from, every control.

#include "pages/page.h"

class wxWindow;

class ToolTips {
public:
    /** Collects the tool tips of `window` and everything in it. */
    void collect(wxWindow* window);
    /** Gives every control its tip back, or takes them all away. */
    void enable(bool enable);
    /** Whether tips are switched on. */
    bool shown() const { return m_shown; }
    /** Every tool tip the layouts give, whether tips are switched on or not. */
    const LayoutToolTips& layout() const { return m_tips; }
    /** How a compared difference is marked now. */
    DifferenceTips differenceTips() const { return {m_tips, m_shown}; }

private:
    LayoutToolTips m_tips;
    bool m_shown = false;
};
