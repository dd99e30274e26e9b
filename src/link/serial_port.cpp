// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX termios implementation of SerialPort. Every operating-system call of the serial line
// lives in this file.
#ifndef _WIN32  // the Windows twin is serial_port_win32.cpp

#include "link/serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/device_holders.h"

namespace {

struct BaudEntry {
    int rate;
    speed_t code;
};

constexpr BaudEntry kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool baudCode(int rate, speed_t* code) {
    for (const BaudEntry& entry : kBaudRates) {
        if (entry.rate == rate) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

// Raw 8-bit line, one stop bit, no flow control, the requested speed and parity.
bool applyLineSettings(int fd, int baudRate, int parity) {
    speed_t speed;
    if (!baudCode(baudRate, &speed)) return false;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    if (parity == 1 || parity == 2) {
        tio.c_cflag |= PARENB;
        if (parity == 1) tio.c_cflag |= PARODD;
        tio.c_iflag |= INPCK;
    }
    // Software flow control stays off; its characters are set all the same.
    tio.c_cc[VSTART] = 0x13;
    tio.c_cc[VSTOP] = 0x19;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return false;

    // tcsetattr succeeds when any part was applied; confirm the parts that matter.
    termios now{};
    if (tcgetattr(fd, &now) != 0) return false;
    const tcflag_t mask = CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS;
    return (now.c_cflag & mask) == (tio.c_cflag & mask) && (now.c_iflag & (IXON | IXOFF)) == 0 &&
           cfgetospeed(&now) == speed;
}

// Reads block until at least one byte arrives, without a time-out.
bool applyBlockingReads(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return false;
    termios now{};
    return tcgetattr(fd, &now) == 0 && now.c_cc[VMIN] == 1 && now.c_cc[VTIME] == 0;
}

// Gives the tty back to other openers, then closes it.
void releaseDevice(int fd) {
    (void)ioctl(fd, TIOCNXCL);
    ::close(fd);
}

// Sleeps out the rest of a wait; used when poll() returns at once on a hung-up line.
void sleepUntil(std::chrono::steady_clock::time_point deadline) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The user-facing reason of a failed open() of the device.
OpenFailure failureOfOpenError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO:
        case EIO:  // a /dev/ttyS node without a UART behind it
            return OpenFailure::NoSuchPort;
        case EBUSY:
            return OpenFailure::InUse;
        case EACCES:
        case EPERM:
            return OpenFailure::PermissionDenied;
        case EISDIR:
            return OpenFailure::NotSerialPort;
        default:
            return OpenFailure::Other;
    }
}

// Names with their digit runs compared as numbers: ttyS2 before ttyS10.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit(static_cast<unsigned char>(a[i])) &&
            isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            size_t zi = i, zj = j;
            while (zi + 1 < ei && a[zi] == '0') ++zi;
            while (zj + 1 < ej && b[zj] == '0') ++zj;
            if (ei - zi != ej - zj) return ei - zi < ej - zj;
            int cmp = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (cmp != 0) return cmp < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

// Entries of `dir` whose names start with `prefix`, as full paths in natural order.
std::vector<std::string> listDevices(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> paths;
    DIR* d = opendir(dir.c_str());
    if (!d) return paths;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        paths.push_back(dir + "/" + name);
    }
    closedir(d);
    std::sort(paths.begin(), paths.end(), naturalLess);
    return paths;
}

// A /dev/ttyS node exists for every possible UART; only those with real hardware report a
// type. The type is read from sysfs, so that listing never opens (and so never toggles the
// modem lines of) a port someone else may be using.
bool isRealUart(const std::string& sysRoot, const std::string& name) {
    int fd = ::open((sysRoot + "/class/tty/" + name + "/type").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[16] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 && std::atoi(text) != PORT_UNKNOWN;
}

}  // namespace

std::string serialDevicePath(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return name;
    if (!isComName(name)) return "/dev/" + name;
    // COM followed by a number from 1 up; anything else names no port.
    const unsigned long number = comPortNumber(name);
    return number == 0 ? "" : "/dev/ttyS" + std::to_string(number - 1);
}

int SerialPort::openDevice(const std::string& path, int baudRate, int parity) {
    // Non-blocking only for the open itself, so a modem line without carrier does not hang it.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY) return failInUse(path, error);
        return fail(failureOfOpenError(error), error, kOpenDeviceFailed);
    }

    // Exclusive access. The advisory lock keeps a second instance of this tool off even when
    // it runs privileged (TIOCEXCL does not stop privileged opens); TIOCEXCL keeps other
    // programs off from now on. A program that opened the line earlier without either (a
    // terminal program, a plain cat) is found among the processes. Devices that are not
    // terminals refuse TIOCEXCL; the line settings then report them. Any other refusal means
    // the line cannot be had exclusively.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const int error = errno;
        ::close(fd);
        return failInUse(path, error);
    }
    if (isatty(fd) && !findDeviceHolders(path).empty()) {
        ::close(fd);
        return failInUse(path, EBUSY);
    }
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        return failInUse(path, error);
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        releaseDevice(fd);
        return fail(OpenFailure::Other, error, kOpenDeviceFailed);
    }

    int result = kOpenOk;
    OpenFailure failure = OpenFailure::None;
    if (!isatty(fd)) {
        // A regular file, /dev/null, a pipe: opened fine, but no line settings to apply.
        result = kOpenSettingsFailed;
        failure = OpenFailure::NotSerialPort;
    } else if (!applyLineSettings(fd, baudRate, parity)) {
        result = kOpenSettingsFailed;
        failure = OpenFailure::SettingsRefused;
    } else if (!applyBlockingReads(fd)) {
        result = kOpenTimeoutsFailed;
        failure = OpenFailure::SettingsRefused;
    }
    if (result != kOpenOk) {
        releaseDevice(fd);
        return fail(failure, 0, result);
    }

    // DTR and RTS held off; lines without modem signals (pseudo-terminals) refuse this.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIC, &lines);
    tcflush(fd, TCIFLUSH);
    m_fd = fd;
    return kOpenOk;
}

