// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/backups.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

#include "files/map_file.h"
#include "model/solenoid_table_rules.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Keeps dated backups of the calibration and a small key=value settings file, both in per-user
// folders taken from the environment. A controller backup runs from loading the memory image,
// through decoding it to a map, to saving that map under a free name and deleting the oldest
// files. The name carries the time, and listing and pruning rely on parsing it back, so the
// writing and parsing of names must change together. SettingsFile holds the file as lines plus an
// index from key to line, so an edit leaves the other lines in place.
constexpr const char* kToolFolder = "tcu-tuner";
// Also caps how much of the backup log is read back.
constexpr std::size_t kSettingsReadLimit = 64 * 1024;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

#ifndef _WIN32
std::string homeFolder() {
    // An empty HOME counts as unset, and the password database is asked next. An empty result
    // means no home is known.
    if (std::string home = environment("HOME"); !home.empty()) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "";
}

// An XDG base folder: the variable when it holds an absolute path, else HOME/fallback.
std::string xdgFolder(const char* variable, const char* fallback) {
    const std::string value = environment(variable);
    // A relative value is ignored: XDG_DATA_HOME set to "data" still gives HOME/.local/share.
    if (!value.empty() && value.front() == '/') return value;
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/" + fallback;
}

std::string toolFolder(const char* variable, const char* fallback) {
    const std::string base = xdgFolder(variable, fallback);
    // Emptiness is passed on, as a bare "/tcu-tuner" would point at the file system's root.
    return base.empty() ? "" : base + "/" + kToolFolder;
}
#else
std::string toolFolder(const char*, const char*) {
    const std::string base = environment("APPDATA");
    return base.empty() ? "" : base + "\\" + kToolFolder;
}
#endif

// Strings are UTF-8 throughout; u8path keeps names with other letters right on Windows, where a
// plain string would be read in the system code page.
std::string joinPath(const std::string& folder, const std::string& name) {
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

bool localTime(std::time_t when, std::tm& out) {
#ifdef _WIN32
    return ::localtime_s(&out, &when) == 0;
#else
    return ::localtime_r(&when, &out) != nullptr;
#endif
}

// Reads `count` decimal digits of `text` at `at`.
bool digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
    // Checked first so that the loop cannot read past the end of the text.
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD_HH-MM-SS.txt" or "YYYY-MM-DD_HH-MM-SS-N.txt" (N >= 2, no leading zero).
bool parseBackupName(const std::string& name, std::tm& time, int& sequence) {
    constexpr std::size_t kStampLength = 19;
    const std::string extension = ".txt";
    // The shortest valid name has 19 + 4 = 23 characters, which makes the fixed positions read
    // below valid.
    if (name.size() < kStampLength + extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    for (std::size_t at : {4u, 7u, 13u, 16u}) {
        if (name[at] != '-') return false;
    }
    if (name[10] != '_') return false;
    int year, month, day, hour, minute, second;
    if (!digits(name, 0, 4, year) || !digits(name, 5, 2, month) || !digits(name, 8, 2, day) ||
        !digits(name, 11, 2, hour) || !digits(name, 14, 2, minute) || !digits(name, 17, 2, second))
        return false;
    // digits accepts no sign, so hour, minute and second need only an upper bound. Second 60
    // allows for a leap second. The day is not checked against the month's length.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    const std::string rest =
        name.substr(kStampLength, name.size() - kStampLength - extension.size());
    sequence = 1;
    if (!rest.empty()) {
        // At most a dash and five digits, so the number fits an int. "-2" and "-10" pass; "-1" and
        // "-02" do not, because the first backup of a second has no suffix and backupFileName adds
        // no leading zero.
        if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' || rest[1] == '0' ||
            !digits(rest, 1, rest.size() - 1, sequence) || sequence < 2)
            return false;
    }
    time = std::tm{};
    // tm counts years from 1900 and months from 0, so year 2000 and month 3 are stored as 100 and
    // 2.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return true;
}

// Newer first: by the time of the name, then by the suffix.
bool newerFirst(const BackupEntry& a, const BackupEntry& b) {
    // Comparing numbers puts suffix 10 ahead of 9, which comparing the names as text would not.
    const auto key = [](const BackupEntry& e) {
        return std::make_tuple(e.time.tm_year, e.time.tm_mon, e.time.tm_mday, e.time.tm_hour,
                               e.time.tm_min, e.time.tm_sec, e.sequence);
    };
    return key(a) > key(b);
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    // exists follows links and is false for a dangling one, so the link itself is tested as well
    // and its name counts as taken.
    return fs::exists(fs::u8path(path), ec) || fs::is_symlink(fs::u8path(path), ec);
}

// Only these exact lower-case words mean off; other text, even an empty value, means on.
bool isFalse(const std::string& value) {
    return value == "false" || value == "0" || value == "no" || value == "off";
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string backupsFolder() {
#ifdef _WIN32
    const std::string tool = toolFolder("", "");
    return tool.empty() ? "" : tool + "\\backups";
#else
    const std::string tool = toolFolder("XDG_DATA_HOME", ".local/share");
    return tool.empty() ? "" : tool + "/backups";
#endif
}

std::string settingsFilePath() {
#ifdef _WIN32
    const std::string tool = toolFolder("", "");
    return tool.empty() ? "" : tool + "\\settings";
#else
    const std::string tool = toolFolder("XDG_CONFIG_HOME", ".config");
    return tool.empty() ? "" : tool + "/settings";
#endif
}

// Sequence 1 gets no suffix. The format must stay the one parseBackupName accepts, or listBackups
// would skip the file and it would never be pruned.
std::string backupFileName(const std::tm& local, int sequence) {
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local) == 0) stamp[0] = '\0';
    std::string name = stamp;
    if (sequence > 1) name += "-" + std::to_string(sequence);
    return name + ".txt";
}

