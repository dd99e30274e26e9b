// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of SerialPort both systems share: the name checks before a device is opened, the
// record of a failure, the loops of Write and Read, the COM name rule and the failure line.

#include <cctype>

#include "link/serial_port.h"

// Checks a port name and resolves it to a device path before the platform's openDevice takes over,
// then moves bytes by repeating writeSome or readSome until the count is met or one returns 0. A
// negative m_fd means closed, and Write and Read test it first, so a successful Open must precede
// them. Failures found here go through fail, which leaves the reason in m_lastError.
bool isComName(const std::string& name) {
    return name.size() >= 3 && toupper(static_cast<unsigned char>(name[0])) == 'C' &&
           toupper(static_cast<unsigned char>(name[1])) == 'O' &&
           toupper(static_cast<unsigned char>(name[2])) == 'M';
}

unsigned long comPortNumber(const std::string& name) {
    if (!isComName(name)) return 0;
    const std::string digits = name.substr(3);
    // Six digits at most keep the value within unsigned long, so stoul cannot throw out_of_range.
    if (digits.empty() || digits.size() > 6 || digits[0] == '0') return 0;
    // stoul stops at the first non-digit, so without this loop "COM1X" would pass as 1.
    for (char c : digits) {
        if (!isdigit(static_cast<unsigned char>(c))) return 0;
    }
    return std::stoul(digits);
}

SerialPort::~SerialPort() {
    Close();
}

int SerialPort::Open(const char* name, int baudRate, int parity) {
    // Runs before the name checks, so even a rejected name ends the previous connection.
    Close();
    m_lastError = OpenError{};
    if (name == nullptr) return fail(OpenFailure::NoName, 0, kOpenNullName);
    m_name = name;
    m_baudRate = baudRate;
    m_parity = parity;

    const std::string path = serialDevicePath(m_name);
    if (path.empty()) {
        // Both cases return 8; only the recorded reason tells "" from "COM0".
        return fail(m_name.empty() ? OpenFailure::NoName : OpenFailure::NoSuchPort, 0,
                    kOpenDeviceFailed);
    }
    return openDevice(path, baudRate, parity);
}

int SerialPort::fail(OpenFailure failure, int systemError, int result) {
    m_lastError = OpenError{failure, systemError};
    return result;
}

bool SerialPort::Write(const uint8_t* buffer, int count) {
    if (m_fd < 0) return false;
    if (count <= 0) return true;
    if (buffer == nullptr) return false;
    int done = 0;
    while (done < count) {
        // With count 10 and a first write of 4, the next pass offers 6 bytes from buffer + 4.
        const int n = writeSome(buffer + done, count - done);
        // Bytes already taken stay counted in m_bytesWritten, though the caller only sees false.
        if (n == 0) return false;
        done += n;
        m_bytesWritten.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    }
    return true;
}

bool SerialPort::WriteByte(uint8_t value) {
    return Write(&value, 1);
}

int SerialPort::Read(uint8_t* buffer, int count) {
    if (m_fd < 0 || buffer == nullptr || count <= 0) return 0;
    int done = 0;
    while (done < count) {
        const int n = readSome(buffer + done, count - done);
        if (n == 0) break;  // the line hung up or failed: what arrived is returned
        done += n;
        m_bytesRead.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    }
    return done;
}

uint8_t SerialPort::ReadByte() {
    uint8_t value = 0;
    // A received zero byte and a failed read look the same to the caller.
    return Read(&value, 1) == 1 ? value : 0;
}

std::string describeOpenFailure(const std::string& name, const OpenError& error) {
    if (name.empty()) return "No port name given.";
    return "Port " + portDisplayName(name) + ": " + openFailureReason(error) + ".";
}
