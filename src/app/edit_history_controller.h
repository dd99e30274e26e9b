// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undo and redo of every edit in the window, and the title's modified mark. Steps are recorded
// three ways, each measured as the calibration before and after: graph edits through
// EditListener, control events of the editing pages through an event filter, and the loads
// and opens that replace the calibration.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/edit_history.h"
#include "pages/page.h"

class wxEvent;
class wxEventFilter;
class wxFrame;
class wxMenuBar;
class wxMenuItem;
class CalibrationSession;
class LinkRunner;

/** The status bar's field that says whether the controller holds the window's calibration. */
inline constexpr int kControllerStateField = 2;

class EditHistoryController : public EditListener {
public:
    EditHistoryController(wxFrame* frame, CalibrationSession& session, const PageList& pages,
                          const LinkRunner& runner);
    ~EditHistoryController() override;

    /** Appends the Edit menu (Undo, Redo) and binds it and its keys. */
    void appendMenu(wxMenuBar* bar);
    /** Starts recording: the graphs report their edits, the control events are watched. */
    void watchPages();
    /** Runs after every refreshEditState (the compared file's marks follow). */
    void setAfterRefresh(std::function<void()> afterRefresh) {
        m_afterRefresh = std::move(afterRefresh);
    }

    /** A graph edit begins: the calibration before it is kept for its undo step. */
    void editStarted() override;
    /** The graph edit is over: recorded as one undo step when it changed the calibration. */
    void editFinished(const std::string& step) override;
    /** Records a step from `before` to the calibration on screen now. */
    void recordStep(const std::string& name, const CalibrationState& before);
    const EditHistory& editHistory() const { return m_history; }
    /** Edit / Undo and Edit / Redo. A text field with its own undo takes Undo first. */
    void onUndo();
    void onRedo();
    /** Writes the title (file name, modified mark) and the Undo / Redo items afresh. */
    void refreshEditState();
    /** After a connect, a disconnect or a timer tick: refreshes when the link came up or went
     *  down since the last look, so the controller's state never outlives the connection. */
    void followLink();

private:
    /** A page control changed (any control event inside the notebook, seen before its
     *  handlers run): records its step once the handlers are done; typed text refreshes the
     *  title and becomes a step when focus leaves the field or Enter is pressed. */
    void noticeControlEvent(wxEvent& event);
    /** Records what was typed into the field being typed in as one step named after its
     *  setting ("Gear ratio 2nd"); nothing when no typing is pending. */
    void commitTyping();
    /** Puts an undone or redone state on screen. */
    void showRestored(const EditRestore& restored, const std::string& verb);
    /** The index of the page that holds `window`, or -1. */
    int pageOf(wxWindow* window) const;

    wxFrame* m_frame;
    CalibrationSession& m_session;
    const PageList& m_pages;
    const LinkRunner& m_runner;
    std::function<void()> m_afterRefresh;
    EditHistory m_history;
    /** The calibration when the running graph edit began. */
    std::optional<CalibrationState> m_editBefore;
    /** The calibration as of the last step, undo, open, load or typed text: what a control
     *  change is measured against. */
    CalibrationState m_lastSeen;
    bool m_titleRefreshPending = false;
    bool m_linkWasUp = false;
    /** The text field being typed in and the calibration before its first keystroke. */
    struct Typing {
        wxWindow* field;
        CalibrationState before;
    };
    std::optional<Typing> m_typing;
    std::unique_ptr<wxEventFilter> m_controlWatcher;
    wxMenuItem* m_undoItem = nullptr;
    wxMenuItem* m_redoItem = nullptr;
};
