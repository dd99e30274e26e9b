// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli send, tcu-cli verify.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli_support.h"
#include "commands.h"
#include "files/backups.h"
#include "files/map_file.h"
#include "link/link_worker.h"
#include "link/memory_layout.h"
#include "model/field_table.h"
#include "model/solenoid_table_rules.h"
#include "transfers/send_plan.h"
#include "transfers/transfer_checks.h"
#include "transfers/transfers.h"
#include "transfers/verified_send.h"

namespace cli {

namespace {

// Two commands share one preparation: the map file is opened over start-up values, its solenoid
// masks are rebuilt and its fields are checked, and only then is the serial port opened. The send
// command reads the controller if verification or a backup needs it, saves the backup from that
// image, and hands model, settings and image to sendAndVerify, whose result becomes messages and
// an exit status. The verify command plans the same full send without writing it and compares the
// plan with what it reads. Preparation steps return -1 to go on or an exit status that the caller
// passes straight back.
const char kSendHelp[] =
    "Usage: tcu-cli send MAPFILE --port PORT [--backup DIR] [--changes] [--no-verify]\n"
    "Send Map To Chip with the values of the PC map file MAPFILE: the bytes on the line are\n"
    "those the window sends after Open Map from PC and Send Map To Chip. The settings of the\n"
    "file's extension block (the torque converter teeth, the CH9 column of the solenoid table,\n"
    "the A650E slopes, the overdrive gear, the momentary signal) are sent as well; a classic\n"
    "621-byte file without the block sends their start-up values. Every field is checked\n"
    "first; a field that cannot be sent stops the send before the first byte.\n"
    "The controller is read before the send and again after it: every address the send\n"
    "writes must then hold what it sent, every other address what the first read found\n"
    "(the error flags excepted). Bytes that differ are written again and checked again, up\n"
    "to three rounds; what still differs is listed and the exit status is 5.\n"
    "--changes writes only the bytes that differ from what the full send would leave (each\n"
    "write frame four times, in one programming-mode stretch), then verifies.\n"
    "--no-verify sends the writes alone: no read before or after (unless --backup asks\n"
    "for one).\n"
    "--backup DIR (or --backup=DIR) saves the calibration read before the send in DIR as the\n"
    "PC map file `tcu-cli read` would write, named by date and time\n"
    "(2026-12-15_14-03-22.txt); DIR keeps the newest 50. When the controller cannot be read\n"
    "before the send nothing is sent (exit status 4).\n";
// The two 1s ask for exactly one operand; takeMapCommand relies on that when it takes
// operands.front() without a size test.
const CommandShape kSend{"send",   "MAPFILE", 1, 1, true, false, "MAPFILE and --port PORT",
                         kSendHelp};

const char kVerifyHelp[] =
    "Usage: tcu-cli verify MAPFILE --port PORT\n"
    "Read the controller's memory back (as Load Map From Chip does) and compare it with what\n"
    "`tcu-cli send MAPFILE` writes: every address Send Map To Chip writes must hold the last\n"
    "value it writes there. Lists each address that differs on standard output.\n";
const CommandShape kVerify{"verify",   "MAPFILE", 1, 1, true, false, "MAPFILE and --port PORT",
                           kVerifyHelp};

// Field checks of Send Map To Chip, before the port is touched.
bool fieldsSendable(const ControlSettings& settings, const std::string& path,
                    const std::string& nothingDone) {
    // Every problem is printed before the refusal, so several fields can be corrected in one pass.
    const FieldProblems problems = validateSendAll(settings);
    if (problems.empty()) return true;
    for (const FieldProblem& p : problems) printError(p.text);
    printError(nothingDone + ": " + path + " holds values Send Map To Chip cannot send.");
    return false;
}

// Names what lives at an address, for the table of verifyCommand. Items that share the address are
// joined with " / ", and an address without an item gives an empty string.
std::string describeAddress(unsigned address) {
    std::string out;
    for (MemoryItemId id : itemsAt(address)) {
        const MemoryItem& item = memoryItem(id);
        if (!out.empty()) out += " / ";
        out += item.name;
        // An item need not belong to a field, so the pointer is tested before inControl() is
        // asked.
        if (const FieldRow* field = fieldHoldingItem(id); field && field->inControl())
            out += " (" + fieldDisplayName(*field) + ")";
    }
    return out;
}

// A map file opened as "Open Map from PC" opens it in a window that has just started: against
// the start-up model and settings and a fresh Solenoids page whose rules run; the masks are
// then rebuilt from the page's ticks, as Send Map To Chip does before sending.
struct OpenedMap {
    TuningModel model;
    ControlSettings settings;
};
// Works on local copies and fills `out` only at the end, so a file that cannot be opened leaves
// the caller's map as it was. Problems inside a file that did open are a warning only, and the map
// still counts as opened.
bool openMapForSending(const std::string& path, OpenedMap& out) {
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
    SolenoidTableState table;
    const MapFileOpen opened = openMapFile(path, model, settings);
    if (!opened.ok) {
        printError(opened.error);
        return false;
    }
    // The fresh table goes in together with model and settings. The mask rebuild further down
    // reads this table, so it must come after this call; otherwise the masks would be built from a
    // page that has not seen the file.
    applyOpenedMap(opened.map, model, settings, table);
    if (const std::string problems = mapFileProblemsText(opened.map, path); !problems.empty())
        printError("warning: " + problems);
    rebuildSolenoidMasks(table, model.solenoids);
    out.model = std::move(model);
    out.settings = std::move(settings);
    return true;
}

// Parses the arguments, opens the map and checks its fields. -1 to go on, else the exit status.
int takeMapCommand(const CommandShape& command, int argc, char** argv, CommandLine& line,
                   OpenedMap& map) {
    // A status from 0 up means the command ends here; a negative one means `line` is filled and
    // its operand can be used.
    if (const int status = takeCommandLine(command, argc, argv, line); status >= 0) return status;
    const std::string& path = line.operands.front();
    // Comparing with a std::string compares the text of the name and not a pointer.
    const std::string nothingDone =
        command.name == std::string("verify") ? "Nothing was verified" : "Nothing was sent";
    // The || fixes the order: the fields are looked at only after openMapForSending has filled
    // `map`.
    if (!openMapForSending(path, map) || !fieldsSendable(map.settings, path, nothingDone))
        return kExitCannotUse;
    return -1;
}

// The defaults describe a plain send: everything is written, with verification and without a
// backup. An empty backupFolder means that no backup was asked for, which is why takeSendOptions
// must refuse an empty folder name.
struct SendOptions {
    std::string backupFolder;
    bool changes = false;
    bool verify = true;
};

// Takes --backup DIR (or --backup=DIR), --changes and --no-verify out of the arguments; the
// others are left in `rest` for the common parser. Returns "" or what is wrong.
std::string takeSendOptions(int argc, char** argv, std::vector<char*>& rest, SendOptions& out) {
    // Holds the first problem found, and later ones do not replace it. The loop still runs to the
    // end so that `rest` is complete when sendCommand looks for a help request in it.
    std::string problem;
    bool optionsDone = false, seen = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--changes") {
            out.changes = true;
            continue;
        }
        if (!optionsDone && arg == "--no-verify") {
            out.verify = false;
            continue;
        }
        const bool backup = arg == "--backup" || arg.rfind("--backup=", 0) == 0;
        if (optionsDone || !backup) {
            // A bare -- ends the options and is itself passed on, so the common parser sees it
            // too. In `-- --changes` the second word therefore stays in `rest` as an ordinary
            // argument.
            optionsDone = optionsDone || arg == "--";
            rest.push_back(argv[i]);
            continue;
        }
        // Only the first = splits, so --backup=a=b gives the folder a=b. Without an = the next
        // argument is the folder, and ++i consumes it so that it does not reach `rest`. A --backup
        // at the very end gives an empty value, which is refused below.
        const size_t eq = arg.find('=');
        const std::string value =
            eq != std::string::npos ? arg.substr(eq + 1) : (i + 1 < argc ? argv[++i] : "");
        if (problem.empty() && seen) problem = "--backup is given twice.";
        if (problem.empty() && value.empty()) problem = "--backup needs a folder.";
        seen = true;
        out.backupFolder = value;
    }
    // sendCommand depends on this rule: whenever the scope is Changes, options.verify is true, so
    // `before` has been read from the controller and is not the zeroed image.
    if (problem.empty() && out.changes && !out.verify)
        problem = "--changes reads the controller and verifies; it cannot go with --no-verify.";
    return problem;
}

