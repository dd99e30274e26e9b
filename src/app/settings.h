// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Configuration values of the window that are not part of the calibration.

#include <string>

/** The maker's web address shown by Support / Website. TCU_WEBSITE in the environment
 *  overrides the built-in value. */
std::string websiteAddress();

/** The folder the Graph page's log was last saved in, from the settings file
 *  (settingsFilePath()); "" when none was saved yet. */
std::string graphLogFolder();
/** Keeps `folder` in the settings file as the folder of the Graph page's last saved log.
 *  Returns "" or why the settings file could not be written. */
std::string rememberGraphLogFolder(const std::string& folder);
