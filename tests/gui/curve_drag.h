// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the curve-graph tests: printing points, finding a graph and showing its page so
// that it can take the mouse. The mouse events themselves come from graph_mouse.h.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>

#include <ostream>

#include "graph_mouse.h"
#include "gui_test_support.h"
#include "model/point.h"

inline std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

/** Shows the notebook page that holds `window` (the panel must be on screen to take the
 *  mouse), walking up through nested notebooks. */
inline void showPageOf(wxWindow* window) {
    for (wxWindow* w = window; w && w->GetParent(); w = w->GetParent()) {
        if (auto* book = dynamic_cast<wxNotebook*>(w->GetParent())) {
            const int index = book->FindPage(w);
            if (index != wxNOT_FOUND && book->GetSelection() != index) book->SetSelection(index);
        }
    }
    settle();
}

/** The named window of the current frame; fails the test when absent. */
inline wxWindow* graphWindow(const char* name) {
    wxWindow* w = findNamed(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

/** Ticks or clears the named check box and raises its click event, as a user's click does. */
inline void tickBox(const char* name, bool ticked) {
    auto* box = dynamic_cast<wxCheckBox*>(graphWindow(name));
    ASSERT_NE(box, nullptr) << name;
    box->SetValue(ticked);
    sendCommand(box, wxEVT_CHECKBOX, ticked ? 1 : 0);
}