std::string BackupEntry::label() const {
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &time) == 0) text[0] = '\0';
    std::string out = text;
    if (sequence > 1) out += " (" + std::to_string(sequence) + ")";
    return out;
}

// A missing or unreadable folder gives an empty list. If the walk fails part way, the entries
// found so far are returned.
std::vector<BackupEntry> listBackups(const std::string& folder) {
    std::vector<BackupEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        // A separate error code, because the loop stops on ec: an entry whose type cannot be read
        // is skipped and the walk goes on.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        BackupEntry entry;
        entry.fileName = it->path().filename().u8string();
        // Files with other names are left out, which also keeps pruneBackups from deleting them.
        if (!parseBackupName(entry.fileName, entry.time, entry.sequence)) continue;
        entry.path = it->path().u8string();
        out.push_back(std::move(entry));
    }
    std::sort(out.begin(), out.end(), newerFirst);
    return out;
}

// `keep` includes the newest backup. False means at least one file could not be deleted, with the
// first such failure in `reason`.
bool pruneBackups(const std::string& folder, std::size_t keep, std::string& reason,
                  const std::string& newest) {
    std::vector<BackupEntry> backups = listBackups(folder);
    // The backup just taken stays whatever its name says (a clock set back gives an old name).
    const auto kept = std::find_if(backups.begin(), backups.end(),
                                   [&newest](const BackupEntry& e) { return e.path == newest; });
    if (kept != backups.end()) {
        // Moves that entry to the front and keeps the others in order. With A, B, C listed, C just
        // taken and keep at 2, the order becomes C, A, B and B is deleted.
        std::rotate(backups.begin(), kept, kept + 1);
    }
    bool ok = true;
    for (std::size_t i = keep; i < backups.size(); ++i) {
        std::error_code ec;
        // remove returns false without an error when the file is already gone, which is no
        // failure. After a real one the loop still tries the rest.
        if (!fs::remove(fs::u8path(backups[i].path), ec) && ec && ok) {
            reason = "Cannot delete the old backup '" + backups[i].path + "'.\n" + ec.message();
            ok = false;
        }
    }
    return ok;
}

// Each failure up to the save returns with ok unset and a reason. Once the map is saved the backup
// stands, and trouble with pruning is only a warning.
BackupResult writeBackup(const std::string& folder, const LoadedMap& map, std::time_t when) {
    BackupResult result;
    if (folder.empty()) {
        result.reason = "There is no folder for backups: neither XDG_DATA_HOME nor HOME is set.";
        return result;
    }
    std::error_code ec;
    fs::create_directories(fs::u8path(folder), ec);
    if (ec) {
        result.reason = "Cannot create the backups folder '" + folder + "'.\n" + ec.message();
        return result;
    }
    std::tm local{};
    if (!localTime(when, local)) {
        result.reason = "Cannot name the backup: the clock's time cannot be read.";
        return result;
    }
    std::string path;
    // Looks for the first free name, so a second backup within the same second gets "-2" and does
    // not overwrite the first.
    for (int sequence = 1;; ++sequence) {
        path = joinPath(folder, backupFileName(local, sequence));
        if (!pathExists(path)) break;
    }

    // Save Map To PC after the load: the masks follow the Solenoids page.
    TuningModel model = map.model;
    // Works on a copy of the model, so the caller's map keeps its masks.
    rebuildSolenoidMasks(map.solenoids, model.solenoids);
    const MapFileSave saved = saveMapFile(path, model, map.settings);
    if (!saved.ok()) {
        result.reason = saved.message;
        return result;
    }
    result.ok = true;
    result.path = path;
    std::string pruneFailure;
    // Pruning comes after the save, so a failed backup costs no older one.
    if (!pruneBackups(folder, kBackupsKept, pruneFailure, path)) result.warning = pruneFailure;
    return result;
}

