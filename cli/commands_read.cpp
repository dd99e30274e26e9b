// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli read, tcu-cli dump, and the load they and verify share.

#include <cstdio>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "files/map_file.h"
#include "link/load_from_chip.h"
#include "platform/atomic_file.h"

namespace cli {

namespace {

// Reads the controller's memory and saves it, either converted into a PC map file or as raw bytes.
// Both commands check the output path, then load through one helper that opens the port, runs the
// load with a progress bar and prints its messages; a file is written only when that brought an
// image. The load itself and its mapping to an exit status are also open to other commands, which
// bring their own connected link and stop flag.
const char kReadHelp[] =
    "Usage: tcu-cli read --port PORT -o MAPFILE\n"
    "Load Map From Chip and save the result as a PC map file (the classic 621 bytes and\n"
    "the extension block): the file the window writes after Load Map From Chip and Save Map\n"
    "To PC, the solenoid table's rules included.\n"
    "The firmware version and the error codes the controller holds are printed. An existing\n"
    "MAPFILE is replaced only once the new one is complete. --output=MAPFILE works as well.\n";
const CommandShape kRead{"read", "", 0, 0, true, true, "--port PORT and -o MAPFILE", kReadHelp};

const char kDumpHelp[] =
    "Usage: tcu-cli dump --port PORT -o IMAGE\n"
    "Read the controller's memory (as Load Map From Chip does) and write the bytes of\n"
    "addresses 0 to 1025 to IMAGE, 1026 bytes, address 0 first (the format of\n"
    "`tcu-sim --load-memory`). Nothing is written unless every address arrived intact.\n";
const CommandShape kDump{"dump", "", 0, 0, true, true, "--port PORT and -o IMAGE", kDumpHelp};

// The load's gauge runs 0..80 while the dump comes in, 100 at the end, and drops back to 0
// when an attempt starts again.
class LoadProgress {
public:
    // Reports for other gauges are ignored, and so is anything after the end was reached, so a
    // late report cannot pull a full bar back.
    void operator()(const Progress& p) {
        if (p.gauge != kLoadGauge || m_finished) return;
        if (p.value >= 100) {
            m_finished = true;
            m_bar.show(100);
            return;
        }
        // Only a fall from above 0 counts as a new attempt. With reports 0, 40, 0, 0, 16 the
        // attempt goes from 1 to 2 once, as the second 0 in a row finds the last value already 0.
        if (p.value == 0 && m_last > 0) ++m_attempt;
        m_last = p.value;
        // Stretches 0..80 over the whole bar: 20 draws 25 percent, 40 draws 50. A value between 81
        // and 99 would pass 100 and is clamped by the bar.
        m_bar.show(p.value * 100 / 80,
                   m_attempt > 1 ? "attempt " + std::to_string(m_attempt) : std::string());
    }
    void clear() { m_bar.clear(); }

private:
    ProgressBar m_bar{"Reading memory"};
    int m_last = 0;
    int m_attempt = 1;
    bool m_finished = false;
};

// Opens the port and reads the controller. The exit status when it did not work, else -1.
int loadFrom(const std::string& port, LoadResult& out) {
    // Lives only as long as the load: once this function returns, Ctrl-C no longer becomes a stop
    // request, so converting and saving are not covered by it.
    StopOnSignals signals;
    ControllerLink link;
    if (!openControllerLink(port, link, &signals.flag)) return kExitCannotUse;
    RecordingNotifier messages;
    out = readControllerMemory(link, signals.flag, messages);
    printMessages(messages);
    // A return of -1 guarantees that `out` holds an image; the callers dereference it without a
    // further check.
    return out.image ? -1 : exitStatusOf(out);
}

}  // namespace

LoadResult readControllerMemory(ControllerLink& link, StopFlag& stop, RecordingNotifier& messages) {
    LoadProgress progress;
    // The progress object holds a bar that cannot be copied, so the context gets a reference to
    // it. It is declared first and therefore outlives the context.
    LinkContext context(link, messages, stop, std::ref(progress));
    LoadResult result = loadMapFromController(context);
    // The bar is removed before returning, so the messages callers print next do not land on its
    // line.
    progress.clear();
    return result;
}

int exitStatusOf(const LoadResult& result) {
    switch (result.end) {
        case LoadEnd::Loaded:
            return kExitOk;
        case LoadEnd::NotConnected:
            return kExitCannotUse;
        // Every other ending counts as a failed read, a load stopped by the user included.
        default:
            return kExitReadFailed;
    }
}

int readCommand(int argc, char** argv) {
    CommandLine line;
    if (const int status = takeCommandLine(kRead, argc, argv, line); status >= 0) return status;
    // Tested before the port is opened, so a bad path costs no controller read.
    if (!outputWritable(line.output)) return kExitCannotUse;
    LoadResult loaded;
    if (const int status = loadFrom(line.port, loaded); status >= 0) return status;

    // Load Map From Chip into a window that has just started, then Save Map To PC.
    LoadedMap map =
        loadedMapFrom(*loaded.image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
    if (const std::string problems = map.problemsMessage(); !problems.empty())
        printError("warning: " + problems);
    // Must come before the save, so that the file is written with the solenoid table's rules
    // applied.
    rebuildSolenoidMasks(map.solenoids, map.model.solenoids);
    const MapFileSave saved = saveMapFile(line.output, map.model, map.settings);
    if (!saved.ok()) {
        printError(saved.message);
        return kExitCannotUse;
    }
    std::printf("read the map from %s into %s\n%s\n", line.port.c_str(), line.output.c_str(),
                map.firmwareVersion.c_str());
    // The error log starts each code on a new line.
    std::printf("Error codes:%s\n", map.errorLog.empty() ? " none" : map.errorLog.c_str());
    return kExitOk;
}

int dumpCommand(int argc, char** argv) {
    CommandLine line;
    if (const int status = takeCommandLine(kDump, argc, argv, line); status >= 0) return status;
    if (!outputWritable(line.output)) return kExitCannotUse;
    LoadResult loaded;
    if (const int status = loadFrom(line.port, loaded); status >= 0) return status;
    // Refers into `loaded`, which has to stay alive until the bytes are written.
    const MemoryImage& image = *loaded.image;
    // The bytes go out without header or conversion, so the offset in the file is the address: the
    // last of the 1026 bytes is address 1025.
    const FileResult written =
        writeFileAtomically(line.output, std::vector<uint8_t>(image.begin(), image.end()));
    if (!written.ok) {
        printError("cannot write " + line.output + ": " + written.reason);
        return kExitCannotUse;
    }
    std::printf("dumped %zu bytes from %s into %s\n", image.size(), line.port.c_str(),
                line.output.c_str());
    return kExitOk;
}

}  // namespace cli
