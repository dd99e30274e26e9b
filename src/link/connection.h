// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Connecting and disconnecting: the port field's text, "COMPORT.txt", and the quit bytes.

#include <optional>
#include <string>
#include <vector>

#include "link/controller_link.h"
#include "link/serial_port.h"

class Notifier;

/** File in the working directory that remembers the last port name, without a line end. */
constexpr const char* comPortFileName = "COMPORT.txt";

/** The name actually opened for a port field text: leading and trailing white space is not
 *  part of the name; COM names keep their first six characters ("COM123X" opens COM123); a
 *  device path is used whole, since a cut path opens nothing. */
std::string portNameToOpen(const std::string& fieldText);

/** The message of an operation that needs the port while the port field is empty. */
std::string noPortChosenMessage();

/**
 * Opens the port named by portNameToOpen at 9600 baud without parity, after writing
 * `fieldText` as typed to `comPortFile` (a temporary file renamed over it, so the file is never
 * half written) unless the port memory is off. On a failed open shows "Failed to connect to
 * comport!" with a second line naming the port and the reason (a busy port with the programs
 * holding it), and a third when the attempt closed a working connection; the link is then
 * disconnected. Every attempt clears `lost`. Returns whether the link is connected afterwards.
 * An empty field is no attempt: it shows noPortChosenMessage(), leaves the link and the file
 * as they were and returns false.
 */
bool connectToController(ControllerLink& link, const std::string& fieldText,
                         const std::string& comPortFile, Notifier& notifier);

/** Sends Q T Q T five times (only if the port is open), closes the port and clears `connected`
 *  and `lost`. False when the quit bytes should have gone out but did not (the line was lost
 *  or a stop was requested); true when they went out or no port was open. */
bool disconnect(ControllerLink& link);

/** First line of `comPortFile` (up to the first line end), or nothing when it cannot be read. */
std::optional<std::string> readLastPortName(const std::string& comPortFile);

/** Switches whether connecting remembers the port field in its file (on unless switched off).
 *  A demo run switches it off: its port is the simulator's, and the next ordinary start must
 *  still find the user's own port. */
void setPortMemory(bool on);

/**
 * The port the port field starts with: the remembered one (when it names a port); else, when
 * exactly one USB serial adapter is among `present`, that adapter; else "" and the user picks.
 * A built-in or unknown port is never guessed: a transfer to it would program whatever device
 * it leads to.
 */
std::string startPortName(const std::optional<std::string>& remembered,
                          const std::vector<DescribedPort>& present);
