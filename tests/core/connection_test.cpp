// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/connection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "model/notifier.h"

namespace {

// Checks how the text of the port field becomes a port to open, how it is remembered in a file,
// and what state connecting and disconnecting leave in the link. connectToController stores the
// field as typed even when the connection fails, while portNameToOpen decides what is opened.
// readLastPortName gives the stored text back, and startPortName weighs it against the ports
// present. The connection attempts here are expected to fail, so no controller is needed.
TEST(Connection, PortNameToOpenCutsComNamesOnly) {
    // White space goes first, then a COM name in either letter case is cut to six characters: "
    // COM123X" gives "COM123", where cutting first would lose the 3. Device paths keep their full
    // length.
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
        {"  COM3 ", "COM3"},
        {"\t/dev/ttyUSB0 \r\n", "/dev/ttyUSB0"},
        {" COM123X", "COM123"},
        {"com1234", "com123"},
        {"   ", ""},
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
    // An assertion that stops the test, because messages[0] is read next.
    ASSERT_EQ(notifier.messages.size(), 1u);
#ifdef _WIN32
    EXPECT_EQ(notifier.messages[0].text,
              "Failed to connect to comport!\nPort COM123: no such port.");
#else
    // COM numbers start at 1 and ttyS numbers at 0, so COM123 is ttyS122.
    EXPECT_EQ(notifier.messages[0].text,
              "Failed to connect to comport!\nPort COM123 (/dev/ttyS122): no such port.");
#endif
    EXPECT_EQ(notifier.messages[0].caption, "Message");

    std::ifstream in(file, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(stored, "COM123X") << "written whole, without a line end";
    in.close();  // Windows removes no file that is still open
    EXPECT_EQ(readLastPortName(file), std::optional<std::string>("COM123X"));
    std::remove(file.c_str());
    // A missing file gives no value at all, which differs from an empty string.
    EXPECT_EQ(readLastPortName(file), std::nullopt);
}

// The port field starts with a port the user chose, or the one USB adapter plugged in; a
// built-in port is never guessed.
TEST(Connection, StartPortIsTheRememberedOneOrTheOnlyUsbAdapter) {
    const DescribedPort uart{"/dev/ttyS0", "ttyS0", false};
    const DescribedPort ftdi{"/dev/serial/by-id/usb-FTDI-if00-port0", "ttyUSB0", true};
    const DescribedPort uno{"/dev/ttyACM0", "ttyACM0", true};
    struct Case {
        const char* what;
        std::optional<std::string> remembered;
        std::vector<DescribedPort> present;
        std::string start;
    };
    // A remembered name wins even when its port is absent. Otherwise exactly one USB adapter must
    // be present; with two the choice is ambiguous and the field stays empty.
    const Case cases[] = {
        {"remembered", "COM3", {uart, ftdi}, "COM3"},
        {"remembered, though not present", "/dev/ttyUSB4", {}, "/dev/ttyUSB4"},
        {"only a built-in port", std::nullopt, {uart}, ""},
        {"one adapter beside a built-in port", std::nullopt, {uart, ftdi}, ftdi.path},
        {"two adapters", std::nullopt, {ftdi, uno}, ""},
        {"nothing", std::nullopt, {}, ""},
        {"an empty file remembers nothing", "", {ftdi}, ftdi.path},
        {"nor does white space", "  ", {uart}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startPortName(c.remembered, c.present), c.start) << c.what;
}

TEST(Connection, DisconnectWhileNotConnectedSendsNothingAndReportsNoFailure) {
    ControllerLink link;
    // Having nothing to close counts as success.
    EXPECT_TRUE(disconnect(link));
    EXPECT_FALSE(link.connected);
    EXPECT_FALSE(link.port.isOpen());
}

// "COMPORT.txt" is replaced whole through a temporary file: nothing else is left beside it.
TEST(Connection, PortFileIsReplacedWholeWithoutLeftovers) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "comport-replace-test";
    // Leftovers of an interrupted run would show up in the folder listing below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "COMPORT.txt").string();
    // The long name comes first: writing "COM0" over it in place would leave the old tail behind.
    for (const char* field : {"/dev/serial/by-id/a-much-longer-old-name", "COM0"}) {
        ControllerLink link;
        RecordingNotifier notifier;
        EXPECT_FALSE(connectToController(link, field, file, notifier));
        // Closed at the end of each pass, so on Windows an open file does not block the next
        // replacement.
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), field);
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"COMPORT.txt"});
    std::filesystem::remove_all(dir);
}

}  // namespace
