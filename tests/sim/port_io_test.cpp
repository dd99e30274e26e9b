// SPDX-License-Identifier: GPL-3.0-or-later
// Writing, reading and counting waiting bytes through a pseudo-terminal whose master side
// the test holds.

#include <gtest/gtest.h>
#include <poll.h>

#include <numeric>
#include <thread>

#include "link/serial_port.h"
#include "port_test_pty.h"

namespace {

// Waits until the port reports at least `count` waiting bytes (or gives up after a while).
int waitForBytes(SerialPort& port, int count) {
    // Waits at most 100 x 50 ms, about five seconds. The count is returned instead of a yes or no,
    // so the caller's comparison shows how many bytes came.
    for (int tries = 0; tries < 100 && port.BytesAvailable() < count; ++tries) {
        port.WaitReadable(50);
    }
    return port.BytesAvailable();
}

// The values 0 to 255 in order, among them those a terminal would treat specially unless the line
// is raw, such as 0x03, 0x0A, 0x0D, 0x11 and 0x13.
std::vector<uint8_t> allByteValues() {
    std::vector<uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

TEST(PortIo, ClosedPortDoesNothing) {
    SerialPort never;
    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_FALSE(never.Write(buf, 4));
    EXPECT_FALSE(never.WriteByte(0x55));
    EXPECT_EQ(never.Read(buf, 4), 0);
    EXPECT_EQ(never.ReadByte(), 0);
    EXPECT_EQ(never.BytesAvailable(), 0);
    EXPECT_FALSE(never.WaitReadable(0));

    // After a close, nothing reaches the line.
    TestPty pty;
    // Holding the slave open keeps the pair alive after the port closes, so the master sees a
    // quiet line and not a hang-up.
    ASSERT_TRUE(pty.ok() && pty.holdSlave());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    port.Close();
    EXPECT_FALSE(port.Write(buf, 4));
    EXPECT_FALSE(port.WriteByte(0x55));
    EXPECT_EQ(port.Read(buf, 4), 0);
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_TRUE(pty.readMaster(1, 200).empty());
}

TEST(PortIo, EveryByteValueGoesOutUnchanged) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    const std::vector<uint8_t> bytes = allByteValues();
    EXPECT_TRUE(port.Write(bytes.data(), static_cast<int>(bytes.size())));
    // A lone line feed would go out as 0x0D 0x0A if output processing were on. The master must see
    // 257 bytes, the last one a plain 0x0A.
    EXPECT_TRUE(port.WriteByte(0x0A));
    std::vector<uint8_t> expected = bytes;
    expected.push_back(0x0A);
    EXPECT_EQ(pty.readMaster(expected.size()), expected);
}

TEST(PortIo, EveryByteValueComesInUnchanged) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(port.BytesAvailable(), 0);
    const std::vector<uint8_t> bytes = allByteValues();
    ASSERT_TRUE(pty.writeMaster(bytes));
    ASSERT_EQ(waitForBytes(port, 256), 256);
    EXPECT_TRUE(port.WaitReadable(0));
    // Takes all but one byte in a block and the last through ReadByte(), so both ways of reading
    // and the count between them are checked on the same data.
    std::vector<uint8_t> got(255);
    EXPECT_EQ(port.Read(got.data(), 255), 255);
    EXPECT_EQ(port.BytesAvailable(), 1);
    got.push_back(port.ReadByte());
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_FALSE(port.WaitReadable(0));
}

TEST(PortIo, ReadWaitsForAllRequestedBytes) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    // The pause splits the data, so a Read() that returned with what was there would give 2
    // instead of 5.
    std::thread device([&] {
        pty.writeMaster({1, 2});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.writeMaster({3, 4, 5});
    });
    uint8_t buf[5] = {};
    EXPECT_EQ(port.Read(buf, 5), 5);
    device.join();
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(PortIo, HangUpEndsAReadAndTheWait) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    std::thread device([&] {
        // The delay lets Read() start waiting first. The hang-up then has to wake it with 0 bytes,
        // or the test would block here.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.closeMaster();
    });
    uint8_t buf[8];
    EXPECT_EQ(port.Read(buf, 8), 0);
    device.join();
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_FALSE(port.WaitReadable(10));
}

TEST(PortIo, InputWaitingBeforeOpenIsDiscarded) {
    TestPty pty;
    // The slave is held open so that the three bytes already wait in its input queue when the port
    // opens it.
    ASSERT_TRUE(pty.ok() && pty.holdSlave());
    ASSERT_TRUE(pty.writeMaster({7, 7, 7}));
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(port.BytesAvailable(), 0);
}

}  // namespace
