// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include <cstdlib>

#include "files/backups.h"

namespace {

// Supplies the website address and keeps the graph log folder in the settings file, which is read
// afresh on each call, so no copy is held here.
constexpr const char* kGraphLogFolderKey = "graph_log_folder";

}  // namespace

std::string websiteAddress() {
    if (const char* fromEnvironment = std::getenv("TCU_WEBSITE")) return fromEnvironment;
    return "www.quorvex.example";
}

std::string graphLogFolder() {
    return SettingsFile::load(settingsFilePath()).value(kGraphLogFolderKey);
}

std::string rememberGraphLogFolder(const std::string& folder) {
    const std::string path = settingsFilePath();
    SettingsFile settings = SettingsFile::load(path);
    // An unchanged folder counts as success without rewriting the file.
    if (settings.value(kGraphLogFolderKey) == folder) return {};
    settings.setValue(kGraphLogFolderKey, folder);
    const FileResult saved = settings.save(path);
    if (saved.ok) return {};
    return "\"" + path + "\" could not be written" +
           (saved.reason.empty() ? "" : ": " + saved.reason);
}
