// SPDX-License-Identifier: GPL-3.0-or-later
// Opening, configuring and closing the serial port against real pseudo-terminals.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>

#include "../support/holding_process.h"
#include "link/serial_port.h"
#include "port_test_pty.h"
#include "sim_test_support.h"

namespace {

TEST(PortOpen, ResultCodes) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    struct Case {
        const char* label;
        const char* name;
        int baud;
        int parity;
        int expected;
    };
    const Case cases[] = {
        {"null name", nullptr, 9600, 0, kOpenNullName},
        {"COM0 names no port", "COM0", 9600, 0, kOpenDeviceFailed},
        {"COMx names no port", "COMx", 9600, 0, kOpenDeviceFailed},
        {"missing path", "/nonexistent/ttyQ9", 9600, 0, kOpenDeviceFailed},
        {"missing bare name", "ttyNoSuchPort", 9600, 0, kOpenDeviceFailed},
        {"not a terminal", "/dev/null", 9600, 0, kOpenSettingsFailed},
        {"unsupported baud", pty.slavePath().c_str(), 12345, 0, kOpenSettingsFailed},
        {"zero baud", pty.slavePath().c_str(), 0, 0, kOpenSettingsFailed},
        // A pseudo-terminal cannot carry parity; the port refuses rather than run without it.
        {"odd parity refused", pty.slavePath().c_str(), 9600, 1, kOpenSettingsFailed},
        {"even parity refused", pty.slavePath().c_str(), 9600, 2, kOpenSettingsFailed},
        {"pseudo-terminal", pty.slavePath().c_str(), 9600, 0, kOpenOk},
        {"other parity codes mean none", pty.slavePath().c_str(), 9600, 7, kOpenOk},
        {"115200 baud", pty.slavePath().c_str(), 115200, 0, kOpenOk},
    };
    for (const Case& c : cases) {
        // A new port for each case: its destructor frees the device before the next case opens the
        // same pseudo-terminal.
        SerialPort port;
        int result = port.Open(c.name, c.baud, c.parity);
        EXPECT_EQ(result, c.expected) << c.label;
        // Both failing codes must leave the port closed, also when the device itself could be
        // opened and just its settings were refused.
        EXPECT_EQ(port.isOpen(), c.expected == kOpenOk) << c.label;
    }
}

