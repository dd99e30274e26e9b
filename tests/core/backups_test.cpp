// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/backups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/map_file.h"
#include "link/memory_items.h"

namespace fs = std::filesystem;

namespace {

// Checks the backups written from a controller's memory image, and the settings file that switches
// them on or off. Tests work in a TempFolder or point the per-user folders elsewhere through
// ScopedEnvironment. controllerImage supplies the bytes, backupMemoryImage writes them, and
// listBackups reads the folder back for comparison with names built by backupFileName. Environment
// variables belong to the whole process, so a changed one has to be put back before the next test
// reads it.
void setEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    // An empty value removes the variable here, which matches the unsetenv branch below.
    _putenv_s(name, value.c_str());
#else
    if (value.empty()) {
        unsetenv(name);
    } else {
        // The 1 replaces a value that is already set; with 0 the tester's own XDG_DATA_HOME would
        // stay in force.
        setenv(name, value.c_str(), 1);
    }
#endif
}

// A fresh folder under the test's temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder() {
        // Tests run in parallel processes: a name no other one took.
        std::random_device random;
        // create_directory returns false when the folder already exists, so creating it is itself
        // the check for a free name: two processes that draw the same number cannot both get it.
        do {
            m_path = fs::path(::testing::TempDir()) / ("tcu-backups-" + std::to_string(random()));
        } while (!fs::create_directory(m_path));
    }
    ~TempFolder() {
        // The overload with an error code does not throw for a file it cannot remove; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Without a name this is the folder itself. Appending an empty name with "/" would add a
    // trailing separator and upset the string comparisons.
    std::string path(const std::string& name = "") const {
        return name.empty() ? m_path.string() : (m_path / name).string();
    }

private:
    fs::path m_path;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        // Copied into a string before the change, because setting the variable may invalidate the
        // pointer getenv returned. A variable that was not set leaves m_old empty, which
        // setEnvironment later turns into a removal.
        if (const char* old = std::getenv(name)) m_old = old;
        setEnvironment(name, value);
    }
    ~ScopedEnvironment() { setEnvironment(m_name, m_old); }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* m_name;
    std::string m_old;
};

// Converts calendar numbers to the offsets std::tm uses: December 2026 becomes tm_year 126 and
// tm_mon 11.
std::tm localAt(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value leaves it to mktime to work out whether summer time applies on that date.
    t.tm_isdst = -1;
    return t;
}

std::time_t timeAt(int year, int month, int day, int hour, int minute, int second) {
    // A named copy, since mktime takes a pointer and normalises the fields it is given.
    std::tm t = localAt(year, month, day, hour, minute, second);
    return std::mktime(&t);
}

void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    // Binary mode keeps line ends as they are stored, so a stray carriage return shows up in a
    // comparison on Windows too.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::string fileText(const std::string& path) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Builds the expected name through local time, as the backups are named, so the tests hold in
// whatever time zone they run.
std::string nameAt(std::time_t when) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    return backupFileName(local);
}

