// Never losing a calibration: undo and redo of every edit, the title's modified mark, the
// question before an action replaces unsaved work, and the backup of the controller's
// calibration before Send Map To Chip overwrites it.

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/main_frame.h"
#include "app/page_table.h"
#include "link/connection.h"
#include "pages/main_setup_page.h"
#include "pages/oil_compensation_page.h"
#include "pages/pwm_solenoids_page.h"
#include "pages/rpm_shift_page.h"
#include "pages/shift_map_page.h"
#include "version.h"

namespace {

const char kSaveChangesQuestion[] = "Save the changes to the calibration?";

// Sees the control events of the pages before their handlers run; the frame then looks at what
// the handlers changed.
class ControlEventWatcher : public wxEventFilter {
public:
    // Filters are registered with wx for the whole program, not for one window, so the notice also
    // gets events from dialogs; noticeControlEvent sorts those out.
    explicit ControlEventWatcher(std::function<void(wxEvent&)> notice) : m_notice(notice) {
        wxEvtHandler::AddFilter(this);
    }
    // wx keeps a plain pointer to the filter, so it must be taken off the list before the object
    // goes.
    ~ControlEventWatcher() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_CHECKBOX || type == wxEVT_CHOICE || type == wxEVT_RADIOBUTTON ||
            type == wxEVT_BUTTON || type == wxEVT_TEXT) {
            m_notice(event);
        }
        // Lets the event carry on to its normal handlers; the watcher observes and consumes
        // nothing.
        return Event_Skip;
    }

private:
    std::function<void(wxEvent&)> m_notice;
};

std::string baseTitle() {
    return std::string("Quorvex Transmission Controller V") + kProgramVersion;
}

// The calibration a page's control event may change lives on the editing pages, not on the
// ERR Log or Graph page.
bool isEditingPage(int page) {
    // A range test on page positions, so it holds only while the editing pages stay together
    // between these two in PageIndex.
    return page >= kPageMainSetup && page <= kPageOilCompensation;
}

}  // namespace

// The calibration is spread over the model, the controls and the solenoid table; this gathers all
// three into one state that can be compared, stored and restored.
CalibrationState gearBoxControllerFrame::currentCalibration() const {
    return captureCalibration(m_model, readControlSettings(), m_solenoidTable);
}

// Must run before the first refreshEditState that has a saved state, which uses the undo and redo
// items without a null check. It also loads the backup setting and its file path, which
// setBackupBeforeSend needs later.
void gearBoxControllerFrame::buildEditMenus(wxMenuBar* bar) {
    auto* edit = new wxMenu;
    m_undoItem = edit->Append(wxID_UNDO, "Undo\tCtrl+Z");
    m_redoItem = edit->Append(wxID_REDO, "Redo\tCtrl+Y");
    bar->Append(edit, "&Edit");

    m_settingsPath = settingsFilePath();
    m_backupBeforeSend = SettingsFile::load(m_settingsPath).backupBeforeSend();
    m_backupsFolder = backupsFolder();
    auto* settings = new wxMenu;
    m_backupItem = settings->AppendCheckItem(
        XRCID("idMenuBackupBeforeSend"), "Back up the controller before Send Map To Chip",
        "Read the controller's calibration into the backups folder before it is overwritten");
    m_backupItem->Check(m_backupBeforeSend);
    bar->Append(settings, "&Settings");
}