// Why an open failed, as the user is told. Permission is checked only without root, which
// may open any file (the CLI test covers it as root by running the tool unprivileged).
TEST(PortOpen, FailureReasons) {
    // One pair is held by `holder` for the in-use case. The unsupported baud rate needs a free
    // one, since a held line would be refused before its settings are tried.
    TestPty pty, other;
    ASSERT_TRUE(pty.ok() && other.ok());
    simtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.path("plain.txt");
    simtest::writeFile(file, simtest::text("x"));
    const std::string locked = dir.path("locked");
    simtest::writeFile(locked, simtest::text("x"));
    // Takes away all permissions, so the open fails for the owner too unless the test runs as
    // root.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    SerialPort holder;
    ASSERT_EQ(holder.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);

    struct Case {
        const char* label;
        const char* name;
        int baud;
        OpenFailure expected;
        const char* reason;
    };
    const Case cases[] = {
        {"null name", nullptr, 9600, OpenFailure::NoName, "no port name given"},
        {"empty name", "", 9600, OpenFailure::NoName, "no port name given"},
        {"COM0", "COM0", 9600, OpenFailure::NoSuchPort, "no such port"},
        {"missing path", "/nonexistent/ttyQ9", 9600, OpenFailure::NoSuchPort, "no such port"},
        {"missing bare name", "ttyNoSuchPort", 9600, OpenFailure::NoSuchPort, "no such port"},
        {"held by another opener", pty.slavePath().c_str(), 9600, OpenFailure::InUse,
         "in use by another program"},
        {"regular file", file.c_str(), 9600, OpenFailure::NotSerialPort, "not a serial port"},
        {"directory", "/", 9600, OpenFailure::NotSerialPort, "not a serial port"},
        {"/dev/null", "/dev/null", 9600, OpenFailure::NotSerialPort, "not a serial port"},
        {"no permission", locked.c_str(), 9600, OpenFailure::PermissionDenied,
         "permission denied (join the dialout group: sudo usermod -aG dialout $USER, then log "
         "out and in again)"},
        {"unsupported baud", other.slavePath().c_str(), 12345, OpenFailure::SettingsRefused,
         "the port refused the line settings"},
    };
    for (const Case& c : cases) {
        if (c.expected == OpenFailure::PermissionDenied && geteuid() == 0) continue;
        SerialPort port;
        EXPECT_NE(port.Open(c.name, c.baud, 0), kOpenOk) << c.label;
        EXPECT_EQ(port.lastError().failure, c.expected) << c.label;
        const std::string reason = openFailureReason(port.lastError());
        // rfind() from position 0 tests for a prefix. The in-use reason may go on with the name of
        // the program that holds the line.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.label << ": " << reason;
    }
    // The same object fails first and then succeeds, which shows that the stored error is replaced
    // and not kept.
    SerialPort port;
    ASSERT_EQ(port.Open("COM0", 9600, 0), kOpenDeviceFailed);
    ASSERT_EQ(port.Open(other.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(port.lastError().failure, OpenFailure::None)
        << "a good open forgets the last failure";
    EXPECT_EQ(openFailureReason(port.lastError()), "");
}

// The error is passed in ready-made, so no device is touched. The path in brackets appears when it
// differs from the name given: COM3 becomes /dev/ttyS2, while a full path is not repeated. An
// empty name gets its own sentence whatever the error says.
TEST(PortOpen, FailureLineNamesThePortAndItsDevice) {
    const std::pair<std::string, std::string> cases[] = {
        {"COM3", "Port COM3 (/dev/ttyS2): no such port."},
        {"/dev/ttyUSB7", "Port /dev/ttyUSB7: no such port."},
        {"ttyUSB7", "Port ttyUSB7 (/dev/ttyUSB7): no such port."},
        {"", "No port name given."},
    };
    for (const auto& [name, line] : cases) {
        EXPECT_EQ(describeOpenFailure(name, OpenError{OpenFailure::NoSuchPort, ENOENT}), line)
            << name;
    }
}

TEST(PortOpen, RemembersWholeNameBaudAndParity) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    // Before any open the port reports an empty name and zeros.
    EXPECT_EQ(port.name(), "");
    EXPECT_EQ(port.baudRate(), 0);
    EXPECT_EQ(port.parity(), 0);
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(port.name(), pty.slavePath());
    // A failed open keeps what it was given; closing keeps it too.
    EXPECT_EQ(port.Open("COM0", 4800, 2), kOpenDeviceFailed);
    EXPECT_EQ(port.name(), "COM0");
    EXPECT_EQ(port.baudRate(), 4800);
    EXPECT_EQ(port.parity(), 2);
    // Closing releases the device but not the remembered name, so a caller can still say which
    // port it was.
    port.Close();
    EXPECT_EQ(port.name(), "COM0");
}

// The slave's line settings are visible from the master side of a pseudo-terminal.
TEST(PortOpen, AppliesRawLineWithoutFlowControl) {
    // Parity 1 and 2 mean odd and even. These three values stand for none, and for codes outside
    // the range on either side, which must give the same line.
    for (int parity : {0, 3, -1}) {
        TestPty pty;
        ASSERT_TRUE(pty.ok());
        SerialPort port;
        ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, parity), kOpenOk) << parity;
        termios tio{};
        ASSERT_EQ(tcgetattr(pty.master(), &tio), 0);
        // CSIZE is a mask over several bits, so the field is compared as a whole with CS8.
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << parity;
        EXPECT_EQ(tio.c_cflag & (CSTOPB | PARENB | CRTSCTS), 0u) << parity;
        // CLOCAL ignores the modem control lines, and without CREAD no input would be received.
        EXPECT_NE(tio.c_cflag & CLOCAL, 0u) << parity;
        EXPECT_NE(tio.c_cflag & CREAD, 0u) << parity;
        // Each of these would alter or swallow binary data: ICRNL turns 0x0D into 0x0A, ISTRIP
        // clears the top bit, and IXON takes 0x11 and 0x13 as flow control.
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | INPCK | ICRNL | ISTRIP), 0u) << parity;
        // ICANON would hold input back until a line ends, ECHO would send received bytes back to
        // the controller, and ISIG would turn bytes such as 0x03 into signals.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u) << parity;
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << parity;
        EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600)) << parity;
        EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600)) << parity;
        // With VMIN 1 and VTIME 0 a blocking read returns as soon as one byte is there and has no
        // timeout of its own.
        EXPECT_EQ(tio.c_cc[VMIN], 1) << parity;
        EXPECT_EQ(tio.c_cc[VTIME], 0) << parity;
    }
}

TEST(PortOpen, NullNameClosesThePortThatWasOpen) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(port.Open(nullptr, 9600, 0), kOpenNullName);
    EXPECT_FALSE(port.isOpen());
    // The master reports POLLHUP once no descriptor of the slave is open, so this proves that the
    // device was released and not just that isOpen() says so.
    EXPECT_NE(pty.masterEvents() & POLLHUP, 0) << "the slave is still open";
}

