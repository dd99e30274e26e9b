// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session's outcomes and warnings: the status bar's outcome field shows the newest one,
// shortened, with the whole text in its tool tip, and View / "Messages" lists every one of them
// with its time. Nothing here opens a box: messages that need no answer never interrupt.

#include <wx/frame.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>
#include <vector>

class wxTextCtrl;
class wxWindow;

class MessageLog {
public:
    /** One outcome or warning as the list keeps it. */
    struct Entry {
        std::chrono::system_clock::time_point time;
        std::string text;
    };

    /** `frame`'s status bar field `field` shows the newest entry. */
    MessageLog(wxFrame* frame, int field);
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    /** The outcome of what the user did ("Send Map To Chip: sent and verified"): shown in the
     *  status bar until the next one and kept in the list. */
    void outcome(const std::string& text);
    /** A warning or an error that needs no answer: kept in the list and shown in the status
     *  bar after the last outcome (which stays first), its caption first unless the text
     *  already starts with it. */
    void warning(const std::string& text, const std::string& caption);
    /** Adds `more` to the last outcome ("... - backup NAME"), in the field and the list. */
    void addToOutcome(const std::string& more);
    const std::vector<Entry>& entries() const { return m_entries; }

    /** "Comparing with NAME: ..." in the status bar's fourth field; empty to take it away. */
    void setComparison(const std::string& text);
    /** The status bar's Cancel control, shown in the fourth field while an operation runs. */
    void setCancelControl(wxWindow* cancel) { m_cancel = cancel; }
    /** Lays out the fields for what is in use now; the frame runs it on every size change
     *  and the link runner when it shows or hides Cancel. */
    void layoutFields();

    /** View / "Messages": the window listing every entry with its time. */
    void showWindow();
    /** The list's window while it is open, else nullptr. */
    wxWindow* window() const;

private:
    void add(const std::string& text);
    /** The last outcome and the warnings after it, in the field and its tool tip. */
    void showCurrent();
    void show(const std::string& text, const std::string& full = "");
    void fillWindow();

    wxFrame* m_frame;
    int m_field;
    std::string m_comparison;
    wxWindow* m_cancel = nullptr;
    /** The last outcome and the warnings that came after it. */
    std::string m_outcome;
    std::size_t m_outcomeEntry = 0;
    std::vector<std::string> m_warnings;
    std::vector<Entry> m_entries;
    // A child of the frame: it goes with the frame.
    wxWeakRef<wxFrame> m_window;
    wxTextCtrl* m_text = nullptr;
};

/** The status bar's fields: the connection, the last outcome and whether the controller holds
 *  the calibration; a fourth field is there only while a map file is compared or an operation
 *  runs, for the comparison and the Cancel control. */
enum StatusField { kConnectionField, kOutcomeField, kControllerField, kExtraField };

/** A status bar field shows one line: the lines of `text` joined with " - ". */
std::string statusLine(std::string text);
