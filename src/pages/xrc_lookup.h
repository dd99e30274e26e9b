// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checked lookup of the controls built from the page layouts. A missing or mistyped name is a
// programming error: it stops with a message naming the control instead of failing later.

#include <wx/bookctrl.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

/** The descendant of `root` whose window name is `name`, as a T. Aborts when absent. */
template <class T>
T* findControl(wxWindow* root, const char* name) {
    T* control = dynamic_cast<T*>(wxWindow::FindWindowByName(name, root));
    if (!control) {
        std::fprintf(stderr, "page layout error: control %s (%s) not found\n", name,
                     typeid(T).name());
        std::abort();
    }
    return control;
}

/** The notebook that holds the page `page` (a page may sit in a scrolled window of its own):
 *  the root for looking up the controls of the other pages. */
inline wxBookCtrlBase* notebookOf(wxWindow* page) {
    for (wxWindow* w = page->GetParent(); w; w = w->GetParent()) {
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w)) return book;
    }
    return nullptr;
}

/** The notebook page that shows `page`: the page itself, or the scrolled window around it. */
inline wxWindow* notebookPageOf(wxWindow* page) {
    wxWindow* w = page;
    while (w->GetParent() && !dynamic_cast<wxBookCtrlBase*>(w->GetParent())) w = w->GetParent();
    return w;
}
