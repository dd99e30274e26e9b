// SPDX-License-Identifier: GPL-3.0-or-later
// --help and --version are answered before the toolkit starts; values of options are not
// mistaken for them.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "version.h"

namespace {

// Runs the early command-line answer with made-up argument lists and a string stream in place of
// the console. Each case pairs its arguments with the expected exit status and the start of the
// output; an empty status means the options were not answered and the program should carry on. A
// second test compares the help text with the option table, so the two can't drift apart.
struct InformationCase {
    std::vector<const char*> args;
    std::optional<int> status;
    std::string outputStart;
};

TEST(CommandLine, HelpAndVersionAreAnsweredBeforeTheWindow) {
    const std::string version = std::string("tcu-tuner ") + kProgramVersion + "\n";
    const InformationCase cases[] = {
        {{"--help"}, 0, "Usage: tcu-tuner [OPTION...]\n"},
        {{"-h"}, 0, "Usage: tcu-tuner [OPTION...]\n"},
        {{"--version"}, 0, version},
        {{"--demo", "--version"}, 0, version},
        {{"--screenshot", "shots", "--help"}, 0, "Usage:"},
        {{"--screenshot", "--help"}, std::nullopt, ""},  // a folder named "--help"
        {{"--dump-widgets", "--version", "--demo"}, std::nullopt, ""},
        {{"--", "--help"}, std::nullopt, ""},
        {{"--demo"}, std::nullopt, ""},
        {{}, std::nullopt, ""},
    };
    for (const InformationCase& c : cases) {
        // The program name fills argv[0], as in a real start, so the case's own arguments begin at
        // index 1.
        std::vector<const char*> argv{"tcu-tuner"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::ostringstream out;
        const auto status =
            answerInformationOptions(static_cast<int>(argv.size()), argv.data(), out);
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        EXPECT_EQ(status, c.status) << shown;
        // Only the beginning is compared, so an empty outputStart matches any text. The unanswered
        // cases therefore need the separate check below that nothing was printed.
        EXPECT_EQ(out.str().substr(0, c.outputStart.size()), c.outputStart) << shown;
        if (!c.status) {
            EXPECT_EQ(out.str(), "") << shown;
        }
    }
}

TEST(CommandLine, HelpListsEveryOption) {
    const char* argv[] = {"tcu-tuner", "--help"};
    std::ostringstream out;
    answerInformationOptions(2, argv, out);
    for (const CommandLineOption& option : kCommandLineOptions) {
        std::string usage = std::string("--") + option.name;
        // An option without a value has a null valueName, which must not reach the string
        // concatenation.
        if (option.valueName) usage += std::string(" ") + option.valueName;
        // The trailing space makes the name match as a whole, so a longer option beginning with
        // the same letters can't satisfy the search.
        EXPECT_NE(out.str().find(usage + " "), std::string::npos) << usage << "\n" << out.str();
        EXPECT_NE(out.str().find(option.help), std::string::npos) << option.help;
    }
    EXPECT_NE(out.str().find("--version"), std::string::npos);
}

}  // namespace
