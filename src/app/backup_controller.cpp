// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup_controller.h"

#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/xrc/xmlres.h>

#include "app/calibration_session.h"
#include "app/link_runner.h"
#include "link/connection.h"
#include "model/notifier.h"

// Runs the backup taken before a send, the two send switches kept in the settings file, and the
// restore of an earlier backup. backupBeforeSending reads the controller through the link runner
// and leaves the path, memory image and note of that backup in members. showLastBackup adds them
// to the status bar text, so it has to come after the send has shown its outcome. Restoring picks
// a file and hands it to the session; it sends nothing to the controller.
BackupController::BackupController(wxFrame* frame, CalibrationSession& session, LinkRunner& runner,
                                   LinkAccess link)
    : m_frame(frame),
      m_session(session),
      m_runner(runner),
      m_link(std::move(link)),
      m_backupsFolder(backupsFolder()),
      m_settingsPath(settingsFilePath()) {
    const SettingsFile settings = SettingsFile::load(m_settingsPath);
    m_backupBeforeSend = settings.switchOn(kBackupBeforeSendKey);
    m_verifyAfterSend = settings.switchOn(kVerifyAfterSendKey);
}

void BackupController::appendMenu(wxMenuBar* bar) {
    auto* settings = new wxMenu;
    m_backupItem = settings->AppendCheckItem(
        XRCID("idMenuBackupBeforeSend"), "Back up the controller before Send Map To Chip",
        "Read the controller's calibration into the backups folder before it is overwritten");
    m_backupItem->Check(m_backupBeforeSend);
    m_verifyItem = settings->AppendCheckItem(
        XRCID("idMenuVerifyAfterSend"), "Verify every send by reading the controller back",
        "After a send, read the controller back, write again what differs and say what still "
        "does; off sends the writes alone");
    m_verifyItem->Check(m_verifyAfterSend);
    bar->Append(settings, "&Settings");
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onRestoreBackup(); }, XRCID("idMenuRestoreBackup"));
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { setBackupBeforeSend(e.IsChecked()); },
        XRCID("idMenuBackupBeforeSend"));
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { setVerifyAfterSend(e.IsChecked()); },
        XRCID("idMenuVerifyAfterSend"));
}

void BackupController::setBackupBeforeSend(bool on) {
    m_backupBeforeSend = on;
    saveSwitch(kBackupBeforeSendKey, on, m_backupItem);
}

void BackupController::setVerifyAfterSend(bool on) {
    m_verifyAfterSend = on;
    saveSwitch(kVerifyAfterSendKey, on, m_verifyItem);
}

void BackupController::saveSwitch(const char* key, bool on, wxMenuItem* item) {
    // The item is null until appendMenu has run; a switch set before that changes the member and
    // the file alone.
    if (item) item->Check(on);
    // The file is loaded afresh so that this one key changes on top of what it holds now. When the
    // save fails, the new value still holds for this run, as the caller has already set the
    // member.
    SettingsFile settings = SettingsFile::load(m_settingsPath);
    settings.setSwitch(key, on);
    if (const FileResult saved = settings.save(m_settingsPath); !saved.ok) {
        m_runner.showOutcome("The setting was not saved: " + saved.reason);
    }
}

