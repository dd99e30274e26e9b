// tcu-cli against the simulated controller over a pseudo-terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/pty_simulator.h"

namespace {

int run(const std::string& arguments) {
    const std::string command = std::string(TCU_CLI_BINARY) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cli, WriteStoresBytesAtTheirAddresses) {
    tcusim::PtySimulator simulator{tcusim::SimOptions{}};
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    const auto before = simulator.memory();

    ASSERT_EQ(run("write --port " + simulator.devicePath() + " 255=1 256=2 1025=3"), 0);
    ASSERT_TRUE(simulator.waitForReceived(30 + 3 * 20 + 30, 5000));
    const auto after = simulator.memory();
    EXPECT_EQ(after[255], 1);
    EXPECT_EQ(after[256], 2);
    EXPECT_EQ(after[1025], 3);
    for (size_t a = 0; a < after.size(); ++a) {
        if (a != 255 && a != 256 && a != 1025) {
            EXPECT_EQ(after[a], before[a]) << "address " << a;
        }
    }
    EXPECT_FALSE(simulator.inProgramMode());
    simulator.stop();
}

TEST(Cli, RejectsBadArgumentsAndMissingPorts) {
    EXPECT_EQ(run("write --port /dev/does-not-exist 1=2"), 1);
    EXPECT_EQ(run("write --port /dev/null 1026=2"), 2);
    EXPECT_EQ(run("write --port /dev/null 5=256"), 2);
    EXPECT_EQ(run("write 5=1"), 2);
    EXPECT_EQ(run("frobnicate"), 2);
    EXPECT_EQ(run("--help"), 0);
}

}  // namespace
