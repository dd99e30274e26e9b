// SPDX-License-Identifier: GPL-3.0-or-later
// Windows twins of the console and file checks of cli_support.cpp: Ctrl-C through the console's
// control handler, the progress bar on a console with escape sequences, the output folder check.
#ifdef _WIN32

#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "cli_support.h"

namespace cli {

namespace {

// Set by the console's control handler (its own thread), taken by the watcher.
std::atomic<int> g_pendingSignal{0};

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            g_pendingSignal = SIGINT;
            return TRUE;
        case CTRL_BREAK_EVENT:
            g_pendingSignal = SIGBREAK;
            return TRUE;
        default:
            // Closing the console or logging off ends the program after this returns.
            g_pendingSignal = SIGTERM;
            Sleep(2000);  // time for the worker to leave programming mode
            return FALSE;
    }
}

std::wstring widePath(const std::string& path) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    return wide;
}

}  // namespace

bool outputWritable(const std::string& path) {
    const DWORD target = GetFileAttributesW(widePath(path).c_str());
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY)) {
        printError("cannot write " + path + ": it is a folder.");
        return false;
    }
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const DWORD attributes = GetFileAttributesW(widePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        printError("cannot write " + path + ": no such folder (" + folder + ").");
        return false;
    }
    return true;
}

// The bar needs a console that understands escape sequences (Windows 10 and later).
ProgressBar::ProgressBar(std::string title) : m_title(std::move(title)), m_active(false) {
    if (!_isatty(_fileno(stderr))) return;
    HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    m_active = GetConsoleMode(console, &mode) &&
               SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

StopOnSignals::StopOnSignals() {
    g_pendingSignal = 0;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    m_watcher = std::thread([this] {
        while (!m_done.load()) {
            const int sig = g_pendingSignal.exchange(0);
            if (sig == 0) {
                Sleep(100);
                continue;
            }
            if (m_signal.exchange(sig) != 0) {
                // Asked twice: the user wants out now.
                std::_Exit(128 + sig);
            }
            std::fputs("\ntcu-cli: stopping after the current frame...\n", stderr);
            flag.request();
        }
    });
}

StopOnSignals::~StopOnSignals() {
    m_done = true;
    m_watcher.join();
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

}  // namespace cli

#endif  // _WIN32