BackupResult backupMemoryImage(const std::string& folder, const MemoryImage& image,
                               std::time_t when) {
    // Load Map From Chip into a window that has just started, as `tcu-cli read` does.
    const LoadedMap map =
        loadedMapFrom(image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
    BackupResult result = writeBackup(folder, map, when);
    // Decoding problems do not undo a saved backup. They go ahead of any pruning warning, and
    // singly into the notes.
    if (const std::string problems = map.problemsMessage(); result.ok && !problems.empty()) {
        result.warning = problems + (result.warning.empty() ? "" : "\n" + result.warning);
        for (const DecodeProblem& p : map.problems) result.notes.push_back(p.message);
    }
    return result;
}

// Adds one line for a backup, "read whole" when there are no notes, and rewrites the log with its
// most recent lines.
FileResult appendBackupLog(const std::string& folder, const std::string& backupPath,
                           const std::vector<std::string>& notes) {
    const std::string logPath = joinPath(folder, kBackupLogFileName);
    std::vector<std::string> lines;
    std::vector<uint8_t> bytes;
    std::size_t size = 0;
    // A log that is missing, unreadable or over the limit adds no earlier lines, and the new one
    // then starts with this entry.
    if (readWholeFile(logPath, kSettingsReadLimit, bytes, size).ok && size <= kSettingsReadLimit) {
        std::string line;
        for (const uint8_t b : bytes) {
            if (b == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(b);
            }
        }
        // Keeps a last line that has no newline after it.
        if (!line.empty()) lines.push_back(line);
    }
    std::string entry = fs::u8path(backupPath).filename().u8string() + ": ";
    if (notes.empty()) entry += "read whole";
    for (std::size_t i = 0; i < notes.size(); ++i) entry += (i ? " " : "") + notes[i];
    lines.push_back(entry);
    const std::size_t keep = kBackupsKept * 4;
    // Drops the oldest lines: with keep at 40, 43 lines start from index 3.
    const std::size_t first = lines.size() > keep ? lines.size() - keep : 0;
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) text += lines[i] + "\n";
    return writeFileAtomically(logPath, text);
}

BackupResult backupControllerCalibration(LinkContext& context, const std::string& folder,
                                         const LoadOptions& options) {
    // The message list may already hold older entries; remembering its length lets the reason
    // quote only those added by this load.
    const std::size_t firstMessage = context.messages.messages.size();
    const LoadResult loaded = loadMapFromController(context, options);
    if (!loaded.image) {
        BackupResult result;
        result.reason = "No backup was taken: the controller's calibration could not be read.";
        const auto& messages = context.messages.messages;
        for (std::size_t i = firstMessage; i < messages.size(); ++i)
            result.reason += "\n" + messages[i].text;
        return result;
    }
    BackupResult backup = backupMemoryImage(folder, *loaded.image, std::time(nullptr));
    // Handed over whether or not the backup could be written, so the caller can use the image
    // without reading the controller again.
    backup.image = loaded.image;
    return backup;
}

// ---------------------------------------------------------------------------------------------

SettingsFile SettingsFile::load(const std::string& path) {
    SettingsFile file;
    std::vector<uint8_t> bytes;
    std::size_t size = 0;
    // An empty path, a failed read or a file over the limit gives empty settings, so lookups
    // return their fallbacks.
    if (path.empty() || !readWholeFile(path, kSettingsReadLimit, bytes, size).ok ||
        size > kSettingsReadLimit)
        return file;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines without "=" are kept too, so that save writes them back.
        file.m_lines.push_back(line);
        if (const std::size_t eq = line.find('='); eq != std::string::npos) {
            // A key given twice: the last one counts, as it would on reading top to bottom.
            file.m_keyLine[trimmed(line.substr(0, eq))] = file.m_lines.size() - 1;
        }
        // Steps over the newline. Text that ends in one leaves start at the size, so no extra
        // empty line is added.
        start = end + 1;
    }
    return file;
}

std::string SettingsFile::value(const std::string& key, const std::string& fallback) const {
    const auto it = m_keyLine.find(key);
    if (it == m_keyLine.end()) return fallback;
    const std::string& line = m_lines[it->second];
    // Indexed lines hold an "=", so find succeeds here. The first one splits the line: "a=b=c"
    // gives "b=c" for key "a".
    return trimmed(line.substr(line.find('=') + 1));
}

// A known key keeps its line position, and with a repeated key the last line changes, the one
// value reads. A new key goes at the end.
void SettingsFile::setValue(const std::string& key, const std::string& value) {
    const std::string line = key + "=" + value;
    if (const auto it = m_keyLine.find(key); it != m_keyLine.end()) {
        m_lines[it->second] = line;
        return;
    }
    m_lines.push_back(line);
    m_keyLine[key] = m_lines.size() - 1;
}

// A switch that is not in the file counts as on.
bool SettingsFile::switchOn(const std::string& key) const {
    return !isFalse(value(key, "true"));
}

void SettingsFile::setSwitch(const std::string& key, bool on) {
    setValue(key, on ? "true" : "false");
}

std::string SettingsFile::text() const {
    std::string out;
    for (const std::string& line : m_lines) out += line + "\n";
    return out;
}

FileResult SettingsFile::save(const std::string& path) const {
    if (path.empty()) return {false, "neither XDG_CONFIG_HOME nor HOME is set"};
    std::error_code ec;
    const fs::path folder = fs::u8path(path).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    // ec is still clear when the path has no folder part, so such a path goes straight to the
    // write.
    if (ec) return {false, ec.message()};
    return writeFileAtomically(path, text());
}
