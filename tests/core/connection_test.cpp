#include "link/connection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "model/notifier.h"

namespace {

TEST(Connection, PortNameToOpenCutsComNamesOnly) {
    struct {
        const char* field;
        const char* opened;
    } cases[] = {
        {"COM3", "COM3"},
        {"COM123X", "COM123"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/serial/by-id/usb-FTDI-if00-port0"},
        {"ttyACM0", "ttyACM0"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(portNameToOpen(c.field), c.opened) << c.field;
}

TEST(Connection, FailedConnectRemembersTheWholeFieldAndReportsOnce) {
    const std::string file = ::testing::TempDir() + "comport-test.txt";
    ControllerLink link;
    link.connected = true;  // as after an earlier successful connect
    RecordingNotifier notifier;
    EXPECT_FALSE(connectToController(link, "COM123X", file, notifier));
    EXPECT_FALSE(link.connected);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Failed to connect to comport!");
    EXPECT_EQ(notifier.messages[0].caption, "Message");

    std::ifstream in(file, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(stored, "COM123X") << "written whole, without a line end";
    EXPECT_EQ(readLastPortName(file), std::optional<std::string>("COM123X"));
    std::remove(file.c_str());
    EXPECT_EQ(readLastPortName(file), std::nullopt);
}

TEST(Connection, DisconnectWhileClosedSendsNothingAndClearsConnected) {
    ControllerLink link;
    link.connected = true;
    disconnect(link);
    EXPECT_FALSE(link.connected);
    EXPECT_FALSE(link.port.isOpen());
}

}  // namespace
