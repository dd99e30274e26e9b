// SPDX-License-Identifier: GPL-3.0-or-later
// Win32 twin of file_calls.cpp. Paths are UTF-8 (the programs run with the UTF-8 code page)
// and are opened through the wide-character calls.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>

#include "platform/file_calls.h"
#include "platform/system_error.h"

namespace {

// Carries out file operations with Win32 calls, converting each UTF-8 path to UTF-16 on the way in
// and GetLastError codes to text on the way out. A replacement is written through createNew and
// writeAll, flushed, closed and then moved over the target by renameOver. The steps for
// permissions and for the folder do nothing here and report no failure, so a caller can run the
// same sequence on both systems. A SystemFile keeps its HANDLE as an integer in m_handle, with -1
// for closed.
std::wstring widePath(const std::string& path) {
    if (path.empty()) return std::wstring();
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    return wide;
}

FileResult failure(DWORD error) {
    return {false, systemErrorText(static_cast<int>(error))};
}

FileResult success() {
    return {true, {}};
}

// Worded here because a refused folder is found from its attributes, with no system error code to
// translate.
FileResult isFolder() {
    return {false, "Is a directory"};
}

bool folderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    // The failure value has all bits set, the folder bit included, so without the first test a
    // missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// Leaves exists and permissions as they were; keepPermissionsOf does not read them on this system.
FileResult fileToReplace(const std::string& path, ReplacedFile& target) {
    if (folderExists(path)) return isFolder();
    target.path = path;
    return success();
}

unsigned long processId() {
    return GetCurrentProcessId();
}

void removeFile(const std::string& path) {
    DeleteFileW(widePath(path).c_str());
}

FileResult renameOver(const std::string& from, const std::string& to) {
    // Without the replace flag, an existing target makes the move fail. Copying is not allowed
    // either, so a move to another volume fails instead of turning into a slow copy that can stop
    // halfway.
    if (!MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failure(GetLastError());
    }
    return success();
}

void syncFolderOf(const std::string&) {
    // MOVEFILE_WRITE_THROUGH has made the rename durable.
}

FileResult SystemFile::openToRead(const std::string& path, std::size_t& regularSize) {
    close();
    // CreateFileW without backup semantics refuses a folder with an access error; asking first
    // gives the true reason.
    if (folderExists(path)) return isFolder();
    // Others may read and write the file meanwhile, but without delete sharing it cannot be
    // deleted or renamed while this handle is open.
    HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
    m_handle = reinterpret_cast<std::intptr_t>(h);
    LARGE_INTEGER length{};
    // The size is asked for disk files only; a pipe or a console reports 0.
    const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &length);
    regularSize = regular ? static_cast<std::size_t>(length.QuadPart) : 0;
    return success();
}

FileResult SystemFile::createNew(const std::string& path, bool& taken) {
    close();
    // CREATE_NEW fails if the name exists, so test and creation are one step. Share mode 0 keeps
    // other openers out until close, so the file must be closed before renameOver can move it.
    HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read at once, since a later system call may overwrite the code.
        const DWORD error = GetLastError();
        taken = error == ERROR_FILE_EXISTS;
        return failure(error);
    }
    m_handle = reinterpret_cast<std::intptr_t>(h);
    taken = false;
    return success();
}

FileResult SystemFile::read(uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    DWORD n = 0;
    if (!ReadFile(handleOf(m_handle), buffer, static_cast<DWORD>(size), &n, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE) return success();  // the writer of a pipe is done
        return failure(error);
    }
    got = n;
    return success();
}

FileResult SystemFile::writeAll(const uint8_t* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large buffers go out in pieces of at most 1 GiB: 2.5
        // GiB takes two full pieces and a half one.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handleOf(m_handle), data, chunk, &written, nullptr) || written == 0) {
            return failure(GetLastError());
        }
        data += written;
        size -= written;
    }
    return success();
}

FileResult SystemFile::keepPermissionsOf(const ReplacedFile&) {
    return success();  // a new file takes the folder's permissions
}

FileResult SystemFile::flushToDisk() {
    if (!FlushFileBuffers(handleOf(m_handle))) return failure(GetLastError());
    return success();
}

FileResult SystemFile::close() {
    // INVALID_HANDLE_VALUE is also -1, so the closed mark cannot collide with a handle that
    // opened.
    if (m_handle == -1) return success();
    // A handle that was written and flushed closes; the result would tell nothing new.
    CloseHandle(handleOf(m_handle));
    m_handle = -1;
    return success();
}

#endif  // _WIN32
