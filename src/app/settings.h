// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Configuration values of the window that are not part of the calibration.

#include <string>

/** The maker's web address shown by Support / Website. TCU_WEBSITE in the environment
 *  overrides the built-in value. */
std::string websiteAddress();
