// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/edit_history_controller.h"

#include <wx/accel.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "app/calibration_session.h"
#include "app/link_runner.h"
#include "app/page_table.h"
#include "model/field_table.h"
#include "version.h"

namespace {

// Sees the control events of the pages before their handlers run; the controller then looks
// at what the handlers changed.
class ControlEventWatcher : public wxEventFilter {
public:
    // The toolkit shows a filter the events of the whole application, not just those of the pages,
    // so the callback has to sort out the ones that matter.
    explicit ControlEventWatcher(std::function<void(wxEvent&)> notice) : m_notice(notice) {
        wxEvtHandler::AddFilter(this);
    }
    // The toolkit keeps a plain pointer to the filter, so it must be taken off the list before the
    // object is gone.
    ~ControlEventWatcher() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_CHECKBOX || type == wxEVT_CHOICE || type == wxEVT_RADIOBUTTON ||
            type == wxEVT_BUTTON || type == wxEVT_TEXT || type == wxEVT_TEXT_ENTER ||
            type == wxEVT_KILL_FOCUS) {
            m_notice(event);
        }
        // Lets the event go on to its normal handlers; the watcher only looks.
        return Event_Skip;
    }

private:
    std::function<void(wxEvent&)> m_notice;
};

std::string baseTitle() {
    return std::string("Quorvex Transmission Controller V") + kProgramVersion;
}

}  // namespace

EditHistoryController::EditHistoryController(wxFrame* frame, CalibrationSession& session,
                                             const PageList& pages, const LinkRunner& runner)
    : m_frame(frame), m_session(session), m_pages(pages), m_runner(runner) {}

EditHistoryController::~EditHistoryController() = default;

void EditHistoryController::appendMenu(wxMenuBar* bar) {
    auto* edit = new wxMenu;
    m_undoItem = edit->Append(wxID_UNDO, "Undo\tCtrl+Z");
    m_redoItem = edit->Append(wxID_REDO, "Redo\tCtrl+Y");
    bar->Append(edit, "&Edit");
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onUndo(); }, wxID_UNDO);
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onRedo(); }, wxID_REDO);
    // Redo has a second key; the menu item shows Ctrl+Y.
    wxAcceleratorEntry keys[] = {
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', wxID_REDO),
    };
    m_frame->SetAcceleratorTable(wxAcceleratorTable(1, keys));
}

// Page i takes the tab name of entry i in kNotebookPages, so both lists must keep the same order.
void EditHistoryController::watchPages() {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->setEditListener(this, kNotebookPages[i].tab);
    }
    m_controlWatcher = std::make_unique<ControlEventWatcher>(
        [this](wxEvent& event) { noticeControlEvent(event); });
}

// Climbs from the control through its parents, since a control may sit several panels deep in its
// page. Gives -1 for null and for a window outside the pages, such as one in a dialog.
int EditHistoryController::pageOf(wxWindow* window) const {
    for (wxWindow* w = window; w; w = w->GetParent()) {
        for (size_t i = 0; i < m_pages.size(); ++i) {
            if (m_pages[i]->window() == w) return static_cast<int>(i);
        }
    }
    return -1;
}

void EditHistoryController::noticeControlEvent(wxEvent& event) {
    auto* control = wxDynamicCast(event.GetEventObject(), wxWindow);
    // Between editStarted and editFinished the control events are passed over, because
    // editFinished records the whole change as one step.
    if (!control || !m_session.tracking() || m_runner.inputBlocked() || m_editBefore) return;
    const int page = pageOf(control);
    if (page < 0 || !m_pages[page]->editsCalibration()) return;

    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KILL_FOCUS || type == wxEVT_TEXT_ENTER) {
        // Focus leaving the field, or Enter, commits what was typed as one step.
        if (m_typing && m_typing->field == control) commitTyping();
        return;
    }
    if (type == wxEVT_TEXT) {
        // While typing the field keeps its own undo; the step is taken when the text is
        // committed, measured from the calibration before the first keystroke.
        if (m_typing && m_typing->field != control) commitTyping();
        // The state before typing is kept apart because the delayed refresh below moves m_lastSeen
        // on. If 50 is overtyped with 65 and a refresh runs in between, m_lastSeen already holds
        // typed text, while the step must still start from 50.
        if (!m_typing) m_typing = Typing{control, m_lastSeen};
        // The title follows once the typing pauses long enough for the event queue to run.
        if (!m_titleRefreshPending) {
            // Keeps a single refresh queued: five keystrokes handled before the queue runs lead to
            // one refresh, not five.
            m_titleRefreshPending = true;
            m_frame->CallAfter([this] {
                m_titleRefreshPending = false;
                refreshEditState();
            });
        }
        return;
    }
    std::string label = control->GetLabel().utf8_string();
    // A choice is named "change" whatever its label says, and so is a control without a label.
    if (label.empty() || event.GetEventType() == wxEVT_CHOICE) label = "change";
    // The delayed call below reads m_lastSeen when it runs, not now. If a handler has recorded its
    // change through editFinished by then, m_lastSeen has moved on and the same change is not
    // measured a second time.
    const std::string name = label + " on " + kNotebookPages[page].tab;
    // Runs after the control's own handlers.
    m_frame->CallAfter([this, name] { recordStep(name, m_lastSeen); });
}

