// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_holders.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Pseudo-terminal slaves: major 136 to 143. Their master is opened through /dev/ptmx (5, 2),
// whose fdinfo names the slave's index.
constexpr unsigned kPtySlaveFirstMajor = 136;
// Both ends belong to the range, and findDeviceHolders subtracts the first major to number the
// slaves across all eight majors.
constexpr unsigned kPtySlaveLastMajor = 143;
const dev_t kPtyMaster = makedev(5, 2);

// An empty string is no number. Digits alone pass, so "self", ".", ".." and a signed "-1" are
// rejected.
bool isNumber(const char* text) {
    if (!*text) return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

// Lists the numeric names in a folder, which in /proc are process ids at the top and descriptor
// numbers under fd. A folder that cannot be opened, because the process has ended or belongs to
// another user, gives an empty list rather than an error.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* entry = readdir(d)) {
        if (isNumber(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(d);
    return names;
}

// The slave index a master descriptor serves, from its fdinfo; -1 when it does not say.
long ptyIndexOf(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    std::string line;
    const std::string key = "tty-index:";
    while (std::getline(in, line)) {
        // strtol skips the blanks after the key, so "tty-index:", a tab and "4" give 4.
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// If the file cannot be opened, getline leaves the name empty, and describeDeviceHolders then
// falls back to the pid alone.
std::string commandName(const std::string& processDir) {
    std::ifstream in(processDir + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

// Resolves the path to a device number, then walks the descriptors of the other processes and
// compares numbers instead of names, so a holder that opened the device through another path or a
// link is found too.
std::vector<DeviceHolder> findDeviceHolders(const std::string& devicePath,
                                            const std::string& procRoot) {
    std::vector<DeviceHolder> holders;
    struct stat device {};
    if (::stat(devicePath.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return holders;
    const unsigned deviceMajor = major(device.st_rdev);
    // The slave's index across its majors, 20 bits of minor for each: major 136, minor 4 gives 4,
    // and major 137, minor 3 gives 1048576 + 3 = 1048579. A device that is no pseudo-terminal
    // slave gets -1, which switches off the far-end test below.
    const long ptyIndex =
        deviceMajor >= kPtySlaveFirstMajor && deviceMajor <= kPtySlaveLastMajor
            ? static_cast<long>((deviceMajor - kPtySlaveFirstMajor) << 20 | minor(device.st_rdev))
            : -1;
    const std::string self = std::to_string(::getpid());

    for (const std::string& pid : entries(procRoot)) {
        if (pid == self) continue;
        const std::string processDir = procRoot + "/" + pid;
        bool holds = false;
        bool farEnd = false;
        for (const std::string& fd : entries(processDir + "/fd")) {
            const std::string link = processDir + "/fd/" + fd;
            // Sockets, pipes and anonymous files link to no path; only paths can be the device.
            char target[16] = {};
            // The first character decides, so a target cut to 15 characters is good enough. A
            // descriptor closed since the listing fails here and is skipped.
            if (::readlink(link.c_str(), target, sizeof target - 1) <= 0 || target[0] != '/')
                continue;
            struct stat opened {};
            // stat follows the link to the opened device itself; lstat would describe the link.
            if (::stat(link.c_str(), &opened) != 0 || !S_ISCHR(opened.st_mode)) continue;
            if (opened.st_rdev == device.st_rdev) holds = true;
            // The test for ptyIndex >= 0 must stay: ptyIndexOf also answers -1 when it finds no
            // index, and two -1 values would count as a match.
            if (ptyIndex >= 0 && opened.st_rdev == kPtyMaster &&
                ptyIndexOf(processDir + "/fdinfo/" + fd) == ptyIndex) {
                farEnd = true;
            }
        }
        // Decided after the whole descriptor list, since the master may come after the slave.
        if (holds && !farEnd) holders.push_back({std::atoi(pid.c_str()), commandName(processDir)});
    }
    // readdir promises no order, and the names are text, in which "1000" sorts before "999"; the
    // numbers are compared instead.
    std::sort(holders.begin(), holders.end(),
              [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
    return holders;
}

#else

std::vector<DeviceHolder> findDeviceHolders(const std::string&, const std::string&) {
    return {};
}

#endif  // _WIN32

std::string describeDeviceHolders(const std::vector<DeviceHolder>& holders) {
    std::string text;
    for (const DeviceHolder& holder : holders) {
        if (!text.empty()) text += ", ";
        const std::string pid = "pid " + std::to_string(holder.pid);
        text += holder.program.empty() ? pid : holder.program + " (" + pid + ")";
    }
    return text;
}
