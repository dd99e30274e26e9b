// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Backups of the controller's calibration: the setting that takes one before Send Map To Chip
// overwrites the controller, the backup itself (read on the link, written into the backups
// folder) and "Restore a backup...". The Settings menu also holds the switch that reads every
// send back to verify it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/backups.h"
#include "pages/link_access.h"

class wxFrame;
class wxMenuBar;
class wxMenuItem;
class CalibrationSession;
class LinkRunner;

class BackupController {
public:
    /** Reads the setting from the settings file. */
    BackupController(wxFrame* frame, CalibrationSession& session, LinkRunner& runner,
                     LinkAccess link);

    /** Appends the Settings menu with the backup switch. */
    void appendMenu(wxMenuBar* bar);

    /** "Restore a backup...": asks about unsaved changes, lists the backups and opens the one
     *  chosen as an untitled copy, so a Save never writes into the backups folder. */
    void onRestoreBackup();
    /** Picks one of the listed backups (newest first); nothing when the user cancels. */
    using BackupChooser =
        std::function<std::optional<std::string>(const std::vector<BackupEntry>&)>;
    void setBackupChooser(BackupChooser chooser) { m_chooseBackup = std::move(chooser); }
    /** A yes/no question (text, caption); true for yes. Tests answer instead of a dialog. */
    using QuestionAsker = std::function<bool(const std::string&, const std::string&)>;
    void setQuestionAsker(QuestionAsker asker) { m_askQuestion = std::move(asker); }

    /** On the link: reads the controller into a backup in the folder given. Tests wrap the
     *  real one (backupControllerCalibration) to make it fail in ways a controller cannot. */
    using BackupReader = std::function<BackupResult(LinkContext&, const std::string& folder)>;
    void setBackupReader(BackupReader reader) { m_readBackup = std::move(reader); }

    /** Where backups go; the XDG data folder unless a test puts them elsewhere. */
    void setBackupsFolder(std::string folder) { m_backupsFolder = std::move(folder); }
    const std::string& backupsFolderPath() const { return m_backupsFolder; }
    /** Settings / "Back up the controller before sending": kept in the settings file. */
    bool backupBeforeSend() const { return m_backupBeforeSend; }
    void setBackupBeforeSend(bool on);
    /** Settings / "Verify every send": kept in the settings file. */
    bool verifyAfterSend() const { return m_verifyAfterSend; }
    void setVerifyAfterSend(bool on);
    /** The backup the last Send Map To Chip took, if any. */
    const std::string& lastBackupPath() const { return m_lastBackupPath; }
    /** The controller's memory the last backup read; the verification compares against it. */
    const std::optional<MemoryImage>& lastBackupImage() const { return m_lastBackupImage; }

    /** On the link before a send (`what`: "Send Map To Chip", "Send Changes To Chip", which
     *  the status bar names while the backup runs): reads the controller into a backup. A port
     *  that cannot be opened skips it (nothing can be overwritten; the send reports the port);
     *  any other failure asks whether to send without a backup. False when the send must not
     *  go ahead. */
    bool backupBeforeSending(const std::string& what);
    /** Names the last backup after the send's outcome in the status bar. */
    void showLastBackup();

private:
    wxFrame* m_frame;
    CalibrationSession& m_session;
    LinkRunner& m_runner;
    LinkAccess m_link;
    /** Sets a Settings menu switch and keeps it in the settings file. */
    void saveSwitch(const char* key, bool on, wxMenuItem* item);

    wxMenuItem* m_backupItem = nullptr;
    wxMenuItem* m_verifyItem = nullptr;
    BackupChooser m_chooseBackup;
    QuestionAsker m_askQuestion;
    BackupReader m_readBackup;
    std::string m_backupsFolder;
    std::string m_settingsPath;
    bool m_backupBeforeSend = true;
    bool m_verifyAfterSend = true;
    std::string m_lastBackupPath;
    std::optional<MemoryImage> m_lastBackupImage;
    /** What the last backup noted: values the pages cannot show, old backups not deleted. */
    std::string m_lastBackupNote;
};
