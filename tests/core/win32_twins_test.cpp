// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows twins of the operating-system files: port names, Open's codes and reasons, a
// named pipe as a line, whole-file writes. Built only for Windows (run under Wine by
// `make test-windows`); the Linux files have their own tests.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_port.h"
#include "platform/atomic_file.h"

namespace {

// Exercises the serial port and the file helpers against real Windows objects. The port tests go
// from name mapping through refused opens to live traffic, with a named pipe standing in for the
// device and the test holding its server end. The file tests work in a scratch folder that the
// fixture empties around each test. Pipe and folder names carry the process id, so simultaneous
// runs don't collide.
TEST(Win32SerialPort, PortNamesOpenAsWindowsNamesThem) {
    struct {
        const char* name;
        const char* path;
        const char* shown;
    } cases[] = {
        {"COM3", "\\\\.\\COM3", "COM3"},
        {"COM10", "\\\\.\\COM10", "COM10"},
        {"com5", "\\\\.\\com5", "com5"},
        {"COM0", "", "COM0"},
        {"COM", "", "COM"},
        {"COM1X", "", "COM1X"},
        {"CNCA0", "\\\\.\\CNCA0", "CNCA0"},
        {"\\\\.\\pipe\\tcu", "\\\\.\\pipe\\tcu", "\\\\.\\pipe\\tcu"},
        {"", "", ""},
    };
    // An empty path marks a name that is not accepted as a port, yet the display name still
    // returns what was typed, so a message can quote it. The device prefix goes on every accepted
    // COM name, since Windows needs it from COM10 upwards, and is not added twice to a full pipe
    // path.
    for (const auto& c : cases) {
        EXPECT_EQ(serialDevicePath(c.name), c.path) << c.name;
        EXPECT_EQ(portDisplayName(c.name), c.shown) << c.name;
    }
}

TEST(Win32SerialPort, FailedOpensGiveTheirCodeAndReason) {
    struct {
        const char* name;
        int code;
        OpenFailure failure;
        const char* described;
    } cases[] = {
        {nullptr, kOpenNullName, OpenFailure::NoName, "No port name given."},
        {"COM0", kOpenDeviceFailed, OpenFailure::NoSuchPort, "Port COM0: no such port."},
        {"COM199", kOpenDeviceFailed, OpenFailure::NoSuchPort, "Port COM199: no such port."},
        {"NUL", kOpenSettingsFailed, OpenFailure::NotSerialPort, "Port NUL: not a serial port."},
    };
    // NUL can be opened as a device but has no line settings, so it fails one step later than COM0
    // and carries a different code.
    for (const auto& c : cases) {
        SerialPort port;
        const std::string shown = c.name ? c.name : "(null)";
        EXPECT_EQ(port.Open(c.name, 9600, 0), c.code) << shown;
        EXPECT_EQ(port.lastError().failure, c.failure) << shown;
        EXPECT_FALSE(port.isOpen()) << shown;
        EXPECT_EQ(describeOpenFailure(c.name ? c.name : "", port.lastError()), c.described)
            << shown;
    }
}

TEST(Win32SerialPort, ClosedPortSendsAndReadsNothing) {
    SerialPort port;
    const uint8_t byte = 0x55;
    uint8_t buffer[4];
    EXPECT_FALSE(port.Write(&byte, 1));
    EXPECT_EQ(port.Read(buffer, 4), 0);
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_FALSE(port.WaitReadable(10));
    EXPECT_FALSE(port.HungUp());
}

// A named pipe is a line without settings: bytes go both ways, the waiting count is right,
// and the other end closing shows as a hang-up.
TEST(Win32SerialPort, NamedPipeIsALine) {
    const std::string name = "\\\\.\\pipe\\tcu-test-" + std::to_string(GetCurrentProcessId());
    // One thread plays both ends, so the 4096-byte buffers matter: each small write can finish
    // before the other side reads.
    HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                     0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    SerialPort port;
    ASSERT_EQ(port.Open(name.c_str(), 9600, 0), kOpenOk);
    // The client is already connected by now, so ConnectNamedPipe returns zero with
    // ERROR_PIPE_CONNECTED, which counts as success. Calling it before the open would block this
    // thread forever.
    ASSERT_TRUE(ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);

    EXPECT_TRUE(port.Write(reinterpret_cast<const uint8_t*>("RDM"), 3));
    char received[3] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(server, received, 3, &n, nullptr));
    EXPECT_EQ(std::string(received, n), "RDM");

