// SPDX-License-Identifier: GPL-3.0-or-later
// Win32 implementation of SerialPort: CreateFileA on \\.\NAME, the device-control record and
// time-outs of the design, synchronous ReadFile/WriteFile, ClearCommError for the queues.
// Every operating-system call of the serial line on Windows lives in this file.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "link/serial_port.h"

namespace {

// The handle is kept in the int the class holds. Kernel handles of 64-bit Windows carry only
// 32 significant bits (HandleToLong / LongToHandle exist for this), and -1 stays -1.
HANDLE handleOf(int fd) {
    return LongToHandle(fd);
}
int fdOf(HANDLE handle) {
    return HandleToLong(handle);
}

const char kDevicePrefix[] = "\\\\.\\";

// The design's line settings; every member not named is zero.
DCB lineSettings(int baudRate, int parity) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.fBinary = TRUE;
    dcb.fParity = (parity == 1 || parity == 2) ? TRUE : FALSE;
    dcb.Parity = parity == 1 ? ODDPARITY : (parity == 2 ? EVENPARITY : NOPARITY);
    dcb.ByteSize = 8;
    dcb.StopBits = ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.XonLim = 2;
    dcb.XoffLim = 4;
    dcb.XonChar = 0x13;
    dcb.XoffChar = 0x19;
    return dcb;
}

// The user-facing reason of a failed CreateFileA of the device.
OpenFailure failureOfOpenError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_BAD_UNIT:
            return OpenFailure::NoSuchPort;
        case ERROR_ACCESS_DENIED:  // what a COM port opened by another program answers
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
        case ERROR_PIPE_BUSY:
            return OpenFailure::InUse;
        default:
            return OpenFailure::Other;
    }
}

// Names with their digit runs compared as numbers: COM2 before COM10.
bool comNumberLess(const std::string& a, const std::string& b) {
    const auto number = [](const std::string& s) {
        return isComName(s) ? std::strtoul(s.c_str() + 3, nullptr, 10) : 0ul;
    };
    const unsigned long na = number(a), nb = number(b);
    return na != nb ? na < nb : a < b;
}

bool isPipe(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_PIPE;
}

// Bytes waiting to be read; false when the line is gone.
bool inputQueue(HANDLE handle, DWORD* waiting) {
    if (isPipe(handle)) return PeekNamedPipe(handle, nullptr, 0, nullptr, waiting, nullptr) != 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle, &errors, &status)) return false;
    *waiting = status.cbInQue;
    return true;
}

}  // namespace

std::string serialDevicePath(const std::string& name) {
    if (name.empty()) return "";
    if (name.rfind("\\\\", 0) == 0) return name;  // already a device path
    if (!isComName(name)) return kDevicePrefix + name;
    // COM followed by a number from 1 up; anything else names no port.
    return comPortNumber(name) == 0 ? "" : kDevicePrefix + name;
}

int SerialPort::openDevice(const std::string& path, int baudRate, int parity) {
    // No sharing: a COM port is exclusive by nature, a second opener gets access denied.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return fail(failureOfOpenError(error), static_cast<int>(error), kOpenDeviceFailed);
    }

    // A named pipe is a line without settings: virtual machines offer their serial ports as
    // pipes, and tcu-cli records a send through one.
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        m_fd = fdOf(handle);
        return kOpenOk;
    }
    // A file or a device without a line (NUL, a console) has no device-control record.
    DCB current{};
    current.DCBlength = sizeof current;
    if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &current)) {
        CloseHandle(handle);
        return fail(OpenFailure::NotSerialPort, 0, kOpenSettingsFailed);
    }

    // All three regardless of earlier failures; the first in the code table decides.
    const bool maskSet = SetCommMask(handle, 0) != 0;
    // All zero: a read returns when every byte asked for has come, a write when all are handed
    // over. Callers read only what BytesAvailable reported, and wait with WaitReadable.
    COMMTIMEOUTS timeouts{};
    const bool timeoutsSet = SetCommTimeouts(handle, &timeouts) != 0;
    DCB dcb = lineSettings(baudRate, parity);
    const bool settingsSet = SetCommState(handle, &dcb) != 0;
    int result = kOpenOk;
    if (!settingsSet) {
        result = kOpenSettingsFailed;
    } else if (!timeoutsSet) {
        result = kOpenTimeoutsFailed;
    } else if (!maskSet) {
        result = kOpenEventMaskFailed;
    }
    if (result != kOpenOk) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return fail(OpenFailure::SettingsRefused, static_cast<int>(error), result);
    }
    PurgeComm(handle, PURGE_RXCLEAR);
    m_fd = fdOf(handle);
    return kOpenOk;
}

