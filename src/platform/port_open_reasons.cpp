// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/port_open_reasons.h"

#include "platform/system_error.h"

// Turns the reason stored in an OpenError into a phrase for the user. Most reasons have fixed
// words; a busy port adds the holders' text, and Other leaves the switch to fetch the system's
// message for systemError.
std::string openFailureReason(const OpenError& error) {
    switch (error.failure) {
        case OpenFailure::None:
            return "";
        case OpenFailure::NoName:
            return "no port name given";
        case OpenFailure::NoSuchPort:
            return "no such port";
        case OpenFailure::InUse:
            // With holders "minicom (pid 4321)" the text ends in that name; without them the
            // sentence stops before the colon.
            return error.holders.empty() ? "in use by another program"
                                         : "in use by another program: " + error.holders;
        case OpenFailure::PermissionDenied:
#ifdef _WIN32
            return "access denied";
#else
            // Group membership is taken up at login, so the command alone does not help the
            // running session.
            return "permission denied (join the dialout group: sudo usermod -aG dialout $USER, "
                   "then log out and in again)";
#endif
        case OpenFailure::NotSerialPort:
            return "not a serial port";
        case OpenFailure::SettingsRefused:
            return "the port refused the line settings (8 data bits, one stop bit, the speed "
                   "and parity asked for)";
        case OpenFailure::Other:
            break;
    }
    return "the system reports: " + systemErrorText(error.systemError);
}
