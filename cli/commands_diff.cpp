// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli diff: what differs between two PC map files, or between a map file and a controller.

#include <cstdio>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "files/map_diff.h"
#include "files/map_file.h"
#include "link/load_from_chip.h"
#include "model/solenoid_table_rules.h"

namespace cli {

namespace {

// Compares two maps, A and B, item by item and prints what differs. A comes from a file; B is a
// second file or, when a port is given, the controller's memory. Each side is brought into the
// same pair of model and settings, so one comparison serves both forms, and the exit status
// follows from whether its list is empty. A has to be opened first, because a controller read
// fills what the controller lacks from A.
const char kDiffHelp[] =
    "Usage: tcu-cli diff A.txt B.txt\n"
    "       tcu-cli diff MAPFILE --port PORT\n"
    "List every item whose stored value differs between two PC map files, or between MAPFILE\n"
    "and the controller (read as `tcu-cli read` does), one line each as NAME: A -> B: settings\n"
    "by name, shift points in km/h and throttle %, RPM points in rpm and %, PWM and oil curve\n"
    "points in their units, and the solenoid table cells; then a summary. Settings no map\n"
    "file holds are not compared; a classic file without the extension block counts with the\n"
    "start-up values of the block's settings. The controller does not keep the red reference\n"
    "curves of the oil graphs; with --port they are taken from MAPFILE.\n";
const char kDiffExitStatus[] =
    "Exit status: 0 the two maps are equal; 1 they differ; 2 bad arguments, or a file or the\n"
    "port could not be used; 4 the controller's memory could not be read (or reading it was\n"
    "stopped).\n";

// The operand count and the need for a port are fixed per shape, so each form of the call has its
// own. This one is also used when a lone MAPFILE comes without --port, hence a hint that names
// both forms.
const CommandShape kDiffFiles{
    "diff",   "pair of map files", 2, 2, false, false, "two map files, or MAPFILE and --port PORT",
    kDiffHelp};
const CommandShape kDiffPort{"diff",   "MAPFILE", 1, 1, true, false, "MAPFILE and --port PORT",
                             kDiffHelp};

constexpr int kExitEqual = 0;
constexpr int kExitMapsDiffer = 1;
// 1 means "they differ" here, so a file or port that cannot be used is reported as trouble.
constexpr int kExitTrouble = kExitUsage;

struct Map {
    TuningModel model;
    ControlSettings settings;
};

// Runs before the real parse, because the shape to parse with depends on the answer. It stops at
// "--", so in `diff -- --port x` both words are file names. The prefix test includes the equals
// sign, so "--portx" does not count as a port.
bool portGiven(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--port" || arg.rfind("--port=", 0) == 0) return true;
    }
    return false;
}

// The map file as Open Map from PC puts it into a window that has just started.
bool openMap(const std::string& path, Map& out) {
    const MapFileOpen opened = openMapFile(path, defaultTuningModel(), ControlSettings{});
    if (!opened.ok) {
        printError(opened.error);
        return false;
    }
    // A file that opened with problems is still compared; the warning goes to standard error and
    // stays out of the listing.
    if (const std::string problems = mapFileProblemsText(opened.map, path); !problems.empty())
        printError("warning: " + problems);
    out = {opened.map.model, opened.map.settings};
    return true;
}

// The controller's calibration as `tcu-cli read` saves it. What the controller does not keep
// comes from `file`, so it does not show as a difference. Returns -1 or the exit status.
int readController(const std::string& port, const Map& file, Map& out) {
    // Declared before the link, which keeps a pointer to the flag, so the flag is destroyed after
    // it.
    StopOnSignals signals;
    ControllerLink link;
    if (!openControllerLink(port, link, &signals.flag)) return kExitTrouble;
    RecordingNotifier messages;
    const LoadResult loaded = readControllerMemory(link, signals.flag, messages);
    printMessages(messages);
    if (!loaded.image) {
        const int status = exitStatusOf(loaded);
        // A link that is not connected gives 1, which would read as "they differ" here, so it
        // becomes 2. A failed read keeps its 4.
        return status == kExitCannotUse ? kExitTrouble : status;
    }
    LoadedMap map = loadedMapFrom(*loaded.image, file.model, file.settings, SolenoidTableState{});
    if (const std::string problems = map.problemsMessage(); !problems.empty())
        printError("warning: " + problems);
    // The read command does the same before saving, so B matches what a saved map would hold.
    rebuildSolenoidMasks(map.solenoids, map.model.solenoids);
    out = {std::move(map.model), std::move(map.settings)};
    return -1;
}

}  // namespace

int diffCommand(int argc, char** argv) {
    const bool withPort = portGiven(argc, argv);
    CommandLine line;
    const std::string problem =
        parseCommandLine(withPort ? kDiffPort : kDiffFiles, argc, argv, line);
    if (!problem.empty()) return usageError("diff", problem);
    // diff prints its own status table, since 1 has another meaning here than in the shared one.
    if (line.help) {
        std::printf("%s\n%s", kDiffHelp, kDiffExitStatus);
        return kExitOk;
    }

    Map a, b;
    if (!openMap(line.operands[0], a)) return kExitTrouble;
    std::string nameB;
    if (withPort) {
        if (const int status = readController(line.port, a, b); status >= 0) return status;
        nameB = "the controller on " + line.port;
    } else {
        if (!openMap(line.operands[1], b)) return kExitTrouble;
        nameB = line.operands[1];
    }

    const std::vector<MapDiffItem> items = diffMaps(a.model, a.settings, b.model, b.settings);
    // Printing starts once both sides are loaded, so a failed load leaves no partial listing.
    std::printf("A: %s\nB: %s\n", line.operands[0].c_str(), nameB.c_str());
    for (const MapDiffItem& item : items) std::printf("%s\n", mapDiffLine(item).c_str());
    std::printf("%s\n", mapDiffSummary(items).c_str());
    return items.empty() ? kExitEqual : kExitMapsDiffer;
}

}  // namespace cli
