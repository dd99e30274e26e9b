// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keyboard page shortcuts: a held S, M, P, A, I, O or E key brings its page to the front. They
// act only while the window is active, no operation holds the input off and the keyboard focus
// is not in a text field.

class wxFrame;
class wxNotebook;
class LinkRunner;

class PageShortcuts {
public:
    PageShortcuts(wxFrame* frame, wxNotebook* notebook, const LinkRunner& runner);

    /** Whether a held key counts as a page shortcut now. */
    bool enabled() const;
    /** One shortcutTimer tick: the page of the key held, if any, comes to the front. */
    void tick();

private:
    wxFrame* m_frame;
    wxNotebook* m_notebook;
    const LinkRunner& m_runner;
};