void EditHistoryController::commitTyping() {
    if (!m_typing) return;
    const Typing typing = std::move(*m_typing);
    // Cleared before the step is recorded, so whatever the refresh sets off finds no typing in
    // progress.
    m_typing.reset();
    const FieldRow* row = fieldByControl(typing.field->GetName().utf8_string());
    const int page = pageOf(typing.field);
    const std::string name = row         ? row->label
                             : page >= 0 ? std::string("typing on ") + kNotebookPages[page].tab
                                         : std::string("typing");
    recordStep(name, typing.before);
}

// The state after the step is read here, so the change must already be in the model and the
// controls. The refresh then makes that state m_lastSeen, the starting point of the next step.
void EditHistoryController::recordStep(const std::string& name, const CalibrationState& before) {
    m_history.push(name, before, m_session.currentCalibration());
    refreshEditState();
}

void EditHistoryController::editStarted() {
    // Typing still open becomes a step of its own instead of merging into the edit that starts
    // now.
    commitTyping();
    // A second start before the finish keeps the first state, so the step covers everything since
    // then.
    if (!m_editBefore) m_editBefore = m_session.currentCalibration();
}

void EditHistoryController::editFinished(const std::string& step) {
    // A finish without a start records nothing.
    if (!m_editBefore) return;
    const CalibrationState before = std::move(*m_editBefore);
    m_editBefore.reset();
    recordStep(step, before);
}

void EditHistoryController::onUndo() {
    // A text field that can take back its own typing does so first.
    if (auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
        field && field->IsEditable() && field->CanUndo()) {
        field->Undo();
        return;
    }
    if (auto restored = m_history.undo(m_session.currentCalibration())) {
        showRestored(*restored, "Undo");
    }
}

void EditHistoryController::onRedo() {
    if (auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
        field && field->IsEditable() && field->CanRedo()) {
        field->Redo();
        return;
    }
    if (auto restored = m_history.redo(m_session.currentCalibration())) {
        showRestored(*restored, "Redo");
    }
}

void EditHistoryController::showRestored(const EditRestore& restored, const std::string& verb) {
    // Typing not yet committed is measured afresh from the restored state.
    m_typing.reset();
    // Has to come before the refresh, which takes the new snapshot; otherwise the next step would
    // be measured from the calibration just left.
    m_session.restore(restored.state);
    refreshEditState();
    m_frame->SetStatusText(wxString::FromUTF8(verb + " " + restored.name), 1);
    m_frame->Refresh();
}

void EditHistoryController::followLink() {
    const bool up = m_session.linkUp();
    // Costs little when called repeatedly: refreshEditState stores the link state it saw, so the
    // rest runs only after a change.
    if (up == m_linkWasUp) return;
    refreshEditState();
}

void EditHistoryController::refreshEditState() {
    if (!m_session.tracking()) return;
    m_linkWasUp = m_session.linkUp();
    // This snapshot is the "before" of the next control event, so a change to the calibration that
    // is not followed by a refresh would be counted into the user's next step.
    m_lastSeen = m_session.currentCalibration();
    const wxString title = wxString::FromUTF8(
        windowTitle(baseTitle(), m_session.titleName(), m_session.isModified(m_lastSeen)));
    if (m_frame->GetTitle() != title) m_frame->SetTitle(title);
    // The status bar's last field: whether the controller holds what the window shows.
    if (wxStatusBar* bar = m_frame->GetStatusBar();
        bar && bar->GetFieldsCount() > kControllerStateField) {
        const wxString controller =
            wxString::FromUTF8(controllerStateText(m_session.controllerState(m_lastSeen)));
        if (bar->GetStatusText(kControllerStateField) != controller) {
            bar->SetStatusText(controller, kControllerStateField);
        }
    }
    // Setting the label replaces the key text too, so the shortcut is added again each time.
    m_undoItem->SetItemLabel(wxString::FromUTF8(m_history.undoLabel()) + "\tCtrl+Z");
    m_undoItem->Enable(m_history.canUndo());
    m_redoItem->SetItemLabel(wxString::FromUTF8(m_history.redoLabel()) + "\tCtrl+Y");
    m_redoItem->Enable(m_history.canRedo());
    // Called last, when the snapshot, title and menu items are up to date; the callback may be
    // unset.
    if (m_afterRefresh) m_afterRefresh();
}
