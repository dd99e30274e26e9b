// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Connecting and disconnecting: the port field's text, "COMPORT.txt", and the quit bytes.

#include <optional>
#include <string>

#include "link/controller_link.h"

class Notifier;

/** File in the working directory that remembers the last port name, without a line end. */
constexpr const char* comPortFileName = "COMPORT.txt";

/** The name actually opened for a port field text: leading and trailing white space is not
 *  part of the name; COM names keep their first six characters ("COM123X" opens COM123); a
 *  device path is used whole, since a cut path opens nothing. */
std::string portNameToOpen(const std::string& fieldText);

/**
 * Writes `fieldText` as typed to `comPortFile` (a temporary file renamed over it, so the file
 * is never half written), then opens the port named by portNameToOpen at 9600 baud without
 * parity. On failure shows "Failed to connect to comport!" with a second line naming the port
 * and the reason, and a third when the attempt closed a working connection; the link is then
 * disconnected. Every attempt clears `lost`. Returns whether the link is connected afterwards.
 */
bool connectToController(ControllerLink& link, const std::string& fieldText,
                         const std::string& comPortFile, Notifier& notifier);

/** Sends Q T Q T five times (only if the port is open), closes the port and clears `connected`
 *  and `lost`. False when the quit bytes should have gone out but did not (the line was lost
 *  or a stop was requested); true when they went out or no port was open. */
bool disconnect(ControllerLink& link);

/** First line of `comPortFile` (up to the first line end), or nothing when it cannot be read. */
std::optional<std::string> readLastPortName(const std::string& comPortFile);
