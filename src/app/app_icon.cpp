// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_icon.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <memory>

namespace {

// Draws the window icon in code, once for each size in the bundle, so no size is scaled from
// another. Coordinates are fractions of the size, and the image starts fully transparent so that
// the corners outside the rounded plate stay clear.
wxBitmap drawIcon(int size) {
    wxImage image(size, size);
    image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    std::fill(alpha, alpha + size * size, 0);
    wxBitmap bitmap(image);

    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    const double s = size;
    // Rounded plate.
    gc->SetBrush(wxBrush(wxColour(32, 60, 110)));
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->DrawRoundedRectangle(0, 0, s, s, s * 0.18);
    // H-pattern shift gate: three verticals joined by a crossbar.
    gc->SetPen(wxPen(wxColour(230, 235, 245), std::max(1, size / 10)));
    const double top = s * 0.22, bottom = s * 0.78, mid = s * 0.5;
    for (double x : {s * 0.25, s * 0.5, s * 0.75}) gc->StrokeLine(x, top, x, bottom);
    gc->StrokeLine(s * 0.25, mid, s * 0.75, mid);
    // The knob sits in a gear position.
    gc->SetBrush(wxBrush(wxColour(240, 120, 40)));
    gc->SetPen(*wxTRANSPARENT_PEN);
    const double r = s * 0.12;
    gc->DrawEllipse(s * 0.75 - r, top - r, 2 * r, 2 * r);
    // The graphics context draws through the DC, so it is destroyed first, which completes its
    // drawing; the DC then lets go of the bitmap before it is returned.
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

wxIconBundle appIconBundle() {
    wxIconBundle bundle;
    for (int size : {16, 24, 32, 48, 256}) {
        wxIcon icon;
        icon.CopyFromBitmap(drawIcon(size));
        bundle.AddIcon(icon);
    }
    return bundle;
}
