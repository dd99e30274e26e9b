// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/readout_field.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/renderer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "graphs/paint_window.h"

wxIMPLEMENT_CLASS(ReadoutField, wxWindow);

namespace {

// The text field's frame and the room between it and the text, as the window's style gives
// text fields.
constexpr int kBorder = 1;
constexpr int kPaddingX = 3;
// Corners of the fill inside the rounded frame.
constexpr double kFillRadius = 3.0;

}  // namespace

ReadoutField::ReadoutField(wxTextCtrl* field)
    : m_fill(field->GetBackgroundColour()),
      m_ownFill(m_fill),
      m_ground(shownBackground(field->GetParent())) {
    Create(field->GetParent(), field->GetId(), field->GetPosition(), field->GetSize(),
           wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, field->GetName());
    // Painted whole, over nothing erased.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetOwnFont(field->GetFont());
    SetOwnForegroundColour(field->GetForegroundColour());
    SetOwnBackgroundColour(m_fill);
    if (field->GetToolTip()) SetToolTip(field->GetToolTipText());
    // Drawn in the field's place in the layout's order.
    MoveAfterInTabOrder(field);
    field->Destroy();
    m_textTop = (GetClientSize().y - GetCharHeight()) / 2;
    Bind(wxEVT_PAINT, &ReadoutField::onPaint, this);
}

void ReadoutField::setText(const wxString& text) {
    if (text == m_text) return;
    m_text = text;
    m_shown.clear();
    for (const wxUniChar c : m_text) {
        if (c >= 0x20 && c != 0x7f) m_shown += c;
    }
    Refresh(false);
}

void ReadoutField::clear() {
    setText(wxString());
    setFill(m_ownFill);
}

void ReadoutField::setFill(const wxColour& colour) {
    if (colour == m_fill) return;
    m_fill = colour;
    Refresh(false);
}

wxSize ReadoutField::sizeFor(const wxString& text) const {
    return GetTextExtent(text) + wxSize(2 * (kBorder + kPaddingX), 2 * kBorder);
}

const wxBitmap& ReadoutField::frame() {
    const wxSize size = GetClientSize();
    if (m_frame.IsOk() && m_frame.GetSize() == size && m_frameFill == m_fill) return m_frame;
    m_frame.Create(std::max(size.x, 1), std::max(size.y, 1), 24);
    m_frameFill = m_fill;
    wxMemoryDC dc(m_frame);
    dc.SetBackground(wxBrush(m_ground));
    dc.Clear();
    wxRect box(size);
    wxRendererNative::Get().DrawTextCtrl(this, dc, box);
    // The toolkit grounds the field in its own colour; another fill goes inside the frame.
    if (m_fill != m_ownFill) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_fill));
        dc.DrawRoundedRectangle(box.Deflate(kBorder, kBorder), kFillRadius);
    }
    dc.SelectObject(wxNullBitmap);
    return m_frame;
}

void ReadoutField::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(frame(), 0, 0);
    if (m_shown.empty()) return;
    wxDCClipper clip(dc, wxRect(GetClientSize()).Deflate(kBorder + kPaddingX, kBorder));
    // Straight to the graphics context: the DC would measure the text first for a bounding
    // box nobody asks for.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
        gc->SetFont(GetFont(), GetForegroundColour());
        gc->DrawText(m_shown, kBorder + kPaddingX, m_textTop);
    } else {
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawText(m_shown, kBorder + kPaddingX, m_textTop);
    }
}