// Needs the pages built, since it goes through their graph panels. Edits reach the history in two
// ways: graph panels report to the frame as their edit listener, and other controls are noticed by
// the watcher.
void gearBoxControllerFrame::bindEditEvents() {
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onUndo(); }, wxID_UNDO);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onRedo(); }, wxID_REDO);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onRestoreBackup(); }, XRCID("idMenuRestoreBackup"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { setBackupBeforeSend(e.IsChecked()); },
        XRCID("idMenuBackupBeforeSend"));
    // Redo has a second key; the menu item shows Ctrl+Y.
    wxAcceleratorEntry keys[] = {
        wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', wxID_REDO),
    };
    // The count must match the number of entries in keys.
    SetAcceleratorTable(wxAcceleratorTable(1, keys));

    for (auto* panel : m_economyMap->graphPanels()) panel->setEditListener(this, "Economy Map");
    for (auto* panel : m_sportMap->graphPanels()) panel->setEditListener(this, "Sport Map");
    for (auto* panel : m_pwmSolenoids->graphPanels()) panel->setEditListener(this, "PWM Solenoids");
    for (auto* panel : m_rpmShift->graphPanels()) panel->setEditListener(this, "RPM Shift");
    for (auto* panel : m_oilCompensation->graphPanels()) {
        panel->setEditListener(this, "Oil Compensation");
    }
    m_controlWatcher = std::make_unique<ControlEventWatcher>(
        [this](wxEvent& event) { noticeControlEvent(event); });
}

// Turns an event from an editing page into an undo step or, for typing, a refresh of the title.
// Events are ignored while the frame is not ready, while a controller operation blocks input, and
// during a graph edit, which records its own step in editFinished.
void gearBoxControllerFrame::noticeControlEvent(wxEvent& event) {
    auto* control = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!control || !m_frameReady || m_linkInputBlocked || m_editBefore) return;
    const int page = notebookPageOf(control);
    if (!isEditingPage(page)) return;

    if (event.GetEventType() == wxEVT_TEXT) {
        // Typing keeps the field's own undo; the title follows once the typing pauses long
        // enough for the event queue to run.
        if (!m_titleRefreshPending) {
            // Merges a burst of typing: five text events before the queue runs lead to one
            // refresh. The refresh also moves m_lastSeen on, so text typed before it belongs to
            // the starting state of the next step.
            m_titleRefreshPending = true;
            CallAfter([this] {
                m_titleRefreshPending = false;
                refreshEditState();
            });
        }
        return;
    }
    // Names the step after the control's label. A choice, or a control without a label, gives
    // "change on" and the tab's name.
    std::string label = control->GetLabel().utf8_string();
    if (label.empty() || event.GetEventType() == wxEVT_CHOICE) label = "change";
    const std::string name = label + " on " + kNotebookPages[page].tab;
    // Runs after the control's own handlers.
    CallAfter([this, name] { recordStep(name, m_lastSeen); });
}

// Called once the change has been made: before is the state ahead of it, and the state after is
// read here.
void gearBoxControllerFrame::recordStep(const std::string& name, const CalibrationState& before) {
    // The push must come before the refresh: before may be a reference to m_lastSeen itself, which
    // refreshEditState overwrites.
    m_history.push(name, before, currentCalibration());
    refreshEditState();
}

// Keeps the first state if called again before editFinished, so the whole edit becomes one step.
void gearBoxControllerFrame::editStarted() {
    if (!m_editBefore) m_editBefore = currentCalibration();
}

// Does nothing without a matching editStarted.
void gearBoxControllerFrame::editFinished(const std::string& step) {
    if (!m_editBefore) return;
    const CalibrationState before = std::move(*m_editBefore);
    // Cleared before the step is recorded, which ends the pause in noticeControlEvent.
    m_editBefore.reset();
    recordStep(step, before);
}

void gearBoxControllerFrame::onUndo() {
    // A text field that can take back its own typing does so first.
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindFocus());
        field && field->IsEditable() && field->CanUndo()) {
        field->Undo();
        return;
    }
    // Nothing on screen changes when the history has no step to give back.
    if (auto restored = m_history.undo(currentCalibration())) showRestored(*restored, "Undo");
}

// Mirrors onUndo: a focused text field that can redo its own typing takes the command first.
void gearBoxControllerFrame::onRedo() {
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindFocus());
        field && field->IsEditable() && field->CanRedo()) {
        field->Redo();
        return;
    }
    if (auto restored = m_history.redo(currentCalibration())) showRestored(*restored, "Redo");
}