// The order matters: the first device must still be held before the second open and be free after
// it.
TEST(PortOpen, ReopenReleasesTheFirstDevice) {
    TestPty first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    SerialPort port;
    ASSERT_EQ(port.Open(first.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(first.masterEvents() & POLLHUP, 0);
    ASSERT_EQ(port.Open(second.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_NE(first.masterEvents() & POLLHUP, 0) << "the first slave is still open";
    // A second object can take the first device, so its exclusive hold went away together with the
    // descriptor.
    SerialPort other;
    EXPECT_EQ(other.Open(first.slavePath().c_str(), 9600, 0), kOpenOk);
}

TEST(PortOpen, FailedReopenLeavesThePortClosed) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    // /dev/null can be opened but has no line settings, so this fails late. The earlier device has
    // been given up by then and is not restored.
    EXPECT_EQ(port.Open("/dev/null", 9600, 0), kOpenSettingsFailed);
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(pty.masterEvents() & POLLHUP, 0);
}

// The lock works between two port objects of the same process too, and Close() is enough to hand
// the line over.
TEST(PortOpen, ExclusiveWhileHeld) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort holder, second;
    ASSERT_EQ(holder.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    EXPECT_EQ(second.Open(pty.slavePath().c_str(), 9600, 0), kOpenDeviceFailed);
    EXPECT_FALSE(second.isOpen());
    holder.Close();
    EXPECT_EQ(second.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
}

// A program that opened the line without any lock (a terminal program, a plain cat) is found,
// and the port is refused naming it; once it is gone the port opens.
TEST(PortOpen, LineHeldWithoutALockIsRefusedNamingTheProgram) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    // The helper holds the slave from a process of its own, so the refusal has to come from
    // looking for other holders and not from a lock it has taken.
    HoldingProcess other(pty.slavePath());
    ASSERT_TRUE(other.running());
    SerialPort port;
    EXPECT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenDeviceFailed);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lastError().failure, OpenFailure::InUse);
    // The whole text is compared, with the program's name and process number, so the user can see
    // which program to close.
    EXPECT_EQ(openFailureReason(port.lastError()),
              "in use by another program: sleep (pid " + std::to_string(other.pid()) + ")");
    // The helper must have ended before the second open, which would otherwise find it again.
    other.end();
    EXPECT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
}

// A second tool on a line the first one holds is refused, naming the first, also as root
// (which TIOCEXCL does not stop). The test process plays the controller at the master side.
TEST(PortOpen, SecondToolIsRefusedNamingTheFirst) {
    TestPty pty;
    // Holding the slave keeps the master from seeing a hang-up in the time before the first tool
    // has opened the line.
    ASSERT_TRUE(pty.ok() && pty.holdSlave());
    // Thirty seconds of logging is far more than the test needs, so the first tool still holds the
    // line during both attempts below.
    HoldingProcess first("", {TCU_CLI_BINARY, "log", "--port", pty.slavePath(), "--seconds", "30",
                              "-o", "/dev/null"});
    ASSERT_TRUE(first.running());
    // The first tool has the line once its start-live request arrives.
    EXPECT_FALSE(pty.readMaster(1).empty());
    // The command line tool passes on the same reason as the class, with its own prefix and exit
    // code 1.
    const simtest::CliOutcome second = simtest::runCli("write --port " + pty.slavePath() + " 1=2");
    EXPECT_EQ(second.exit, 1) << second.err;
    EXPECT_EQ(second.err, "tcu-cli: cannot open " + pty.slavePath() +
                              ": in use by another program: tcu-cli (pid " +
                              std::to_string(first.pid()) + ")\n");
    SerialPort port;
    EXPECT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenDeviceFailed);
    // `holders` carries just the program and its number. The test process also has the slave open
    // through holdSlave(), yet it is not listed.
    EXPECT_EQ(port.lastError().holders, "tcu-cli (pid " + std::to_string(first.pid()) + ")");
}

TEST(PortOpen, DestructorReleasesTheDevice) {
    TestPty pty;
    ASSERT_TRUE(pty.ok());
    {
        // The inner block ends the port's life without a call to Close(), so the destructor alone
        // has to release the device.
        SerialPort port;
        ASSERT_EQ(port.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
    }
    EXPECT_NE(pty.masterEvents() & POLLHUP, 0);
    SerialPort again;
    EXPECT_EQ(again.Open(pty.slavePath().c_str(), 9600, 0), kOpenOk);
}

// COM numbers count from 1 and ttyS from 0, so COM10 gives /dev/ttyS9, and the prefix may be in
// lower case. A zero, a leading zero, a sign or trailing text gives an empty path. Other bare
// names get /dev/ in front, and a name with a slash is kept, which is why ./COM3 is not taken for
// a COM port.
TEST(PortOpen, DevicePathOfPortNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM3", "/dev/ttyS2"},
        {"COM10", "/dev/ttyS9"},
        {"com4", "/dev/ttyS3"},
        {"COM0", ""},
        {"COM", ""},
        {"COMx", ""},
        {"COM3X", ""},
        {"COM03", ""},
        {"COM-1", ""},
        {"", ""},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"ttyACM1", "/dev/ttyACM1"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"./COM3", "./COM3"},
    };
    for (const auto& [name, path] : cases) {
        EXPECT_EQ(serialDevicePath(name), path) << name;
    }
}

TEST(PortOpen, ListedPortsExist) {
    // A machine without serial ports gives an empty list, and the test then passes without
    // checking anything. F_OK asks just whether the path exists, not whether the user may open it.
    for (const std::string& path : listSerialPorts()) {
        EXPECT_EQ(access(path.c_str(), F_OK), 0) << path;
    }
}

}  // namespace
