// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mouse input for the graph panels, delivered through the panels' own handlers as the toolkit
// would deliver a user's press, motions and release.

#include <wx/event.h>
#include <wx/window.h>

#include <vector>

#include "model/point.h"

/** Sends one mouse event at panel position `at`. */
inline void sendMouse(wxWindow* panel, wxEventType type, Point at, bool leftHeld) {
    wxMouseEvent event(type);
    event.SetEventObject(panel);
    event.SetId(panel->GetId());
    event.SetPosition(wxPoint(at.x, at.y));
    event.SetLeftDown(leftHeld);
    panel->HandleWindowEvent(event);
}

/** Press at `from`, motions through `path` with the left button held, release at the end. */
inline void dragOnPanel(wxWindow* panel, Point from, const std::vector<Point>& path) {
    sendMouse(panel, wxEVT_LEFT_DOWN, from, true);
    Point last = from;
    for (const Point& at : path) {
        sendMouse(panel, wxEVT_MOTION, at, true);
        last = at;
    }
    sendMouse(panel, wxEVT_LEFT_UP, last, false);
}