// Brings a state from the history back to the screen. Restoring fills the model, the solenoid
// table and a local copy of the settings; that copy is then written to the controls.
void gearBoxControllerFrame::showRestored(const EditRestore& restored, const std::string& verb) {
    ControlSettings settings = readControlSettings();
    restoreCalibration(restored.state, m_model, settings, m_solenoidTable);
    writeControlSettings(settings);
    showReplacedCalibration();
    // Must follow the writing of the controls, because it reads them back. Run earlier, it would
    // leave m_lastSeen at the state before the undo, and the next step would start from the wrong
    // place.
    refreshEditState();
    // Set after the refresh, which writes to the same status field while a comparison is shown and
    // would replace this text.
    m_statusBar->SetStatusText(wxString::FromUTF8(verb + " " + restored.name), 1);
    Refresh();
}

// False as long as there is no saved state to compare with.
bool gearBoxControllerFrame::calibrationModified() const {
    return m_saved && m_saved->isModified(currentCalibration());
}

// Brings the title, the undo and redo items and the comparison marks into line with the
// calibration. Call it after any change, since m_lastSeen, taken here, is the starting state of
// the next step from a control.
void gearBoxControllerFrame::refreshEditState() {
    if (!m_saved) return;
    m_lastSeen = currentCalibration();
    const wxString title = wxString::FromUTF8(
        windowTitle(baseTitle(), m_saved->filePath(), m_saved->isModified(m_lastSeen)));
    // Leaves the window's title alone when the text is the same, as this runs after every step and
    // pause in typing.
    if (GetTitle() != title) SetTitle(title);
    // SetItemLabel replaces the whole text, so the shortcut after the tab has to be added again
    // each time.
    m_undoItem->SetItemLabel(wxString::FromUTF8(m_history.undoLabel()) + "\tCtrl+Z");
    m_undoItem->Enable(m_history.canUndo());
    m_redoItem->SetItemLabel(wxString::FromUTF8(m_history.redoLabel()) + "\tCtrl+Y");
    m_redoItem->Enable(m_history.canRedo());
    // The compared file's marks follow the calibration now shown.
    refreshComparison();
}

// The function given here answers in place of the message box; an empty one brings the box back.
// The question asker and the backup chooser work the same way.
void gearBoxControllerFrame::setSaveChangesAsker(SaveChangesAsker asker) {
    m_askSaveChanges = std::move(asker);
}

void gearBoxControllerFrame::setQuestionAsker(QuestionAsker asker) {
    m_askQuestion = std::move(asker);
}

void gearBoxControllerFrame::setBackupChooser(BackupChooser chooser) {
    m_chooseBackup = std::move(chooser);
}

// Returns true when the caller may replace the calibration: nothing was modified, the user chose
// Discard, or the save succeeded. The calibration itself is not touched here, so false leaves
// everything as it was.
bool gearBoxControllerFrame::confirmDiscardChanges() {
    if (!calibrationModified()) return true;
    // Starts as Cancel, so closing the dialog without choosing a button keeps the unsaved work.
    SaveChangesAnswer answer = SaveChangesAnswer::Cancel;
    if (m_askSaveChanges) {
        answer = m_askSaveChanges();
    } else {
        wxMessageDialog dialog(this, kSaveChangesQuestion, "Unsaved changes",
                               wxYES_NO | wxCANCEL | wxICON_QUESTION);
        dialog.SetYesNoCancelLabels("Save", "Discard", "Cancel");
        switch (dialog.ShowModal()) {
            case wxID_YES:
                answer = SaveChangesAnswer::Save;
                break;
            case wxID_NO:
                answer = SaveChangesAnswer::Discard;
                break;
            default:
                break;
        }
    }
    switch (answer) {
        case SaveChangesAnswer::Discard:
            return true;
        case SaveChangesAnswer::Cancel:
            return false;
        case SaveChangesAnswer::Save:
            break;
    }
    // Save goes to the map file the calibration came from, or asks for one.
    std::optional<std::string> path;
    if (!m_saved->filePath().empty()) {
        path = m_saved->filePath();
    } else {
        path = askMapPath(MapFileDialog::Save);
    }
    // Without a path, or when saveMapToPc does not report success, the caller must not go on, as
    // the changes would be lost.
    return path && saveMapToPc(*path);
}

void gearBoxControllerFrame::onLoadMapFromChip() {
    if (confirmDiscardChanges()) loadMapFromChip();
}

