// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Backups of the controller's calibration, taken before Send Map To Chip overwrites it, and the
// tool's own settings file.
//
// A backup is the PC map file Load Map From Chip followed by Save Map To PC would write in a
// window that has just started (the bytes `tcu-cli read` writes), named by the local date and
// time it was taken: "2026-12-15_14-03-22.txt", "2026-12-15_14-03-22-2.txt" for a second one in
// the same second. The folder keeps the newest kBackupsKept; older backups are deleted, other
// files in the folder are never touched.
//
// Send Map To Chip in the window, with "backup before send" on:
//   1. on the link: BackupResult b = backupControllerCalibration(context, backupsFolder());
//   2. !b.ok -> ask whether to send without a backup (b.reason says why);
//   3. on the link: sendAllToController(...).

#include <cstddef>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "link/link_worker.h"
#include "link/load_from_chip.h"
#include "platform/atomic_file.h"

/** Backups kept in the folder. */
constexpr std::size_t kBackupsKept = 50;

/** The backups folder: $XDG_DATA_HOME/tcu-tuner/backups, or ~/.local/share/tcu-tuner/backups
 *  when XDG_DATA_HOME is unset, empty or not an absolute path (on Windows
 *  %APPDATA%\tcu-tuner\backups). Not created here. */
std::string backupsFolder();

/** "YYYY-MM-DD_HH-MM-SS.txt" of a local time; `sequence` 2, 3, ... adds "-2", "-3" before the
 *  extension (1 adds nothing). */
std::string backupFileName(const std::tm& local, int sequence = 1);

/** A backup found in the folder. */
struct BackupEntry {
    std::string path;      ///< full path
    std::string fileName;  ///< "2026-12-15_14-03-22.txt"
    std::tm time{};        ///< the local time of its name
    int sequence = 1;      ///< 2 for "...-2.txt"
    /** "2026-12-15 14:03:22", then " (2)" for the second of that second. */
    std::string label() const;
};

/** The backups in `folder`, newest first (by the time in their names, then the suffix). Files
 *  whose names are not backup names are left out. A missing folder has none. */
std::vector<BackupEntry> listBackups(const std::string& folder);

/** Outcome of taking a backup. */
struct BackupResult {
    bool ok = false;
    std::string path;    ///< the backup written, when ok
    std::string reason;  ///< why not, when !ok: for the question "send without a backup?"
    /** A backup was written but older ones could not be deleted (or the read noted values the
     *  pages cannot show); the backup stands. */
    std::string warning;
    /** The values the read noted that the pages cannot show, one text each. */
    std::vector<std::string> notes;
    /** The controller's memory as read, when the read was whole. */
    std::optional<MemoryImage> image;
};

/** The log in the backups folder: one line per backup the window took, with what it noted. */
inline constexpr const char* kBackupLogFileName = "backups.log";

/** Appends "FILE: notes" (or "FILE: read whole") for the backup at `backupPath` to the log in
 *  `folder`; the log keeps its newest kBackupsKept * 4 lines and is written whole. */
FileResult appendBackupLog(const std::string& folder, const std::string& backupPath,
                           const std::vector<std::string>& notes);

/** Writes the map file of `map` (its masks rebuilt from its Solenoids page) into `folder` under
 *  the name of `when` (local time), adding "-2", "-3" ... if that name is taken, then deletes
 *  all but the newest kBackupsKept backups. The folder is created with its parents. */
BackupResult writeBackup(const std::string& folder, const LoadedMap& map, std::time_t when);

/** A memory image read from the controller as the backup `tcu-cli read` would write: decoded
 *  against the start-up calibration (loadedMapFrom), then writeBackup at time `when`. */
BackupResult backupMemoryImage(const std::string& folder, const MemoryImage& image,
                               std::time_t when);

/**
 * On the link: reads the controller's calibration as Load Map From Chip does (the link must be
 * connected; the load's gauge moves and its messages are left in the context as usual) and
 * saves it with backupMemoryImage at the current time. Touches no model of the caller. When the
 * read brings no complete image, nothing is written and `reason` holds the load's messages.
 */
BackupResult backupControllerCalibration(LinkContext& context, const std::string& folder,
                                         const LoadOptions& options = {});

/** Deletes all but the newest `keep` backups of `folder`. The backup at `newest` counts as the
 *  newest whatever its name (a clock set back names a new backup older than the last ones).
 *  False with the first failure's reason in `reason` when one could not be deleted. */
bool pruneBackups(const std::string& folder, std::size_t keep, std::string& reason,
                  const std::string& newest = "");

// ---------------------------------------------------------------------------------------------
// The tool's settings: one "key=value" a line; lines without "=" are kept as they are.

/** $XDG_CONFIG_HOME/tcu-tuner/settings, or ~/.config/tcu-tuner/settings (same rules as
 *  backupsFolder; %APPDATA%\tcu-tuner\settings on Windows). */
std::string settingsFilePath();

/** Keys of the switches in the settings file; "true" or "false", on when missing or unknown:
 *  a backup before Send Map To Chip, a read-back after every send. */
inline constexpr const char* kBackupBeforeSendKey = "backup_before_send";
inline constexpr const char* kVerifyAfterSendKey = "verify_after_send";

/** The settings file in memory. Keys it does not know are written back unchanged. */
class SettingsFile {
public:
    /** Reads `path`; a missing or unreadable file gives no values (defaults apply). */
    static SettingsFile load(const std::string& path);

    /** The value of `key`, or `fallback` when it is not set. */
    std::string value(const std::string& key, const std::string& fallback = "") const;
    void setValue(const std::string& key, const std::string& value);

    /** A switch: on unless its value says false. */
    bool switchOn(const std::string& key) const;
    void setSwitch(const std::string& key, bool on);

    /** The file's text: the lines as read with changed values replaced, new keys appended. */
    std::string text() const;
    /** Writes the file whole (temporary name, then rename), creating its folder. */
    FileResult save(const std::string& path) const;

private:
    std::vector<std::string> m_lines;  // as read; a key's line is replaced on change
    std::map<std::string, std::size_t> m_keyLine;
};
