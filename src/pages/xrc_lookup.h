// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checked lookup of the controls built from the page layouts. A missing or mistyped name is a
// programming error: it stops with a message naming the control instead of failing later.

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