// Takes effect for this session at once. If the file cannot be written, the status bar says so and
// the new choice still holds until the program ends.
void gearBoxControllerFrame::setBackupBeforeSend(bool on) {
    m_backupBeforeSend = on;
    // The item does not exist until buildEditMenus has run.
    if (m_backupItem) m_backupItem->Check(on);
    // Loads the file again and changes one setting in it, so the others are written back as they
    // were loaded.
    SettingsFile settings = SettingsFile::load(m_settingsPath);
    settings.setBackupBeforeSend(on);
    if (const FileResult saved = settings.save(m_settingsPath); !saved.ok) {
        m_statusBar->SetStatusText(wxString::FromUTF8("The setting was not saved: " + saved.reason),
                                   1);
    }
}

// Returns true when the send may go ahead. That does not mean a backup exists: m_lastBackupPath is
// filled only after a successful one. The result is false only when the user declines to send
// without a backup.
bool gearBoxControllerFrame::backupBeforeSending() {
    m_lastBackupPath.clear();
    // Read from the page here and captured by value below, so the operation itself does not touch
    // the window's controls or members.
    const std::string portText = m_mainSetup->portText();
    const std::string folder = m_backupsFolder;
    auto result = runOnLink(
        [portText, folder](LinkContext& c) -> std::optional<BackupResult> {
            if (!c.link.connected &&
                !::connectToController(c.link, portText, comPortFileName, c.messages)) {
                // No controller is reached, so nothing can be overwritten: the send itself
                // tries the port again and reports it.
                c.messages.messages.clear();
                return std::nullopt;
            }
            BackupResult backup = backupControllerCalibration(c, folder);
            // The reason goes into the question instead of a message box of its own.
            if (!backup.ok) c.messages.messages.clear();
            return backup;
        },
        "Backup before Send Map To Chip");
    // Two levels can be empty: the outer one when runOnLink brought back no value, the inner one
    // when no controller was reached. Either way there is no backup result to ask about, and the
    // send goes on.
    if (!result.value || !*result.value) return true;
    const BackupResult& backup = **result.value;
    if (backup.ok) {
        m_lastBackupPath = backup.path;
        // A backup that worked may still carry a warning; it is shown but does not hold up the
        // send.
        if (!backup.warning.empty()) m_notifier->showMessage(backup.warning, "Backup");
        return true;
    }
    const std::string question = "The controller's calibration could not be read for a backup:\n" +
                                 backup.reason + "\n\nSend the map without a backup?";
    if (m_askQuestion) return m_askQuestion(question, "Backup before sending");
    // No is the default button, so pressing Enter does not send without a backup.
    return wxMessageBox(wxString::FromUTF8(question), "Backup before sending",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
}

// Asks about unsaved work before showing the list. Cancelling the list afterwards loses nothing,
// because the calibration is replaced only by openMapFromPc at the end.
void gearBoxControllerFrame::onRestoreBackup() {
    if (!confirmDiscardChanges()) return;
    const std::vector<BackupEntry> backups = listBackups(m_backupsFolder);
    if (backups.empty()) {
        m_notifier->showMessage("There are no backups yet in " + m_backupsFolder +
                                    ".\nSend Map To Chip takes one before it writes.",
                                "Restore a backup");
        return;
    }
    std::optional<std::string> chosen;
    if (m_chooseBackup) {
        // The chooser may return nothing, which counts as a cancel.
        chosen = m_chooseBackup(backups);
    } else {
        wxArrayString labels;
        // The labels are added in the order of backups, so the dialog's selection can be used as
        // an index into it. Sorting the labels alone would open the wrong backup.
        for (const BackupEntry& b : backups) labels.Add(wxString::FromUTF8(b.label()));
        wxSingleChoiceDialog dialog(this,
                                    "Backups of the controller's calibration, newest first.\n"
                                    "The one chosen opens as Open Map from PC opens a file.",
                                    "Restore a backup", labels);
        if (dialog.ShowModal() == wxID_OK) chosen = backups[dialog.GetSelection()].path;
    }
    if (chosen) openMapFromPc(*chosen);
}
