// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_calls.h"
#ifndef _WIN32  // the Windows twin is file_calls_win32.cpp

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/system_error.h"

namespace {

// Carries out file operations with POSIX calls and turns a failing errno into a FileResult with
// the system's text. For a replacement, fileToReplace settles the real target and its mode,
// createNew, writeAll, keepPermissionsOf and flushToDisk fill a new file, and after close,
// renameOver puts it in place and syncFolderOf secures the folder entry. A SystemFile owns one
// descriptor in m_handle, where a negative value means closed; opening or creating first closes
// what it held.
FileResult failure(int error) {
    return {false, systemErrorText(error)};
}

FileResult success() {
    return {true, {}};
}

// The file a write should replace: the target of a symbolic link, so the link survives.
std::string resolvedTarget(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. A path that does not exist comes
    // back unchanged.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;  // a dangling link is replaced by the file
    // realpath allocated the text because it was given no buffer, so it is copied and then freed.
    std::string target = real;
    std::free(real);
    return target;
}

// "a.txt" gives ".", "/a.txt" gives "/", and "/etc/a.txt" gives "/etc". The root needs its own
// case because cutting at slash 0 would leave an empty name.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileResult fileToReplace(const std::string& path, ReplacedFile& target) {
    target.path = resolvedTarget(path);
    struct stat existing {};
    target.exists = stat(target.path.c_str(), &existing) == 0;
    if (target.exists && S_ISDIR(existing.st_mode)) return failure(EISDIR);
    // Drops the file-type bits: 0100644 becomes 0644. For a missing file the zeroed struct gives
    // 0, which keepPermissionsOf ignores because exists is false.
    target.permissions = existing.st_mode & 07777;
    return success();
}

unsigned long processId() {
    return static_cast<unsigned long>(getpid());
}

void removeFile(const std::string& path) {
    unlink(path.c_str());
}

// Replaces the target in one step, so a reader sees the old file or the new one. Both paths must
// be on the same file system, or rename fails.
FileResult renameOver(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return failure(errno);
    return success();
}

void syncFolderOf(const std::string& path) {
    const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the file does not cover its name, which is an entry in the folder; that is why the
    // folder is synced separately.
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

FileResult SystemFile::openToRead(const std::string& path, std::size_t& regularSize) {
    close();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    // Stored before the checks, so that a failure below leaves the descriptor owned by the object
    // and closed by a later close or the destructor.
    m_handle = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0) return failure(errno);
    // Opening a folder for reading succeeds on POSIX, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) return failure(EISDIR);
    regularSize = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    return success();
}

FileResult SystemFile::createNew(const std::string& path, bool& taken) {
    close();
    // O_EXCL makes the existence test and the creation one step, so two programs cannot both
    // create the name. The process's umask narrows 0666.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        taken = error == EEXIST;
        return failure(error);
    }
    m_handle = fd;
    taken = false;
    return success();
}

FileResult SystemFile::read(uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(m_handle), buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return success();
        }
        // A signal that interrupts the read before data arrives is no failure; the loop tries
        // again.
        if (errno != EINTR) return failure(errno);
    }
}

FileResult SystemFile::writeAll(const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(static_cast<int>(m_handle), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(errno);
        }
        // write may take less than it was given: if 4096 of 10000 bytes go out, the next pass
        // offers the remaining 5904.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return success();
}

FileResult SystemFile::keepPermissionsOf(const ReplacedFile& target) {
    // fchmod sets the bits exactly, without the umask that applied at creation.
    if (target.exists && fchmod(static_cast<int>(m_handle), target.permissions) != 0) {
        return failure(errno);
    }
    return success();
}

FileResult SystemFile::flushToDisk() {
    if (fsync(static_cast<int>(m_handle)) != 0) return failure(errno);
    return success();
}

FileResult SystemFile::close() {
    if (m_handle < 0) return success();
    const int fd = static_cast<int>(m_handle);
    // Forgotten before the call, because Linux releases the descriptor even when close reports an
    // error. A second close could hit a number that has been reused.
    m_handle = -1;
    if (::close(fd) != 0) return failure(errno);
    return success();
}

#endif  // _WIN32
