// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <cstring>
#include <string>

#include "version.h"

// Answers the two options that only print something, and holds the table of the options that take
// more work. That table feeds both the help text and the scan of the arguments: an entry with a
// value name makes the scan step over the word that follows it. The scan ends at the first help or
// version option, or at a bare "--".
const CommandLineOption kCommandLineOptions[3] = {
    {"demo", nullptr, "start the bundled simulated controller and use its port (not remembered)"},
    {"screenshot", "DIR", "render every page to DIR/NN-name.png and exit"},
    {"dump-widgets", "FILE", "write every window as one JSON line to FILE and exit"},
};

namespace {

const CommandLineOption* optionNamed(const std::string& word) {
    for (const CommandLineOption& option : kCommandLineOptions) {
        // Only the whole word matches, so "--screenshot=DIR" finds no option here and the scan
        // skips no word after it.
        if (word == std::string("--") + option.name) return &option;
    }
    return nullptr;
}

void printHelp(std::ostream& out) {
    out << "Usage: tcu-tuner [OPTION...]\n"
           "  or:  tcu-tuner [OPTION...] MAPFILE\n"
           "Tuning tool for the transmission controller: edit the calibration, write it into\n"
           "the controller over a serial port, read it back, keep it in files.\n"
           "MAPFILE, a PC map file, is opened at start as \"Open Map from PC\" opens it;\n"
           "--screenshot and --dump-widgets then show the opened map.\n\n";
    auto line = [&out](const std::string& left, const char* help) {
        // Pads the left part to 22 characters: "--demo" has 6 and gets 16 spaces, "--dump-widgets
        // FILE" has 19 and gets 3. From 22 on it gets one space, and the unsigned subtraction is
        // never reached with a larger size.
        out << "  " << left << std::string(left.size() < 22 ? 22 - left.size() : 1, ' ') << help
            << "\n";
    };
    for (const CommandLineOption& option : kCommandLineOptions) {
        std::string left = std::string("--") + option.name;
        if (option.valueName) left += std::string(" ") + option.valueName;
        line(left, option.help);
    }
    line("-h, --help", "show this help and exit");
    line("--version", "show the program's version and exit");
}

}  // namespace

std::optional<int> answerInformationOptions(int argc, const char* const* argv, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            printHelp(out);
            return 0;
        }
        if (word == "--version") {
            out << "tcu-tuner " << kProgramVersion << "\n";
            return 0;
        }
        // "--screenshot --help" names a folder called "--help".
        const CommandLineOption* option = optionNamed(word);
        // With the option as the last word this moves the index to argc, and the loop test still
        // ends the scan.
        if (option && option->valueName) ++i;
    }
    return std::nullopt;
}
