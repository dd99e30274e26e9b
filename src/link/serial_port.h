// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one wrapper through which every byte between the tool and the controller passes.
// serial_port_common.cpp holds what both systems share; every operating-system call lives in
// serial_port.cpp (POSIX termios) or serial_port_win32.cpp.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/port_open_reasons.h"

/** Result codes of SerialPort::Open. Callers treat any non-zero code as "not connected". */
enum SerialOpenResult : int {
    kOpenOk = 0,
    kOpenEventMaskFailed = 1,  ///< kept for the code table; cannot happen on POSIX
    kOpenTimeoutsFailed = 2,
    kOpenSettingsFailed = 4,
    kOpenDeviceFailed = 8,
    kOpenNullName = 16,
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
    /** Bytes written and read through this object since it was made, over every open; safe
     *  to read from any thread. */
    std::uint64_t bytesWritten() const { return m_bytesWritten.load(std::memory_order_relaxed); }
    std::uint64_t bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    int baudRate() const { return m_baudRate; }
    int parity() const { return m_parity; }

private:
    /** Opens the device at `path` (Open has checked the name) with the line settings. */
    int openDevice(const std::string& path, int baudRate, int parity);
    /** Writes some of `count` (> 0) bytes and returns how many; 0 when the line failed. */
    int writeSome(const uint8_t* buffer, int count);
    /** Waits for and reads up to `count` (> 0) bytes; 0 when the line hung up or failed. */
    int readSome(uint8_t* buffer, int count);
    /** Records why Open failed and returns its result code. */
    int fail(OpenFailure failure, int systemError, int result);
    /** Records that another opener holds the device at `path`, naming it where it is found. */
    int failInUse(const std::string& path, int systemError);

    std::string m_name;
    int m_baudRate = 0;
    int m_parity = 0;
    int m_fd = -1;
    OpenError m_lastError;
    std::atomic<std::uint64_t> m_bytesWritten{0};
    std::atomic<std::uint64_t> m_bytesRead{0};
};

/** The device path a port name opens: "COM3" -> "/dev/ttyS2", "ttyUSB0" -> "/dev/ttyUSB0",
 *  a path stays as it is; "" for "COM0" and other COM names that name no port. */
std::string serialDevicePath(const std::string& name);

/** Whether `name` begins with "COM", in any case. */
bool isComName(const std::string& name);
/** n of a port name "COMn", n from 1 up (at most six digits, no leading zero); 0 for every
 *  other name, among them "COM0", "COM" and "COM1X". */
unsigned long comPortNumber(const std::string& name);

/** A port name with the device it opens when that differs: "COM3 (/dev/ttyS2)". */
std::string portDisplayName(const std::string& name);

/** One line naming the port and why it did not open: "Port COM3 (/dev/ttyS2): no such port.
 *  Check the name and that the adapter is plugged in." */
std::string describeOpenFailure(const std::string& name, const OpenError& error);

/** Serial ports present on this machine: /dev/serial/by-id links of USB adapters first, then
 *  /dev/ttyUSB*, /dev/ttyACM* and the /dev/ttyS* that answer as real UARTs. */
std::vector<std::string> listSerialPorts();

/** A port as the port drop-down offers it. */
struct DescribedPort {
    std::string path;   ///< what opens it: the stable /dev/serial/by-id link when there is one
    std::string label;  ///< "ttyUSB0 — FTDI FT232R USB UART (serial A50285BI)"; the name alone
                        ///< when the system knows nothing more
    bool usb = false;   ///< a USB serial adapter (plugged in for the job, unlike a built-in UART)
};
inline bool operator==(const DescribedPort& a, const DescribedPort& b) {
    return a.path == b.path && a.label == b.label && a.usb == b.usb;
}
inline bool operator!=(const DescribedPort& a, const DescribedPort& b) {
    return !(a == b);
}
/** The ports present, one entry a device, with what the system knows of each: on Linux the USB
 *  adapter's maker, product and serial number from sysfs (under `sysRoot`) and its by-id link
 *  (under `devRoot`); real UARTs by name. On Windows the names alone. */
std::vector<DescribedPort> describeSerialPorts(const std::string& devRoot = "/dev",
                                               const std::string& sysRoot = "/sys");
