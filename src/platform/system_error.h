// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operating system's own words for an error number. system_error.cpp is the POSIX half,
// system_error_win32.cpp the Windows one.

#include <string>

/** The system's message for `error` (errno on POSIX, a GetLastError code on Windows), as UTF-8
 *  without a trailing full stop or line break; "error N" where Windows has no message. */
std::string systemErrorText(int error);