void SerialPort::Close() {
    if (m_fd < 0) return;
    CloseHandle(handleOf(m_fd));
    m_fd = -1;
}

int SerialPort::writeSome(const uint8_t* buffer, int count) {
    DWORD written = 0;
    if (!WriteFile(handleOf(m_fd), buffer, static_cast<DWORD>(count), &written, nullptr)) {
        return 0;  // a removed adapter
    }
    return static_cast<int>(written);  // 0 from a line that takes nothing
}

int SerialPort::readSome(uint8_t* buffer, int count) {
    DWORD n = 0;
    if (!ReadFile(handleOf(m_fd), buffer, static_cast<DWORD>(count), &n, nullptr)) {
        return 0;  // the device failed or went away
    }
    return static_cast<int>(n);
}

int SerialPort::BytesAvailable() {
    if (m_fd < 0) return 0;
    DWORD waiting = 0;
    return inputQueue(handleOf(m_fd), &waiting) ? static_cast<int>(waiting) : 0;
}

bool SerialPort::WaitReadable(int timeoutMs) {
    if (m_fd < 0) return false;
    if (timeoutMs < 0) timeoutMs = 0;
    // Synchronous handles have no waitable "input arrived" short of reading it, so the input
    // queue is looked at every millisecond (one byte takes a millisecond at 9600 baud).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (BytesAvailable() > 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Sleep(1);
    }
}

int SerialPort::BytesWaitingToSend() {
    if (m_fd < 0 || isPipe(handleOf(m_fd))) return 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handleOf(m_fd), &errors, &status)) return 0;
    return static_cast<int>(status.cbOutQue);
}

bool SerialPort::HungUp() {
    if (m_fd < 0) return false;
    // A removed USB adapter no longer answers for its queues; a pipe whose other end closed
    // reports itself broken.
    DWORD waiting = 0;
    return !inputQueue(handleOf(m_fd), &waiting);
}

std::string portDisplayName(const std::string& name) {
    // "COM3" opens \\.\COM3: the prefix tells the user nothing new.
    const std::string path = serialDevicePath(name);
    return path.empty() || path == kDevicePrefix + name || path == name ? name
                                                                        : name + " (" + path + ")";
}

std::vector<DescribedPort> describeSerialPorts(const std::string&, const std::string&) {
    std::vector<DescribedPort> ports;
    for (const std::string& name : listSerialPorts()) ports.push_back({name, name});
    return ports;
}

std::vector<std::string> listSerialPorts() {
    // Every COM port Windows knows, present now, is a value of this key with its name as data.
    std::vector<std::string> ports;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD i = 0;; ++i) {
        char valueName[256];
        DWORD valueNameSize = sizeof valueName;
        BYTE data[256];
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        const LONG r =
            RegEnumValueA(key, i, valueName, &valueNameSize, nullptr, &type, data, &dataSize);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataSize] = 0;
        std::string port(reinterpret_cast<const char*>(data));
        while (!port.empty() && port.back() == '\0') port.pop_back();
        if (!port.empty() && std::find(ports.begin(), ports.end(), port) == ports.end()) {
            ports.push_back(port);
        }
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), comNumberLess);
    return ports;
}

#endif  // _WIN32
