// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the windows that paint themselves share: their attributes kept, and the exact part of
// them a paint must draw.

#include <wx/region.h>
#include <wx/stattext.h>
#include <wx/window.h>

#ifdef __WXGTK3__
#include <cairo.h>

#include <cmath>
#endif

/** The colour `window` shows: its own, or that of the nearest parent given one (a notebook
 *  page shows the notebook's), or the default. */
inline wxColour shownBackground(const wxWindow* window) {
    for (const wxWindow* w = window; w; w = w->GetParent()) {
        if (w->UseBgCol()) return w->GetBackgroundColour();
    }
    return window->GetBackgroundColour();
}

/** Gives `window` its font, the text colour of labels and the background it shows as its own.
 *  A paint DC asks its window for them on every paint, and a window that has none of its own
 *  asks the GTK theme each time, which cost more than drawing a moving live dot. The window's
 *  labels take their colour from it, so it is the one they had. */
inline void keepPaintAttributes(wxWindow* window) {
    window->SetOwnFont(window->GetFont());
    window->SetOwnForegroundColour(wxStaticText::GetClassDefaultAttributes().colFg);
    window->SetOwnBackgroundColour(shownBackground(window));
}

/** Within a paint handler, the part of `window` to repaint. wx gives the bounding box of it;
 *  on GTK the paint's clip holds the rectangles themselves, so a read-out and a live dot that
 *  changed far apart do not make the whole box between them count. */
inline wxRegion exactUpdateRegion(const wxWindow* window) {
#ifdef __WXGTK3__
    if (cairo_t* cr = window->GTKPaintContext()) {
        cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
        const bool exact = list->status == CAIRO_STATUS_SUCCESS;
        wxRegion region;
        for (int i = 0; exact && i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            const int left = static_cast<int>(std::floor(r.x));
            const int top = static_cast<int>(std::floor(r.y));
            region.Union(wxRect(left, top, static_cast<int>(std::ceil(r.x + r.width)) - left,
                                static_cast<int>(std::ceil(r.y + r.height)) - top));
        }
        cairo_rectangle_list_destroy(list);
        if (exact) return region;
    }
#endif
    return window->GetUpdateRegion();
}
