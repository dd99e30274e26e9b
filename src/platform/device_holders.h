// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which other programs have a device open, so that a busy serial port can be refused with the
// program that holds it. Linux reads /proc; Windows refuses a second opener of a COM port by
// itself and names no holder.

#include <string>
#include <vector>

/** A process that has a device open. */
struct DeviceHolder {
    int pid = 0;
    std::string program;  ///< its command name ("minicom"); "" when it cannot be read
};

/**
 * The processes other than this one that have the character device `devicePath` open, in pid
 * order, read from `procRoot` (/proc unless a test gives a made-up tree). A process that holds
 * the master side of the same pseudo-terminal is the line's far end (a simulated controller, a
 * virtual machine's serial port) and does not count. Processes whose open files this user may
 * not see are not found. Empty when `devicePath` is no character device, and on Windows.
 */
std::vector<DeviceHolder> findDeviceHolders(const std::string& devicePath,
                                            const std::string& procRoot = "/proc");

/** "minicom (pid 4321)", several joined by ", "; "pid 4321" for a process without a name. */
std::string describeDeviceHolders(const std::vector<DeviceHolder>& holders);
