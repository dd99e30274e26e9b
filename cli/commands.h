// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of tcu-cli. Each takes the arguments after its name and returns the exit status.

#include <string>

#include "link/load_from_chip.h"
#include "model/control_settings.h"
#include "model/notifier.h"
#include "model/tuning_model.h"

namespace cli {

int portsCommand(int argc, char** argv);
int writeCommand(int argc, char** argv);
int sendCommand(int argc, char** argv);
int verifyCommand(int argc, char** argv);
int readCommand(int argc, char** argv);
int dumpCommand(int argc, char** argv);
int showCommand(int argc, char** argv);
int logCommand(int argc, char** argv);
int diffCommand(int argc, char** argv);

/** Load Map From Chip on a connected link, with a progress bar. The load's messages are left
 *  in `messages`; the stop request of `stop` ends it. */
LoadResult readControllerMemory(ControllerLink& link, StopFlag& stop, RecordingNotifier& messages);
/** The exit status of a load that brought no image. */
int exitStatusOf(const LoadResult& result);

}  // namespace cli
