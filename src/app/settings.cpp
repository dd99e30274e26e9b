// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include <cstdlib>

std::string websiteAddress() {
    if (const char* fromEnvironment = std::getenv("TCU_WEBSITE")) return fromEnvironment;
    return "www.quorvex.example";
}