// The backup folder exists (it is created with its parents) and takes files, checked before
// the port is touched.
bool backupFolderUsable(const std::string& folder) {
    // With an error_code the call reports file system errors through `ec` instead of throwing, and
    // a folder that already exists is not an error.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(folder), ec);
    if (ec) {
        printError("cannot use the backup folder " + folder + ": " + ec.message() + ".");
        return false;
    }
    // A zeroed tm has day 0, which is no calendar day. Day 1 makes it 1 January 1900, enough to
    // form a name of the backup pattern for the write test.
    std::tm anyDay{};
    anyDay.tm_mday = 1;
    return outputWritable(folder + "/" + backupFileName(anyDay));
}

// Reads the controller before the send and, with a backup folder, saves its calibration there.
// -1 to go on with the send, else the exit status (nothing was sent).
int readBeforeSending(ControllerLink& link, StopFlag& stop, const std::string& folder,
                      MemoryImage& before) {
    RecordingNotifier messages;
    const LoadResult loaded = readControllerMemory(link, stop, messages);
    // Printed before the result is looked at, so that the messages of a failed read appear ahead
    // of the refusal.
    printMessages(messages);
    if (!loaded.image) {
        printError(folder.empty() ? "Nothing was sent: the controller's memory could not be read "
                                    "before the send (--no-verify sends without it)."
                                  : "Nothing was sent: the controller's calibration could not be "
                                    "read for the backup.");
        return kExitReadFailed;
    }
    // Handed back even when no folder is given, because sendAndVerify takes this image as the
    // state before the send.
    before = *loaded.image;
    if (folder.empty()) return -1;
    const BackupResult backup = backupMemoryImage(folder, before, std::time(nullptr));
    if (!backup.ok) {
        printError(backup.reason);
        printError("Nothing was sent: the backup could not be saved.");
        return kExitCannotUse;
    }
    if (!backup.warning.empty()) printError("warning: " + backup.warning);
    std::printf("saved the controller's calibration in %s\n", backup.path.c_str());
    // Redirected output is usually buffered in full; the flush puts the path of the backup out
    // before the send begins.
    std::fflush(stdout);
    return -1;
}

}  // namespace

