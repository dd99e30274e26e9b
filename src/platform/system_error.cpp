// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_error.h"
#ifndef _WIN32  // the Windows twin is system_error_win32.cpp

#include <cstring>

std::string systemErrorText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

#endif  // _WIN32
