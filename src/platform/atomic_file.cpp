// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of whole-file reads and writes, the same on both systems; the system calls they
// make are in file_calls.cpp and file_calls_win32.cpp.

#include "platform/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/file_calls.h"

namespace {

// A fresh name beside the target; createNew makes sure no other file is taken over.
FileResult createTemporary(SystemFile& file, const std::string& target, std::string& name) {
    static std::atomic<unsigned> counter{0};
    const auto slash = target.find_last_of(kPathSeparators);
    const std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    FileResult created;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + "." + base + ".tmp-" + std::to_string(processId()) + "-" +
               std::to_string(counter++);
        bool taken = false;
        created = file.createNew(name, taken);
        if (created.ok || !taken) return created;
    }
    return created;
}

FileResult writeBytes(const std::string& path, const uint8_t* data, std::size_t size) {
    ReplacedFile target;
    if (FileResult refused = fileToReplace(path, target); !refused.ok) return refused;

    SystemFile file;
    std::string temporary;
    if (FileResult created = createTemporary(file, target.path, temporary); !created.ok) {
        return created;
    }
    const auto discard = [&](FileResult failed) {
        removeFile(temporary);
        return failed;
    };
    const auto abandon = [&](FileResult failed) {
        file.close();
        return discard(failed);
    };
    if (FileResult r = file.keepPermissionsOf(target); !r.ok) return abandon(r);
    if (FileResult r = file.writeAll(data, size); !r.ok) return abandon(r);
    // On disk before the rename, so the new name never points at a file still in the cache.
    if (FileResult r = file.flushToDisk(); !r.ok) return abandon(r);
    if (FileResult r = file.close(); !r.ok) return discard(r);
    if (FileResult r = renameOver(temporary, target.path); !r.ok) return discard(r);
    // Make the rename itself durable; a failure here leaves the new file in place.
    syncFolderOf(target.path);
    return {true, {}};
}

}  // namespace

FileResult writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeBytes(path, bytes.data(), bytes.size());
}

FileResult writeFileAtomically(const std::string& path, const std::string& text) {
    return writeBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

FileResult readWholeFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                         std::size_t& size) {
    bytes.clear();
    size = 0;
    SystemFile file;
    std::size_t regularSize = 0;
    if (FileResult opened = file.openToRead(path, regularSize); !opened.ok) return opened;
    // Read up to one byte past the limit, so a longer file is recognised whatever its size says
    // (pipes and some special files report no size).
    const std::size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
    uint8_t buffer[4096];
    while (bytes.size() < wanted) {
        const std::size_t chunk = std::min(sizeof buffer, wanted - bytes.size());
        std::size_t n = 0;
        if (FileResult r = file.read(buffer, chunk, n); !r.ok) return r;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    file.close();
    size = std::max(bytes.size(), regularSize);
    return {true, {}};
}
