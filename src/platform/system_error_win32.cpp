// SPDX-License-Identifier: GPL-3.0-or-later
// Win32 twin of system_error.cpp: the system's message in UTF-8, whatever the code page.
#ifdef _WIN32

#include <windows.h>

#include "platform/system_error.h"

// Asks Windows for the message of an error code as UTF-16, converts it to UTF-8 and trims its end,
// falling back to the number when no text results.
std::string systemErrorText(int error) {
    const DWORD code = static_cast<DWORD>(error);
    wchar_t text[256] = {};
    // Some messages hold placeholders such as %1; no arguments are passed, so they must be left
    // unexpanded.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, 256, nullptr);
    std::string out;
    if (n > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0,
                                             nullptr, nullptr);
        out.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr,
                            nullptr);
    }
    // "Access is denied." followed by a line break becomes "Access is denied", ready to stand
    // inside a longer sentence.
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' ')) {
        out.pop_back();
    }
    return out.empty() ? "error " + std::to_string(code) : out;
}

#endif  // _WIN32
