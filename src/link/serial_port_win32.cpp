// SPDX-License-Identifier: GPL-3.0-or-later
// Win32 implementation of SerialPort: CreateFileA on \\.\NAME, the device-control record and
// time-outs of the design, synchronous ReadFile/WriteFile, ClearCommError for the queues.
// Every operating-system call of the serial line on Windows lives in this file.
#ifdef _WIN32

// windows.h first: the device headers build on its types. initguid.h makes devguid.h define
// the Ports class GUID in this file rather than only declare it.
// clang-format off
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <initguid.h>
#include <devguid.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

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

namespace {

// UTF-8 of a text Windows gave in UTF-16 (friendly names follow the system's language).
std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

// A text property of a device from Device Manager's record of it; "" when it has none.
std::string deviceText(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type,
                                           reinterpret_cast<BYTE*>(text),
                                           sizeof text - sizeof text[0], nullptr) ||
        type != REG_SZ) {
        return "";
    }
    return utf8(text);
}

// The name a port device opens by ("COM3"), from the device's own registry key; "" when the
// device has none.
std::string portNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return "";
    wchar_t name[64] = {};
    DWORD size = sizeof name - sizeof name[0];
    DWORD type = 0;
    const LONG read =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? utf8(name) : "";
}

// The USB device a port belongs to, if it is one's, with its serial number. A USB device's
// instance ID ends in its serial number ("USB\VID_0403&PID_6001\A50285BI"); one without a
// serial number gets a made-up part with '&' in it instead. The port itself may sit a level or
// two below (FTDI's own bus, an interface "&MI_00" of a composite device).
struct UsbParent {
    bool found = false;
    std::string serial;
};
UsbParent usbParentOf(DEVINST device) {
    DEVINST at = device;
    for (int up = 0; up < 4; ++up) {
        char id[MAX_DEVICE_ID_LEN + 1] = {};
        if (CM_Get_Device_IDA(at, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
        const std::string text = id;
        if (text.rfind("USB\\", 0) == 0 && text.find("&MI_") == std::string::npos) {
            const std::string last = text.substr(text.rfind('\\') + 1);
            return {true, last.find('&') == std::string::npos ? last : ""};
        }
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, at, 0) != CR_SUCCESS) return {};
        at = parent;
    }
    return {};
}

// What Device Manager shows of a port, and whether it hangs off a USB device.
struct PortAbout {
    std::string text;
    bool usb = false;
};

// What Device Manager shows of every present device of the Ports class, by port name:
// "USB Serial Port (serial A50285BI)". The friendly name ends in the port name in brackets,
// which the entry shows first anyway.
std::map<std::string, PortAbout> portDescriptions() {
    std::map<std::string, PortAbout> about;
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return about;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const std::string name = portNameOf(devices, device);
        if (name.empty()) continue;
        std::string text = deviceText(devices, device, SPDRP_FRIENDLYNAME);
        if (text.empty()) text = deviceText(devices, device, SPDRP_DEVICEDESC);
        const std::string suffix = " (" + name + ")";
        if (text.size() > suffix.size() &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
            text.erase(text.size() - suffix.size());
        }
        const UsbParent usb = usbParentOf(device.DevInst);
        const std::string& serial = usb.serial;
        if (!serial.empty()) text += text.empty() ? "serial " + serial : " (serial " + serial + ")";
        about.emplace(name, PortAbout{text, usb.found});
    }
    SetupDiDestroyDeviceInfoList(devices);
    return about;
}

}  // namespace

std::vector<DescribedPort> describeSerialPorts(const std::string&, const std::string&) {
    // The ports present are the ones listSerialPorts finds; Device Manager adds what it knows
    // of those it has in the Ports class (virtual ports of other classes keep their name alone).
    const std::map<std::string, PortAbout> about = portDescriptions();
    std::vector<DescribedPort> ports;
    for (const std::string& name : listSerialPorts()) {
        const auto found = about.find(name);
        const bool known = found != about.end();
        const bool described = known && !found->second.text.empty();
        ports.push_back({name, described ? name + " \u2014 " + found->second.text : name,
                         known && found->second.usb});
    }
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
