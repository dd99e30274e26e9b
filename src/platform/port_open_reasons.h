// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a serial port did not open, in the terms a user can act on, and the words for each reason.
// The system files of the serial port only map their error numbers to a reason.

#include <string>

/** Why an Open failed, in the terms a user can act on. */
enum class OpenFailure {
    None,              ///< the last Open succeeded (or none ran)
    NoName,            ///< no port name was given
    NoSuchPort,        ///< the name names no device, or the device is not there
    InUse,             ///< another program (or another tuner) has the port open
    PermissionDenied,  ///< the user may not open the device
    NotSerialPort,     ///< the path is a file or device that is not a serial line
    SettingsRefused,   ///< the line refused 8N1 at the requested speed and parity
    Other,             ///< any other operating-system error (see OpenError::systemError)
};

/** The reason of the last failed Open, with the operating-system error behind it (0 if none). */
struct OpenError {
    OpenFailure failure = OpenFailure::None;
    int systemError = 0;
    /** For InUse: the programs found holding the port ("minicom (pid 4321)"), or "". */
    std::string holders;
};

/** The reason of `error` in plain words, with what to do about it where the user can (joining
 *  the dialout group on Linux) and the programs holding a busy port where they are known; the
 *  system's own words for Other. Empty for OpenFailure::None. */
std::string openFailureReason(const OpenError& error);
