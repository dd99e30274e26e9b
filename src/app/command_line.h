// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's command-line options. --help and --version are answered before the toolkit
// starts, so they work without a display.

#include <optional>
#include <ostream>

/** An option of the window's command line. */
struct CommandLineOption {
    const char* name;       ///< long name, without "--"
    const char* valueName;  ///< name of its value in the help, or nullptr for a switch
    const char* help;
};

/** The optional operand: a PC map file opened at start. */
inline constexpr const char* kMapFileOperand = "MAPFILE";

/** The options the application parses (besides --help and --version). */
extern const CommandLineOption kCommandLineOptions[3];

/** Answers --help / -h and --version: prints to `out` and gives the exit status. Nothing when
 *  the command line asks for neither (values of options and anything after "--" do not count). */
std::optional<int> answerInformationOptions(int argc, const char* const* argv, std::ostream& out);