// The order of steps is the rule here: whatever can fail without the controller (options, map,
// fields, backup folder) is settled before the port is opened, and the read and the backup are
// done before the first write.
int sendCommand(int argc, char** argv) {
    std::vector<char*> rest;
    SendOptions options;
    const std::string optionProblem = takeSendOptions(argc, argv, rest, options);
    const int restCount = static_cast<int>(rest.size());
    if (!optionProblem.empty()) {
        // --help still wins; otherwise nothing is opened.
        CommandLine probe;
        // The returned status is ignored on purpose; only probe.help matters.
        parseCommandLine(kSend, restCount, rest.data(), probe);
        if (!probe.help) return usageError(kSend.name, optionProblem);
    }
    CommandLine line;
    OpenedMap map;
    if (const int status = takeMapCommand(kSend, restCount, rest.data(), line, map); status >= 0)
        return status;
    const std::string& backupFolder = options.backupFolder;
    if (!backupFolder.empty() && !backupFolderUsable(backupFolder)) return kExitCannotUse;
    const std::string& path = line.operands.front();
    // Declared before the link, which receives the address of signals.flag: locals are destroyed
    // in reverse order, so the flag outlives the link.
    StopOnSignals signals;
    ControllerLink link;
    if (!openControllerLink(line.port, link, &signals.flag)) return kExitCannotUse;
    // Stays all zeros when neither verification nor a backup asks for a read. With --no-verify and
    // --backup together it is filled, but sendAndVerify is still told not to verify.
    MemoryImage before{};
    if (options.verify || !backupFolder.empty()) {
        if (const int status = readBeforeSending(link, signals.flag, backupFolder, before);
            status >= 0)
            return status;
    }
    RecordingNotifier messages;
    OperationBar progress("Send Map To Chip");
    // std::ref makes the context report to this very bar and not to a copy, so progress.progress()
    // can tell below how far the send got.
    LinkContext context(link, messages, signals.flag, std::ref(progress));
    progress.follow(context);
    const SendScope scope = options.changes ? SendScope::Changes : SendScope::Everything;
    const VerifiedSend sent =
        sendAndVerify(context, map.model, map.settings, scope, before, options.verify);
    // The bar is cleared first so that the messages below do not mix with it.
    progress.clear();
    // Tested before any field of `sent`, so a stop gets its own report whatever state the result
    // is in.
    if (signals.signal() != 0) {
        // Ctrl-C: the send stopped between whole frames and left programming mode.
        printError(progress.progress().cancelReport("Send Map To Chip") + ".");
        return kExitLineLost;
    }
    printMessages(messages);
    if (!sent.formed) {
        printError("Nothing was sent: cannot work out what Send Map To Chip writes: " +
                   sent.planError);
        return kExitCannotUse;
    }
    // No text is added here, since what the send reported was printed from `messages` above.
    if (!sent.sent) return kExitLineLost;
    // A full send just names file and port. With --changes, 0 bytes means the controller already
    // held the map; otherwise the count is shown, with "differs" for 1 byte and "differ" for 2 or
    // more.
    if (scope == SendScope::Everything) {
        std::printf("sent %s to %s\n", path.c_str(), line.port.c_str());
    } else if (sent.bytesWritten == 0) {
        std::printf("the controller on %s already holds %s; nothing to send\n", line.port.c_str(),
                    path.c_str());
    } else {
        std::printf("sent %s of %s that %s from %s\n", bytesCount(sent.bytesWritten).c_str(),
                    countOf(sent.itemsWritten, "item", "items").c_str(),
                    sent.bytesWritten == 1 ? "differs" : "differ", path.c_str());
    }
    // Without verification, success means only that the writes were completed.
    if (!sent.verified) return kExitOk;
    const std::string text = verifyOutcomeText(sent.verify, sent.expected);
    // A controller that could not be read back is kept apart from one that was read and differs,
    // so `read` must be tested before `exact`.
    if (!sent.verify.read) {
        printError(text);
        return kExitReadFailed;
    }
    if (!sent.verify.exact) {
        printError(text);
        return kExitDiffers;
    }
    std::printf("%s\n", text.c_str());
    return kExitOk;
}

