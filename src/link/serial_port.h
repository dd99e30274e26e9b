#pragma once
// The one wrapper through which every byte between the tool and the controller passes.
// POSIX termios implementation; all operating-system calls live in serial_port.cpp.

#include <cstdint>
#include <string>
#include <vector>

/** Result codes of SerialPort::Open. Callers treat any non-zero code as "not connected". */
enum SerialOpenResult : int {
    kOpenOk = 0,
    kOpenEventMaskFailed = 1,  ///< kept for the code table; cannot happen on POSIX
    kOpenTimeoutsFailed = 2,
    kOpenSettingsFailed = 4,
    kOpenDeviceFailed = 8,
    kOpenNullName = 16,
};

/** Why an Open failed, in the terms a user can act on. */
enum class OpenFailure {
    None,              ///< the last Open succeeded (or none ran)
    NoName,            ///< no port name was given
    NoSuchPort,        ///< the name names no device, or the device is not there
    InUse,             ///< another program (or another tuner) has the port open
    PermissionDenied,  ///< the user may not open the device
    NotSerialPort,     ///< the path is a file or device that is not a serial line
    SettingsRefused,   ///< the line refused 8N1 at the requested speed and parity
    Other,             ///< any other operating-system error (see OpenError::systemError)
};

/** The reason of the last failed Open, with the operating-system error behind it (0 if none). */
struct OpenError {
    OpenFailure failure = OpenFailure::None;
    int systemError = 0;
};

/**
 * A serial line opened raw, 8 data bits, one stop bit, no flow control, DTR and RTS held off,
 * with exclusive access. Reads block until the requested bytes arrive; callers poll
 * BytesAvailable first. Not copyable.
 */
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    /** Opens `name` (null gives 16). "COMn" (n >= 1) is /dev/ttyS(n-1); a bare name such as
     *  ttyUSB0 is looked up under /dev; anything else is a device path used whole. */
    int Open(const char* name, int baudRate, int parity);
    void Close();
    /** Writes all `count` bytes (a short write is continued). False when closed or when the
     *  line failed part-way: a write error, a hang-up (EIO), a vanished device. */
    bool Write(const uint8_t* buffer, int count);
    bool WriteByte(uint8_t value);
    /** Blocks until `count` bytes arrived (or the line hung up); 0 when closed. */
    int Read(uint8_t* buffer, int count);
    /** One byte; 0 when nothing could be read. */
    uint8_t ReadByte();
    /** Received bytes waiting in the driver; 0 when closed. */
    int BytesAvailable();

    /** Waits up to `timeoutMs` for input without reading it; true when bytes are waiting.
     *  Lets workers wait for the line instead of polling BytesAvailable in a busy loop.
     *  A hung-up line without waiting bytes gives false after the full wait, never at once. */
    bool WaitReadable(int timeoutMs);
    /** Bytes written but still waiting in the driver to go out; 0 when closed or when the
     *  device cannot tell (a pseudo-terminal always says 0). */
    int BytesWaitingToSend();
    /** True when the other end has hung up (checked without waiting). */
    bool HungUp();

    bool isOpen() const { return m_fd >= 0; }
    /** Why the last Open failed; OpenFailure::None after a successful one. */
    OpenError lastError() const { return m_lastError; }
    const std::string& name() const { return m_name; }
    int baudRate() const { return m_baudRate; }
    int parity() const { return m_parity; }

private:
    /** Records why Open failed and returns its result code. */
    int fail(OpenFailure failure, int systemError, int result);

    std::string m_name;
    int m_baudRate = 0;
    int m_parity = 0;
    int m_fd = -1;
    OpenError m_lastError;
};

/** The device path a port name opens: "COM3" -> "/dev/ttyS2", "ttyUSB0" -> "/dev/ttyUSB0",
 *  a path stays as it is; "" for "COM0" and other COM names that name no port. */
std::string serialDevicePath(const std::string& name);

/** The reason of `error` in plain words, with what to do about it, e.g. "permission denied;
 *  add your user to the dialout group (...)". Empty for OpenFailure::None. */
std::string openFailureReason(const OpenError& error);

/** The words of the failures every system names alike; nullptr for PermissionDenied and Other,
 *  which each system words itself, and "" for None. */
inline const char* commonOpenFailureReason(OpenFailure failure) {
    switch (failure) {
        case OpenFailure::None:
            return "";
        case OpenFailure::NoName:
            return "no port name given";
        case OpenFailure::NoSuchPort:
            return "no such port";
        case OpenFailure::InUse:
            return "in use by another program";
        case OpenFailure::NotSerialPort:
            return "not a serial port";
        case OpenFailure::SettingsRefused:
            return "the port refused the line settings (8 data bits, one stop bit, the speed "
                   "and parity asked for)";
        case OpenFailure::PermissionDenied:
        case OpenFailure::Other:
            break;
    }
    return nullptr;
}

/** A port name with the device it opens when that differs: "COM3 (/dev/ttyS2)". */
std::string portDisplayName(const std::string& name);

/** One line naming the port and why it did not open: "Port COM3 (/dev/ttyS2): no such port.
 *  Check the name and that the adapter is plugged in." */
std::string describeOpenFailure(const std::string& name, const OpenError& error);

/** Serial ports present on this machine: /dev/serial/by-id links of USB adapters first, then
 *  /dev/ttyUSB*, /dev/ttyACM* and the /dev/ttyS* that answer as real UARTs. */
std::vector<std::string> listSerialPorts();
