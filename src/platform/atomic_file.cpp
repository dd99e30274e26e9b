#include "platform/atomic_file.h"
#ifndef _WIN32  // the Windows twin is atomic_file_win32.cpp

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

FileResult failure(int error) {
    return {false, std::strerror(error)};
}

// The file a write should replace: the target of a symbolic link, so the link survives.
std::string resolvedTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;  // a dangling link is replaced by the file
    std::string target = real;
    std::free(real);
    return target;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh name beside the target; O_EXCL makes sure no other file is taken over.
int createTemporary(const std::string& target, std::string& name) {
    static std::atomic<unsigned> counter{0};
    const auto slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + "." + base + ".tmp-" + std::to_string(getpid()) + "-" +
               std::to_string(counter++);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

FileResult writeBytes(const std::string& path, const uint8_t* data, std::size_t size) {
    const std::string target = resolvedTarget(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return failure(EISDIR);

    std::string temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) return failure(errno);
    const auto abandon = [&](int error) {
        close(fd);
        unlink(temporary.c_str());
        return failure(error);
    };
    if (exists && fchmod(fd, existing.st_mode & 07777) != 0) return abandon(errno);
    if (!writeAll(fd, data, size)) return abandon(errno);
    // On disk before the rename, so the new name never points at a file still in the cache.
    if (fsync(fd) != 0) return abandon(errno);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return failure(error);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return failure(error);
    }
    // Make the rename itself durable; a failure here leaves the new file in place.
    const int folder = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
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
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return failure(error);
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        return failure(EISDIR);
    }
    // Read up to one byte past the limit, so a longer file is recognised whatever fstat says
    // (pipes and some special files report no size).
    const std::size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
    uint8_t buffer[4096];
    while (bytes.size() < wanted) {
        const std::size_t chunk = std::min(sizeof buffer, wanted - bytes.size());
        const ssize_t n = read(fd, buffer, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            return failure(error);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(fd);
    size = std::max<std::size_t>(bytes.size(), S_ISREG(st.st_mode) ? st.st_size : 0);
    return {true, {}};
}
#endif  // _WIN32