int verifyCommand(int argc, char** argv) {
    CommandLine line;
    OpenedMap map;
    if (const int status = takeMapCommand(kVerify, argc, argv, line, map); status >= 0)
        return status;
    StopOnSignals signals;
    ControllerLink link;
    if (!openControllerLink(line.port, link, &signals.flag)) return kExitCannotUse;
    const StreamWrites writes = planSendAll(map.model, map.settings);
    RecordingNotifier messages;
    const LoadResult loaded = readControllerMemory(link, signals.flag, messages);
    printMessages(messages);
    // A stop is tested ahead of the missing image, so that an interrupted read is not reported as
    // a failed one.
    if (signals.signal() != 0) {
        printError("Stopped; nothing was verified.");
        return kExitReadFailed;
    }
    if (!loaded.image) {
        printError("Nothing was verified: the controller's memory could not be read.");
        return exitStatusOf(loaded);
    }
    if (!writes.ok) {
        printError("cannot work out what Send Map To Chip writes: " + writes.error);
        return kExitCannotUse;
    }

    const MemoryImage& image = *loaded.image;
    unsigned checked = 0, differing = 0;
    for (unsigned address = 0; address < kControllerMemorySize; ++address) {
        // Addresses the send leaves alone have no value here and are neither counted nor compared.
        // Where the send writes an address twice, say 3 and then 7, the controller must hold 7.
        if (!writes.last[address]) continue;
        ++checked;
        const int want = *writes.last[address];
        if (image[address] == want) continue;
        // Counts and tests in one step: the value before the increment is 0 only at the first
        // difference, so the heading is printed once, and not at all when everything matches.
        if (differing++ == 0) std::printf("address  controller  map  item\n");
        std::printf("%7u  %10d  %3d  %s\n", address, image[address], want,
                    describeAddress(address).c_str());
    }
    if (differing > 0) {
        std::printf("%u of the %s Send Map To Chip writes %s on %s.\n", differing,
                    bytesCount(checked).c_str(), differing == 1 ? "differs" : "differ",
                    line.port.c_str());
        return kExitDiffers;
    }
    std::printf("%s %s Send Map To Chip writes %s on %s.\n", checked == 1 ? "the" : "all",
                bytesCount(checked).c_str(), checked == 1 ? "matches" : "match", line.port.c_str());
    return kExitOk;
}

}  // namespace cli
