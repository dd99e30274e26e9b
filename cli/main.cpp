// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli: the headless tool. Talks to a controller (or tcu-sim) without the window, through
// the same core functions the window uses.

#include <cstdio>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "version.h"

namespace {

// Takes the first command-line argument as a command word, runs the matching function and returns
// its result as the exit status. The help and version words are answered in main itself; other
// words are looked up in kCommands, and one found in neither place ends in cli::usageError.
// Nothing ties this text to the table, so a new command needs an entry in both.
const char kUsage[] =
    "Usage: tcu-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  send MAPFILE --port PORT [--backup DIR] [--changes] [--no-verify]\n"
    "                                 Send Map To Chip with the values of a PC map file and\n"
    "                                 verify it; --changes sends only what differs; --backup\n"
    "                                 first saves what the controller holds in DIR\n"
    "  verify MAPFILE --port PORT     read the controller back and list every byte that Send\n"
    "                                 Map To Chip writes and the controller does not hold\n"
    "  read --port PORT -o MAPFILE    Load Map From Chip, saved as a PC map file\n"
    "  dump --port PORT -o IMAGE      the raw memory of addresses 0 to 1025 (1026 bytes)\n"
    "  show MAPFILE                   a readable listing of a PC map file\n"
    "  diff A.txt B.txt               every item that differs between two PC map files, in its\n"
    "                                 units (exit status 0 equal, 1 different, 2 a file or\n"
    "                                 port that cannot be used, 4 controller not readable)\n"
    "  diff MAPFILE --port PORT       the same between a PC map file and the controller\n"
    "  write --port PORT ADDRESS=VALUE [ADDRESS=VALUE ...]\n"
    "                                 write single bytes into the controller's memory\n"
    "  log --port PORT [-o FILE.csv] [--graph] [--seconds N]\n"
    "                                 the live stream (or the graph stream) as CSV rows, until\n"
    "                                 Ctrl-C or N seconds\n"
    "  ports                          list the serial ports found on this computer\n"
    "  help, --help                   show this text\n"
    "  --version                      show the program's version\n"
    "\n"
    "'tcu-cli COMMAND --help' describes a command. --port=PORT and --output=FILE work as well.\n"
    "PORT is COMn (n >= 1, /dev/ttyS(n-1)), a name under /dev such as ttyUSB0, or a path\n"
    "(for example the link made by `tcu-sim --link PATH`). Progress bars go to standard error\n"
    "when it is a terminal. Ctrl-C stops a transfer between two frames and takes the controller\n"
    "out of programming mode; a second Ctrl-C ends the program at once.\n"
    "\n";

// run receives only the arguments after the command word; its return value becomes the exit
// status.
struct Command {
    const char* name;
    int (*run)(int, char**);
};
// Names are compared exactly, case included, and are all different, so the order of entries does
// not matter. main answers the help and version words before it searches here.
constexpr Command kCommands[] = {
    {"send", cli::sendCommand},   {"verify", cli::verifyCommand}, {"read", cli::readCommand},
    {"dump", cli::dumpCommand},   {"show", cli::showCommand},     {"write", cli::writeCommand},
    {"ports", cli::portsCommand}, {"log", cli::logCommand},       {"diff", cli::diffCommand},
};

}  // namespace

int main(int argc, char** argv) {
    // With no command the usage text is an error message, so it goes to stderr with kExitUsage;
    // when asked for, it goes to stdout with kExitOk.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        std::fputs(cli::kExitStatusHelp, stderr);
        return cli::kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "help" || command == "--help" || command == "-h" || command == "--version") {
        // argc counts the program name and the command, so above 2 means something follows, as in
        // "tcu-cli help send".
        if (argc > 2) return cli::usageError("", command + " takes no arguments.");
        if (command == "--version") {
            std::printf("tcu-cli %s\n", kProgramVersion);
        } else {
            std::fputs(kUsage, stdout);
            std::fputs(cli::kExitStatusHelp, stdout);
        }
        return cli::kExitOk;
    }
    for (const Command& c : kCommands) {
        // For "tcu-cli show a.txt" argc is 3, so run gets a count of 1 and a pointer to a.txt.
        // With nothing after the command the count is 0 and argv + 2 points at argv's closing
        // null.
        if (command == c.name) return c.run(argc - 2, argv + 2);
    }
    return cli::usageError("", "unknown command '" + command + "'.");
}
