// Win32 twin of atomic_file.cpp. Paths are UTF-8 (the programs run with the UTF-8 code page)
// and are opened through the wide-character calls.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

#include "platform/atomic_file.h"

namespace {

// Reads and replaces whole files through the Win32 wide-character calls. Both write overloads end
// in writeBytes, which fills a temporary file beside the target, flushes it, closes it and moves
// it over the target; a failed step deletes the temporary file and returns the system's message.
// Reading collects blocks up to a limit and reports the length separately. Error codes have to be
// picked up right after the failing call, since further system calls can overwrite them.
std::wstring widePath(const std::string& path) {
    // MultiByteToWideChar treats a length of 0 as an error, so an empty path is answered here.
    // With an explicit length the count excludes a terminator, and the string supplies its own.
    if (path.empty()) return std::wstring();
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    return wide;
}

std::string systemMessage(DWORD error) {
    wchar_t text[256] = {};
    // IGNORE_INSERTS is needed because no arguments are passed for placeholders in the message. A
    // text that does not fit the buffer gives n = 0 and ends in the numeric fallback.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, text, 256, nullptr);
    std::string out;
    if (n > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0,
                                             nullptr, nullptr);
        out.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr,
                            nullptr);
    }
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied". If nothing is left, error 5 reads "error 5".
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' ')) {
        out.pop_back();
    }
    return out.empty() ? "error " + std::to_string(error) : out;
}

FileResult failure(DWORD error) {
    return {false, systemMessage(error)};
}

FileResult isFolder() {
    return {false, "Is a directory"};
}

bool folderExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
    // test a missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A fresh name beside the target; CREATE_NEW makes sure no other file is taken over.
HANDLE createTemporary(const std::wstring& target, std::wstring& name) {
    static std::atomic<unsigned> counter{0};
    const auto slash = target.find_last_of(L"\\/");
    const std::wstring prefix = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    const std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For target "maps\a.bin", process 120 and counter 7 this gives "maps\.a.bin.tmp-120-7".
        // Staying in the same folder keeps the later move on one volume.
        name = prefix + L"." + base + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++);
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name collision is worth another try; other errors go back at once, with the code
        // left for the caller's GetLastError.
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE h, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes at least three calls. The loop advances by what was really written, and a
        // write of 0 bytes counts as failure, or it could spin forever.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

FileResult writeBytes(const std::string& path, const uint8_t* data, std::size_t size) {
    const std::wstring target = widePath(path);
    // Checked up front to give a clear reason; opening or replacing a folder would otherwise fail
    // with a less telling system error.
    if (folderExists(target)) return isFolder();

    std::wstring temporary;
    HANDLE h = createTemporary(target, temporary);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
    // The error code is passed as an argument, so it is read before CloseHandle and DeleteFileW
    // run. The handle must be closed first, because it was opened without sharing and blocks the
    // delete.
    const auto abandon = [&](DWORD error) {
        CloseHandle(h);
        DeleteFileW(temporary.c_str());
        return failure(error);
    };
    if (!writeAll(h, data, size)) return abandon(GetLastError());
    // On disk before the rename, so the new name never points at a file still in the cache.
    if (!FlushFileBuffers(h)) return abandon(GetLastError());
    // The move would fail with a sharing violation while this handle is open.
    CloseHandle(h);
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return failure(error);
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
    const std::wstring wide = widePath(path);
    if (folderExists(wide)) return isFolder();
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
    LARGE_INTEGER length{};
    const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &length);
    // Read up to one byte past the limit, so a longer file is recognised whatever the size says.
    const std::size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
    uint8_t buffer[4096];
    while (bytes.size() < wanted) {
        const DWORD chunk = static_cast<DWORD>(std::min(sizeof buffer, wanted - bytes.size()));
        DWORD n = 0;
        if (!ReadFile(h, buffer, chunk, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) break;  // the writer of a pipe is done
            CloseHandle(h);
            return failure(error);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    CloseHandle(h);
    // The larger value wins: the reported length covers a file cut off at the limit, and the byte
    // count covers pipes, which contribute 0 here, or a file that grew meanwhile.
    size = std::max<std::size_t>(bytes.size(),
                                 regular ? static_cast<std::size_t>(length.QuadPart) : 0);
    return {true, {}};
}

#endif  // _WIN32
