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
    /** Writes `count` bytes; does nothing when closed. Returns the success of the write. */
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

    bool isOpen() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }
    int baudRate() const { return m_baudRate; }
    int parity() const { return m_parity; }

private:
    std::string m_name;
    int m_baudRate = 0;
    int m_parity = 0;
    int m_fd = -1;
};

/** The device path a port name opens: "COM3" -> "/dev/ttyS2", "ttyUSB0" -> "/dev/ttyUSB0",
 *  a path stays as it is; "" for "COM0" and other COM names that name no port. */
std::string serialDevicePath(const std::string& name);

/** Serial ports present on this machine: /dev/serial/by-id links of USB adapters first, then
 *  /dev/ttyUSB*, /dev/ttyACM* and the /dev/ttyS* that answer as real UARTs. */
std::vector<std::string> listSerialPorts();
