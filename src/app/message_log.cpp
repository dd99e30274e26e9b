// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/message_log.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <ctime>

// Keeps the session's messages in one growing list and derives two views from it: a status bar
// field with a tool tip, and a text window built on first request. New messages pass through
// add(), which stores them with the current time and appends them to the window if it exists.
// showCurrent() then composes the short and full texts from the last outcome and the warnings
// since, and show() puts them in the bar. layoutFields() separately divides the bar's width,
// making room for a comparison text and the Cancel control.
std::string statusLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Trailing newlines are already gone, so "a\nb\n" becomes "a - b" with no dangling separator.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, " - ");
    }
    return text;
}

namespace {

// "14:03:27  text", further lines of the text indented under it.
std::string listLine(const MessageLog::Entry& entry) {
    const std::time_t time = std::chrono::system_clock::to_time_t(entry.time);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::string text = entry.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::string line = std::string(stamp) + "  ";
    for (char c : text) {
        line += c;
        // Ten spaces match the eight characters of the time plus the two after it, so further
        // lines align with the first.
        if (c == '\n') line += "          ";
    }
    return line + "\n";
}

}  // namespace

MessageLog::MessageLog(wxFrame* frame, int field) : m_frame(frame), m_field(field) {}

MessageLog::~MessageLog() = default;

void MessageLog::outcome(const std::string& text) {
    if (text.empty()) return;
    add(text);
    m_outcome = text;
    // An index stays valid when the vector reallocates, and entries are only ever appended.
    m_outcomeEntry = m_entries.size() - 1;
    m_warnings.clear();
    showCurrent();
}

void MessageLog::warning(const std::string& text, const std::string& caption) {
    std::string entry = text;
    const bool plainCaption = caption.empty() || caption == "Message";
    // rfind from position 0 matches only at the start, so a caption found later in the text is
    // still put in front.
    if (!plainCaption && text.rfind(caption, 0) != 0) entry = caption + ": " + text;
    // Listed before the check below, so a warning the outcome already tells still gets its own
    // entry.
    add(entry);
    // An outcome that already tells the message (a failure names its first message) stays
    // as it is.
    if (m_outcome.find(statusLine(text)) != std::string::npos) return;
    // The outcome stays first; the warnings that came after it follow.
    m_warnings.push_back(entry);
    showCurrent();
}

void MessageLog::addToOutcome(const std::string& more) {
    if (m_outcome.empty()) return outcome(more);
    m_outcome += more;
    m_entries[m_outcomeEntry].text += more;
    // Warnings may have been listed after the outcome, so its changed line need not be the last
    // and the whole text is rebuilt.
    if (m_window && m_text) fillWindow();
    showCurrent();
}

// With outcome "Sent" and warnings "A" and "B", the field reads "Sent - 2 warnings, the last: B"
// and the tool tip has the three on separate lines.
void MessageLog::showCurrent() {
    std::string shown = m_outcome;
    std::string full = m_outcome;
    if (!m_warnings.empty()) {
        if (!shown.empty()) shown += " - ";
        if (m_warnings.size() > 1) {
            shown += std::to_string(m_warnings.size()) + " warnings, the last: ";
        }
        shown += m_warnings.back();
    }
    for (const std::string& warning : m_warnings) full += (full.empty() ? "" : "\n") + warning;
    show(shown, full);
}

void MessageLog::add(const std::string& text) {
    m_entries.push_back({std::chrono::system_clock::now(), text});
    if (m_window && m_text) m_text->AppendText(wxString::FromUTF8(listLine(m_entries.back())));
}

void MessageLog::show(const std::string& text, const std::string& full) {
    wxStatusBar* bar = m_frame->GetStatusBar();
    if (!bar) return;
    bar->SetStatusText(wxString::FromUTF8(statusLine(text)), m_field);
    // The field may cut the text; its tool tip has all of it.
    bar->SetToolTip(wxString::FromUTF8(full.empty() ? text : full));
}

void MessageLog::showWindow() {
    if (!m_window) {
        m_window = new wxFrame(m_frame, wxID_ANY, "Messages", wxDefaultPosition, wxSize(640, 360),
                               wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "ID_MESSAGES");
        m_text = new wxTextCtrl(m_window, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP, wxDefaultValidator,
                                "ID_TEXTCTRL_MESSAGES");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_text, 1, wxEXPAND);
        m_window->SetSizer(sizer);
        // Closing hides the list; it keeps filling and opens again as it was.
        m_window->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (event.CanVeto()) {
                event.Veto();
                m_window->Hide();
            } else {
                // A close that cannot be vetoed goes on to destroy the window, so the text pointer
                // is dropped to keep add() from writing to a dead control.
                event.Skip();
                m_text = nullptr;
            }
        });
        // Brings in the entries recorded before the window existed.
        fillWindow();
    }
    m_window->Show();
    m_window->Raise();
}

void MessageLog::setComparison(const std::string& text) {
    if (text == m_comparison) return;
    m_comparison = text;
    layoutFields();
}

void MessageLog::layoutFields() {
    wxStatusBar* bar = m_frame->GetStatusBar();
    if (!bar) return;
    const int em = bar->GetTextExtent("M").x;
    // The controller's field takes its longest text with room for GTK's padding and the grip.
    const int controllerWidth = bar->GetTextExtent("Controller: not known").x + 4 * em;
    const bool cancelling = m_cancel && m_cancel->IsShown();
    const bool extra = cancelling || !m_comparison.empty();
    const int cancelWidth = cancelling ? m_cancel->GetBestSize().x + em : 0;
    // With three fields the last width below is ignored. Negative widths share the remaining space
    // in proportion, positive ones are pixels.
    const int count = extra ? 4 : 3;
    // The comparison shares the fourth field with Cancel, whose width is kept at its right.
    const int widths[] = {-2, -4, controllerWidth, m_comparison.empty() ? cancelWidth : -3};
    if (bar->GetFieldsCount() != count) {
        bar->SetFieldsCount(count, widths);
    } else {
        bar->SetStatusWidths(count, widths);
    }
    if (extra) {
        const wxString text = wxString::FromUTF8(m_comparison);
        if (bar->GetStatusText(kExtraField) != text) bar->SetStatusText(text, kExtraField);
    }
    wxRect field;
    if (cancelling && bar->GetFieldRect(kExtraField, field)) {
        // With a best width of 80 and an em of 10, cancelWidth is 90: the control starts 80 left
        // of the field's right edge and is 80 wide, leaving 10 free before it.
        m_cancel->SetSize(field.GetRight() - cancelWidth + em, field.y, cancelWidth - em,
                          field.height);
    }
}

wxWindow* MessageLog::window() const {
    return m_window && m_window->IsShown() ? m_window.get() : nullptr;
}

void MessageLog::fillWindow() {
    std::string all;
    for (const Entry& entry : m_entries) all += listLine(entry);
    // ChangeValue, unlike SetValue, raises no text event.
    m_text->ChangeValue(wxString::FromUTF8(all));
    m_text->SetInsertionPointEnd();
}