bool BackupController::backupBeforeSending(const std::string& what) {
    // Cleared first, so a skipped or failed backup leaves no path or image from an earlier send to
    // be named or compared against.
    m_lastBackupPath.clear();
    m_lastBackupImage.reset();
    // Copied before the job starts: the lambda captures these values and not this object, so it
    // reads no members while it runs on the link.
    const std::string portText = m_link.portText();
    const std::string folder = m_backupsFolder;
    BackupReader reader = m_readBackup ? m_readBackup : [](LinkContext& c, const std::string& f) {
        return backupControllerCalibration(c, f);
    };
    // Nothing set: the port could not be opened. Every other outcome is a BackupResult.
    auto result = m_runner.runOnLink(
        [portText, folder, reader](LinkContext& c) -> std::optional<BackupResult> {
            if (!c.link.connected &&
                !::connectToController(c.link, portText, comPortFileName, c.messages)) {
                // No controller is reached, so nothing can be overwritten: the send itself
                // tries the port again and reports it.
                c.messages.messages.clear();
                return std::nullopt;
            }
            BackupResult backup;
            // An exception becomes a failed result and so leads to the same question as a read
            // that failed in the ordinary way.
            try {
                backup = reader(c, folder);
            } catch (const std::exception& e) {
                backup.reason = std::string("No backup was taken: ") + e.what();
            } catch (...) {
                backup.reason = "No backup was taken: the backup failed.";
            }
            // The reason goes into the question instead of a message box of its own.
            if (!backup.ok) c.messages.messages.clear();
            return backup;
        },
        "Backup before " + what);
    // There are two levels of optional here. The outer one is empty when the job did not finish,
    // which falls through to the question below; the inner one is empty when the port could not be
    // opened, which lets the send go on. The outer one must be tested before it is dereferenced.
    if (result.value && !*result.value) return true;
    BackupResult backup;
    if (result.value) {
        backup = **result.value;
    } else {
        backup.reason = "No backup was taken: the read did not finish.";
    }
    if (backup.ok) {
        // What the read noted goes to the log and the status bar: no box stops the send.
        m_lastBackupPath = backup.path;
        m_lastBackupImage = backup.image;
        std::vector<std::string> notes;
        if (!backup.notes.empty()) {
            notes.push_back(std::to_string(backup.notes.size()) +
                            (backup.notes.size() == 1 ? " value" : " values") +
                            " the pages cannot show, noted in " + kBackupLogFileName);
        }
        // The warning is recognised by its wording, so a change to that text where it is made has
        // to be repeated here.
        if (backup.warning.find("Cannot delete") != std::string::npos) {
            notes.push_back("old backups not deleted");
        }
        // A log that cannot be written only adds a note: the backup itself is already taken and
        // the send goes on.
        if (const FileResult logged = appendBackupLog(folder, backup.path, backup.notes);
            !logged.ok) {
            notes.push_back(std::string(kBackupLogFileName) + " not written: " + logged.reason);
        }
        // Each note brings its own separator: two noted values and nothing else give "; 2 values
        // the pages cannot show, noted in" and the log's name, ready to follow the backup's name.
        m_lastBackupNote.clear();
        for (const std::string& note : notes) m_lastBackupNote += "; " + note;
        return true;
    }
    const std::string question = "The controller's calibration could not be read for a backup:\n" +
                                 backup.reason + "\n\nSend the map without a backup?";
    if (m_askQuestion) return m_askQuestion(question, "Backup before sending");
    // No is the default button, so pressing Enter by reflex does not overwrite the controller
    // without a backup.
    return wxMessageBox(wxString::FromUTF8(question), "Backup before sending",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, m_frame) == wxYES;
}

void BackupController::showLastBackup() {
    if (m_lastBackupPath.empty()) return;
    // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so a bare file name
    // is kept whole.
    const std::string name = m_lastBackupPath.substr(m_lastBackupPath.find_last_of("/\\") + 1);
    m_runner.addToOutcome(" - backup " + name + m_lastBackupNote);
}

void BackupController::onRestoreBackup() {
    if (!m_session.confirmDiscardChanges()) return;
    const std::vector<BackupEntry> backups = listBackups(m_backupsFolder);
    if (backups.empty()) {
        m_link.notifier().showMessage("There are no backups yet in " + m_backupsFolder +
                                          ".\nSend Map To Chip takes one before it writes.",
                                      "Restore a backup");
        return;
    }
    std::optional<std::string> chosen;
    if (m_chooseBackup) {
        chosen = m_chooseBackup(backups);
    } else {
        wxArrayString labels;
        for (const BackupEntry& b : backups) labels.Add(wxString::FromUTF8(b.label()));
        wxSingleChoiceDialog dialog(m_frame,
                                    "Backups of the controller's calibration, newest first.\n"
                                    "The one chosen opens as an untitled copy.",
                                    "Restore a backup", labels);
        // The labels were added in the order of the backups, so the selected row is also the index
        // into that list; sorting one alone would open the wrong file.
        if (dialog.ShowModal() == wxID_OK) chosen = backups[dialog.GetSelection()].path;
    }
    if (!chosen) return;
    // A copy: Save asks for a name, so the backup itself is never overwritten.
    std::string name = chosen->substr(chosen->find_last_of("/\\") + 1);
    // Only a name longer than the extension is cut: "a.txt" becomes "a", while ".txt" alone stays
    // as it is instead of becoming empty.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
        name.resize(name.size() - 4);
    m_session.openBackupCopy(*chosen, name);
}