std::string joined(const std::string& folder, const std::string& name) {
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

std::vector<std::string> namesOf(const std::vector<BackupEntry>& backups) {
    std::vector<std::string> names;
    for (const BackupEntry& b : backups) names.push_back(b.fileName);
    return names;
}

// A controller image of a calibration unlike the start-up one.
MemoryImage controllerImage() {
    TuningModel m = defaultTuningModel();
    m.economyMap[0][1] = {120, 150};
    m.solenoids.parkMask = 0x03;
    ControlSettings s;
    s.gearRatios[0] = "3.1";
    RecordingNotifier notifier;
    // Starts as zeros, so an address that no write covers has a fixed value.
    MemoryImage image{};
    for (const MemoryWrite& w : memoryWritesFor(m, s, notifier))
        image[w.address] = static_cast<uint8_t>(w.value);
    return image;
}

#ifndef _WIN32
TEST(Backups, FolderFollowsXdgDataHome) {
    struct Case {
        std::string xdg;
        std::string home;
        std::string folder;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/tech", "/data/xdg/tcu-tuner/backups"},
        {"", "/home/tech", "/home/tech/.local/share/tcu-tuner/backups"},
        // A relative XDG path is ignored.
        {"relative/data", "/home/tech", "/home/tech/.local/share/tcu-tuner/backups"},
    };
    for (const Case& c : cases) {
        // Both variables are set in each case, so the tester's environment cannot decide the
        // result. They go back at the end of each pass.
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(backupsFolder(), c.folder) << "XDG_DATA_HOME=" << c.xdg;
    }
}
#else
TEST(Backups, FolderIsInAppData) {
    ScopedEnvironment appData("APPDATA", "C:\\Users\\tech\\AppData\\Roaming");
    EXPECT_EQ(backupsFolder(), "C:\\Users\\tech\\AppData\\Roaming\\tcu-tuner\\backups");
    EXPECT_EQ(settingsFilePath(), "C:\\Users\\tech\\AppData\\Roaming\\tcu-tuner\\settings");
}
#endif

TEST(Backups, NamesByLocalTime) {
    struct Case {
        std::tm time;
        int sequence;
        std::string name;
        std::string label;
    };
    // The first backup of a second carries no suffix; sequence 2 adds "-2" to the file name and "
    // (2)" to the label.
    const Case cases[] = {
        {localAt(2026, 12, 15, 14, 3, 22), 1, "2026-12-15_14-03-22.txt", "2026-12-15 14:03:22"},
        {localAt(2026, 12, 15, 14, 3, 22), 2, "2026-12-15_14-03-22-2.txt",
         "2026-12-15 14:03:22 (2)"},
        {localAt(2027, 1, 2, 3, 4, 5), 12, "2027-01-02_03-04-05-12.txt",
         "2027-01-02 03:04:05 (12)"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        EXPECT_EQ(backupFileName(c.time, c.sequence), c.name);
        // The content is a single "x", so the time and sequence checked below can come from the
        // name alone.
        touch(dir.path(c.name));
    }
    // Each name reads back as its time.
    for (const BackupEntry& b : listBackups(dir.path())) {
        bool found = false;
        for (const Case& c : cases) {
            if (c.name != b.fileName) continue;
            found = true;
            EXPECT_EQ(b.label(), c.label);
            EXPECT_EQ(b.sequence, c.sequence);
            EXPECT_EQ(b.path, joined(dir.path(), c.name));
        }
        EXPECT_TRUE(found) << b.fileName;
    }
}

TEST(Backups, ListsNewestFirstAndOnlyBackups) {
    TempFolder dir;
    // Among the rejected names, "-1" and "-02" are suffixes backupFileName does not write, and
    // month 13 does not exist.
    for (const char* name :
         {"2026-12-15_14-03-22.txt", "2026-12-15_14-03-22-2.txt", "2026-12-15_14-03-22-10.txt",
          "2025-01-01_00-00-00.txt", "2026-12-16_09-00-00.txt", "notes.txt", "economy.txt",
          "2026-12-15_14-03-22-1.txt", "2026-12-15_14-03-22-02.txt", "2026-13-15_14-03-22.txt",
          "2026-12-15_14-03-22.bak", "2026-12-15 14-03-22.txt"}) {
        touch(dir.path(name));
    }
    fs::create_directories(dir.path("2026-12-17_00-00-00.txt"));  // a folder, not a backup
    // Suffixes compare as numbers: -10 is newer than -2, though as text -2 would come first. The
    // name without a suffix counts as 1, the oldest of its second.
    const std::vector<std::string> expected = {
        "2026-12-16_09-00-00.txt", "2026-12-15_14-03-22-10.txt", "2026-12-15_14-03-22-2.txt",
        "2026-12-15_14-03-22.txt", "2025-01-01_00-00-00.txt",
    };
    EXPECT_EQ(namesOf(listBackups(dir.path())), expected);
    EXPECT_TRUE(listBackups(dir.path("missing")).empty());
}

TEST(Backups, WritesWithSuffixOnCollisionAndKeepsTheNewest50) {
    TempFolder dir;
    const std::string folder = dir.path("deep/backups");  // created with its parents
    const MemoryImage image = controllerImage();
    const std::time_t first = timeAt(2026, 12, 15, 14, 3, 22);

    const BackupResult a = backupMemoryImage(folder, image, first);
    ASSERT_TRUE(a.ok) << a.reason;
    EXPECT_EQ(a.path, joined(folder, "2026-12-15_14-03-22.txt"));
    const BackupResult b = backupMemoryImage(folder, image, first);
    ASSERT_TRUE(b.ok) << b.reason;
    EXPECT_EQ(b.path, joined(folder, "2026-12-15_14-03-22-2.txt"));
    // Equal images give equal bytes, so the file holds nothing that depends on its name or
    // sequence.
    EXPECT_EQ(fileBytes(a.path), fileBytes(b.path));
    // The backup is the map file of the image decoded against the start-up calibration.
    LoadedMap map =
        loadedMapFrom(image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
    // The file is encoded from the model's masks, so they have to follow the decoded table before
    // the expected bytes are made.
    rebuildSolenoidMasks(map.solenoids, map.model.solenoids);
    EXPECT_EQ(fileBytes(a.path), savedMapFileBytes(map.model, map.settings));

    touch(folder + "/notes.txt");
    // One minute apart, so no name collides: with the two above, 62 backups are written and 12
    // have to go.
    for (int i = 1; i <= 60; ++i) {
        ASSERT_TRUE(backupMemoryImage(folder, image, first + 60 * i).ok);
    }
    // The two at `first` and the next ten are gone.
    std::vector<std::string> expected;
    // Counts down from 60 to 11, which gives the 50 survivors in the newest-first order of
    // listBackups.
    for (int i = 60; i > 10; --i) expected.push_back(nameAt(first + 60 * i));
    EXPECT_EQ(namesOf(listBackups(folder)), expected);
    EXPECT_TRUE(fs::exists(folder + "/notes.txt")) << "other files are never deleted";

    // A clock set back names the next backup older than all of them: it is kept all the same,
    // and the oldest of the others goes.
    const BackupResult late = backupMemoryImage(folder, image, first - 86400);
    ASSERT_TRUE(late.ok) << late.reason;
    EXPECT_TRUE(fs::exists(late.path));
    const std::vector<BackupEntry> kept = listBackups(folder);
    EXPECT_EQ(kept.size(), kBackupsKept);
    // Minute 11 was the oldest of the 50. Pruning by name alone would have deleted the new backup
    // instead, as it is dated a day before `first`.
    EXPECT_FALSE(fs::exists(joined(folder, nameAt(first + 60 * 11))));
}

TEST(Backups, AFolderThatCannotBeMadeIsReported) {
    TempFolder dir;
    // A plain file where a parent folder is needed makes creation fail whatever rights the tester
    // has.
    touch(dir.path("file"));
    const BackupResult r = backupMemoryImage(dir.path("file/backups"), controllerImage(), 0);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("Cannot create the backups folder '" + dir.path("file/backups")),
              std::string::npos)
        << r.reason;
}

#ifndef _WIN32
TEST(Settings, FileFollowsXdgConfigHome) {
    ScopedEnvironment home("HOME", "/home/tech");
    {
        // The inner scope puts the old value back before the variable is set again below, so the
        // two changes do not overlap.
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(settingsFilePath(), "/cfg/tcu-tuner/settings");
    }
    ScopedEnvironment xdg("XDG_CONFIG_HOME", "");
    EXPECT_EQ(settingsFilePath(), "/home/tech/.config/tcu-tuner/settings");
}
#endif

TEST(Settings, BackupBeforeSendRoundTrip) {
    TempFolder dir;
#ifdef _WIN32
    ScopedEnvironment config("APPDATA", dir.path("config"));
#else
    ScopedEnvironment config("XDG_CONFIG_HOME", dir.path("config"));
#endif
    // The path follows the environment, so it is asked for after the variable is redirected.
    const std::string path = settingsFilePath();
    ASSERT_EQ(path, joined(joined(dir.path("config"), "tcu-tuner"), "settings"));

    // No file yet: on.
    SettingsFile settings = SettingsFile::load(path);
    EXPECT_TRUE(settings.switchOn(kBackupBeforeSendKey));
    settings.setSwitch(kBackupBeforeSendKey, false);
    // Nothing has created the folder yet, so save has to make it along with its parent.
    ASSERT_TRUE(settings.save(path).ok);
    EXPECT_EQ(fileText(path), "backup_before_send=false\n");
    EXPECT_FALSE(SettingsFile::load(path).switchOn(kBackupBeforeSendKey));

    // Lines it does not know survive a change; a value it cannot read counts as on.
    std::ofstream(path, std::ios::binary)
        << "# tcu-tuner\nwindow=maximised\r\nbackup_before_send = false\n";
    settings = SettingsFile::load(path);
    EXPECT_FALSE(settings.switchOn(kBackupBeforeSendKey));
    EXPECT_EQ(settings.value("window"), "maximised");
    settings.setSwitch(kBackupBeforeSendKey, true);
    ASSERT_TRUE(settings.save(path).ok);
    // The known key is rewritten in its place without the spaces round "=", and the CR LF line
    // comes back with a plain line feed.
    EXPECT_EQ(fileText(path), "# tcu-tuner\nwindow=maximised\nbackup_before_send=true\n");
    // An unreadable value must not silently turn backups off, so even "maybe" and an empty value
    // leave the switch on.
    for (const char* value : {"true", "yes", "1", "maybe", ""}) {
        std::ofstream(path) << "backup_before_send=" << value << "\n";
        EXPECT_TRUE(SettingsFile::load(path).switchOn(kBackupBeforeSendKey)) << value;
    }
}

}  // namespace
