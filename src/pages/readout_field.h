// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A live read-out the window draws itself, in place of a text field of a page layout.

#include <wx/bitmap.h>
#include <wx/window.h>

class wxTextCtrl;

/** Looks like the layout's text field it replaces (place, size, font, frame, colours, tool tip)
 *  but only shows a text. Live data change read-outs up to ten times a second; a new text here
 *  repaints the field's own few pixels, where a toolkit text field edits, re-lays out and
 *  re-styles itself, and a new colour reloads its style sheet. */
class ReadoutField : public wxWindow {
public:
    /** Takes the place of `field`, which is destroyed; the read-out keeps its name and id. */
    explicit ReadoutField(wxTextCtrl* field);

    const wxString& text() const { return m_text; }
    /** Shows `text`; an unchanged text repaints nothing. Control characters (the line end of
     *  the oil temperature) are not drawn. */
    void setText(const wxString& text);

    /** The colour inside the frame: the field's own at first, then what setFill gave. */
    const wxColour& fill() const { return m_fill; }
    void setFill(const wxColour& colour);

    /** Shows nothing, in the layout's colour. */
    void clear();

    /** The size that shows `text` whole: its extent in the field's font, the frame and the
     *  room inside it. */
    wxSize sizeFor(const wxString& text) const;

    bool AcceptsFocus() const override { return false; }

private:
    void onPaint(wxPaintEvent&);
    /** The frame and ground for the current fill, drawn by the toolkit once per size and fill. */
    const wxBitmap& frame();

    wxString m_text;
    wxString m_shown;   ///< m_text without control characters
    int m_textTop = 0;  ///< of a line of text in the field's font, centred
    wxColour m_fill;
    wxColour m_ownFill;  ///< the layout's, which the toolkit's frame has already
    wxColour m_ground;   ///< what lies around the frame's rounded corners
    wxBitmap m_frame;
    wxColour m_frameFill;

    wxDECLARE_CLASS(ReadoutField);
};
