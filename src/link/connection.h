#pragma once
// Connecting and disconnecting: the port field's text, "COMPORT.txt", and the quit bytes.

#include <optional>
#include <string>

#include "link/controller_link.h"

class Notifier;

/** File in the working directory that remembers the last port name, without a line end. */
constexpr const char* comPortFileName = "COMPORT.txt";

/** The name actually opened for a port field text: COM names keep their first six characters
 *  ("COM123X" opens COM123); a device path is used whole, since a cut path opens nothing. */
std::string portNameToOpen(const std::string& fieldText);

/**
 * Writes `fieldText` to `comPortFile`, then opens the port at 9600 baud without parity.
 * On failure shows "Failed to connect to comport!" and leaves the link disconnected.
 * Returns whether the link is connected afterwards.
 */
bool connectToController(ControllerLink& link, const std::string& fieldText,
                         const std::string& comPortFile, Notifier& notifier);

/** Sends Q T Q T five times (only if the port is open), closes it and clears `connected`. */
void disconnect(ControllerLink& link);

/** First line of `comPortFile` (up to the first line end), or nothing when it cannot be read. */
std::optional<std::string> readLastPortName(const std::string& comPortFile);
