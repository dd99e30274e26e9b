// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where core colours and points become wx types and back.

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "live/rgb.h"
#include "model/point.h"

inline wxColour toWxColour(const Rgb& c) {
    return wxColour(c.red, c.green, c.blue);
}
inline wxPoint toWxPoint(const Point& p) {
    return wxPoint(p.x, p.y);
}
inline Point fromWxPoint(const wxPoint& p) {
    return Point{p.x, p.y};
}
