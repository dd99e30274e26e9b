// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keyboard page shortcuts: pressing (or holding) S, M, P, A, I, O or E brings its page to the
// front. They act only while the window is active, no operation holds the input off and the
// keyboard focus is not in a text field. Key events drive them: nothing polls the keyboard.

class wxFrame;
class wxNotebook;
class LinkRunner;

class PageShortcuts {
public:
    PageShortcuts(wxFrame* frame, wxNotebook* notebook, const LinkRunner& runner);

    /** Whether a key counts as a page shortcut now. */
    bool enabled() const;
    /** A key went down (or repeats while held): its page, if it has one, comes to the front.
     *  True when it was a shortcut. */
    bool keyDown(int keyCode, int modifiers);

private:
    wxFrame* m_frame;
    wxNotebook* m_notebook;
    const LinkRunner& m_runner;
};