int SerialPort::failInUse(const std::string& path, int systemError) {
    fail(OpenFailure::InUse, systemError, kOpenDeviceFailed);
    m_lastError.holders = describeDeviceHolders(findDeviceHolders(path));
    return kOpenDeviceFailed;
}

void SerialPort::Close() {
    if (m_fd < 0) return;
    releaseDevice(m_fd);
    m_fd = -1;
}

int SerialPort::writeSome(const uint8_t* buffer, int count) {
    for (;;) {
        const ssize_t n = ::write(m_fd, buffer, static_cast<size_t>(count));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_fd, POLLOUT, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) return 0;
            continue;
        }
        return 0;
    }
}

int SerialPort::readSome(uint8_t* buffer, int count) {
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, static_cast<size_t>(count));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        return 0;  // hang-up (0 or EIO) or another error
    }
}

int SerialPort::BytesAvailable() {
    if (m_fd < 0) return 0;
    int waiting = 0;
    if (ioctl(m_fd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return waiting;
}

bool SerialPort::WaitReadable(int timeoutMs) {
    if (m_fd < 0) return false;
    if (timeoutMs < 0) timeoutMs = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left < 0) left = 0;
        pollfd p{m_fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR) continue;
            sleepUntil(deadline);
            return false;
        }
        if (r == 0) return false;
        if ((p.revents & POLLIN) && !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return true;
        // A hung-up line reports itself readable for ever; only bytes really waiting count.
        // Otherwise wait the time out, so that callers looping on this never spin.
        if (BytesAvailable() > 0) return true;
        sleepUntil(deadline);
        return false;
    }
}

int SerialPort::BytesWaitingToSend() {
    if (m_fd < 0) return 0;
    int waiting = 0;
    if (ioctl(m_fd, TIOCOUTQ, &waiting) != 0 || waiting < 0) return 0;
    return waiting;
}

bool SerialPort::HungUp() {
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLOUT, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::string portDisplayName(const std::string& name) {
    const std::string path = serialDevicePath(name);
    return path.empty() || path == name ? name : name + " (" + path + ")";
}

namespace {

// The first line of a sysfs attribute file, or "".
std::string attribute(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// What sysfs knows of the USB device behind tty `name`: the interface the tty hangs off has the
// device (with manufacturer, product and serial) a level or two above it.
std::string usbDescription(const std::string& sysRoot, const std::string& name) {
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::path dir = fs::canonical(fs::path(sysRoot) / "class/tty" / name / "device", ec);
    if (ec) return "";
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        const std::string product = attribute((dir / "product").string());
        if (product.empty()) continue;
        const std::string maker = attribute((dir / "manufacturer").string());
        const std::string serial = attribute((dir / "serial").string());
        std::string text =
            maker.empty() || product.rfind(maker, 0) == 0 ? product : maker + " " + product;
        if (!serial.empty()) text += " (serial " + serial + ")";
        return text;
    }
    return "";
}

}  // namespace

std::vector<DescribedPort> describeSerialPorts(const std::string& devRoot,
                                               const std::string& sysRoot) {
    namespace fs = std::filesystem;
    // The by-id links name the devices they point at; a link survives replugging.
    std::map<std::string, std::string> byId;
    for (const std::string& link : listDevices(devRoot + "/serial/by-id", "")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(link, ec);
        if (!ec) byId.emplace(target.filename().string(), link);
    }
    std::vector<DescribedPort> ports;
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        for (const std::string& path : listDevices(devRoot, prefix)) {
            const std::string name = path.substr(path.rfind('/') + 1);
            const std::string about = usbDescription(sysRoot, name);
            const auto link = byId.find(name);
            ports.push_back({link != byId.end() ? link->second : path,
                             about.empty() ? name : name + " \u2014 " + about, true});
        }
    }
    for (const std::string& path : listDevices(devRoot, "ttyS")) {
        const std::string name = path.substr(path.rfind('/') + 1);
        if (isRealUart(sysRoot, name)) ports.push_back({path, name});
    }
    return ports;
}

std::vector<std::string> listSerialPorts() {
    std::vector<std::string> ports = listDevices("/dev/serial/by-id", "");
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        std::vector<std::string> found = listDevices("/dev", prefix);
        ports.insert(ports.end(), found.begin(), found.end());
    }
    for (const std::string& path : listDevices("/dev", "ttyS")) {
        if (isRealUart("/sys", path.substr(path.rfind('/') + 1))) ports.push_back(path);
    }
    return ports;
}
#endif  // _WIN32