    EXPECT_FALSE(port.WaitReadable(20)) << "nothing sent yet";
    // Carriage return and line feed are among the bytes, so any newline translation on the way
    // would change the result.
    const uint8_t dump[] = {0x0D, 42, 0x0A};
    ASSERT_TRUE(WriteFile(server, dump, 3, &n, nullptr));
    EXPECT_TRUE(port.WaitReadable(1000));
    EXPECT_EQ(port.BytesAvailable(), 3);
    uint8_t back[3] = {};
    EXPECT_EQ(port.Read(back, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(dump, dump + 3));
    EXPECT_EQ(port.BytesWaitingToSend(), 0);

    EXPECT_FALSE(port.HungUp());
    CloseHandle(server);
    // The hang-up is checked after the three bytes were read, so no unread data is left in the
    // pipe when the server end closes.
    EXPECT_TRUE(port.HungUp());
    EXPECT_FALSE(port.Write(dump, 3));
}

TEST(Win32SerialPort, SecondOpenOfTheSamePipeIsRefusedAsInUse) {
    const std::string name = "\\\\.\\pipe\\tcu-busy-" + std::to_string(GetCurrentProcessId());
    // The instance limit of 1 is what makes the second open fail: the first port occupies the only
    // instance.
    HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    SerialPort first, second;
    ASSERT_EQ(first.Open(name.c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(second.Open(name.c_str(), 9600, 0), kOpenDeviceFailed);
    // The return code is the same as for a port that does not exist; only the failure kind tells
    // the two apart.
    EXPECT_EQ(second.lastError().failure, OpenFailure::InUse);
    CloseHandle(server);
}

// Gives each test an empty folder of its own. Tests check entries() to see that no extra file
// stays behind.
class Win32AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("tcu-files-" + std::to_string(GetCurrentProcessId()));
        // Clears what an aborted run with the same process id may have left.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const char* name) const { return (m_dir / name).string(); }
    // The directory iterator promises no order, so comparing the result with a list of several
    // names would need a sort first.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
    std::filesystem::path m_dir;
};

TEST_F(Win32AtomicFile, ReplacesWholeAndLeavesNothingBeside) {
    const std::string file = path("PC MAP.txt");
    // The shorter text comes second, so a write that failed to cut the old content would leave a
    // visible tail. The line ending in the first text shows that bytes are stored untranslated.
    for (const std::string text : {"a longer first version\r\n", "short"}) {
        ASSERT_TRUE(writeFileAtomically(file, text).ok) << text;
        std::vector<uint8_t> bytes;
        std::size_t size = 0;
        ASSERT_TRUE(readWholeFile(file, 1000, bytes, size).ok);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
        EXPECT_EQ(size, text.size());
        EXPECT_EQ(entries(), std::vector<std::string>{"PC MAP.txt"});
    }
}

TEST_F(Win32AtomicFile, ReadStopsOneBytePastTheLimitAndTellsTheFullSize) {
    const std::string file = path("long.bin");
    ASSERT_TRUE(writeFileAtomically(file, std::vector<uint8_t>(5000, 7)).ok);
    std::vector<uint8_t> bytes;
    std::size_t size = 0;
    ASSERT_TRUE(readWholeFile(file, 621, bytes, size).ok);
    // The extra byte, 621 + 1 = 622, lets a caller tell a file over the limit from one exactly at
    // it, without loading all 5000 bytes.
    EXPECT_EQ(bytes.size(), 622u);
    EXPECT_EQ(size, 5000u);
}

TEST_F(Win32AtomicFile, FoldersAndMissingFilesAreRefusedWithAReason) {
    std::vector<uint8_t> bytes;
    std::size_t size = 0;
    const FileResult folderWrite = writeFileAtomically(m_dir.string(), "x");
    EXPECT_FALSE(folderWrite.ok);
    EXPECT_EQ(folderWrite.reason, "Is a directory");
    const FileResult folderRead = readWholeFile(m_dir.string(), 10, bytes, size);
    EXPECT_FALSE(folderRead.ok);
    EXPECT_EQ(folderRead.reason, "Is a directory");
    const FileResult missing = readWholeFile(path("missing.txt"), 10, bytes, size);
    EXPECT_FALSE(missing.ok);
    // Only a non-empty reason is required here, whereas the folder cases above fix the exact
    // wording.
    EXPECT_FALSE(missing.reason.empty());
    const FileResult noFolder = writeFileAtomically(path("no-such-folder/x.txt"), "x");
    EXPECT_FALSE(noFolder.ok);
    EXPECT_FALSE(noFolder.reason.empty());
    // The refused writes must neither create the absent subfolder nor leave a partial file.
    EXPECT_EQ(entries(), std::vector<std::string>{});
}

}  // namespace

#endif  // _WIN32
