// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the simulator tests: the tool's byte sequences, a raw client end of the line
// opened with plain open() and termios, a scratch directory, a started simulator, map files, and
// tcu-cli run as a shell command.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "files/map_file.h"
#include "link/link_worker.h"
#include "model/solenoid_table_rules.h"
#include "sim/pty_simulator.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

inline Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes repeat(const Bytes& b, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), b.begin(), b.end());
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes writeFrame(uint8_t hi, uint8_t lo, uint8_t value) {
    return {0x0D, hi, lo, value, 0x0A};
}

/** The write frame of `address` as the tool sends it (base-255 split), four times. */
inline Bytes writeBytes(unsigned address, uint8_t value) {
    unsigned hi = 0, lo = address;
    while (lo > 255) {
        lo -= 255;
        ++hi;
    }
    return repeat(writeFrame(static_cast<uint8_t>(hi), static_cast<uint8_t>(lo), value), 4);
}

inline Bytes enterProgramMode() {
    return repeat(text("RDM"), 10);
}
inline Bytes leaveProgramMode() {
    return repeat(text("XDM"), 10);
}
inline Bytes dumpRequest() {
    return text("XY") + repeat(text("1"), 10);
}
inline Bytes startLive() {
    return text("ss") + repeat(text("1"), 9) + repeat(text("SM1111"), 4) + text("SM") +
           repeat(text("1"), 8) + text("SM111");
}
inline Bytes stopLive() {
    return text("cY") + repeat(text("QT"), 6) + repeat(text("1"), 14) + text("QTQT") +
           repeat(text("1"), 6);
}

/** The dump reply for `memory` addresses 0 .. length-1. */
inline Bytes dumpOf(const Bytes& memory, size_t length) {
    Bytes out;
    for (size_t a = 0; a < length; ++a) out.insert(out.end(), {0x0D, memory[a], 0x0A});
    return out;
}

/** The tool's end of the line: the device opened raw, 9600 8N1, as a serial port would be. */
class RawLine {
public:
    explicit RawLine(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) return;
        termios tio{};
        if (tcgetattr(m_fd, &tio) == 0) {
            cfmakeraw(&tio);
            cfsetispeed(&tio, B9600);
            cfsetospeed(&tio, B9600);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~RawLine() { closeLine(); }
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void closeLine() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    bool send(const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    /** Reads until `count` bytes came or nothing arrived for `quietMs`. */
    Bytes receive(size_t count, int quietMs = 5000) {
        Bytes got;
        while (got.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) break;
            uint8_t buffer[512];
            const size_t want = std::min(sizeof buffer, count - got.size());
            const ssize_t n = ::read(m_fd, buffer, want);
            if (n <= 0) break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    /** Reads until `done(bytes so far)` holds or `limitMs` passed. */
    template <typename Done>
    Bytes receiveUntil(Done done, int limitMs = 5000) {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done(got) && std::chrono::steady_clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
            uint8_t buffer[512];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    /** Bytes readable right now (nothing is read). */
    bool readableNow() {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

    /** Waits up to `limitMs` for the line to hang up. */
    bool waitHangUp(int limitMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, limitMs) <= 0) return false;
        if (p.revents & POLLHUP) return true;
        uint8_t byte;
        const ssize_t n = ::read(m_fd, &byte, 1);
        return n < 0 && errno == EIO;
    }

private:
    int m_fd = -1;
};

/** Position of the first whole live frame in `bytes`, or -1. */
inline long findLiveFrame(const Bytes& bytes) {
    for (size_t i = 0; i + 33 <= bytes.size(); ++i)
        if (bytes[i] == 0x0A && bytes[i + 1] == 'S' && bytes[i + 31] == 'E' &&
            bytes[i + 32] == 0x0A)
            return static_cast<long>(i);
    return -1;
}

/** Position of the first whole graph frame in `bytes`, or -1. */
inline long findGraphFrame(const Bytes& bytes) {
    for (size_t i = 0; i + 18 <= bytes.size(); ++i)
        if (bytes[i] == 'G' && bytes[i + 17] == 'P') return static_cast<long>(i);
    return -1;
}

/** A fresh directory under the system's temporary directory, removed with its content. */
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tcu-sim-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name) const { return m_path + "/" + name; }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

/** The map file of `model` and `settings`. */
inline Bytes encoded(const TuningModel& model, const ControlSettings& settings) {
    const MapFileEncoding file = encodeMapFile(model, settings);
    EXPECT_TRUE(file.ok) << file.message;
    return file.bytes;
}

/** A map file opened as a freshly started window opens it, masks rebuilt from the ticks as
 *  Send Map To Chip does. */
struct OpenedAtStartUp {
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
};
inline OpenedAtStartUp openedAtStartUp(const std::string& path) {
    OpenedAtStartUp out;
    SolenoidTableState table;
    const MapFileOpen opened = openMapFile(path, out.model, out.settings);
    EXPECT_TRUE(opened.ok) << opened.error;
    applyOpenedMap(opened.map, out.model, out.settings, table);
    rebuildSolenoidMasks(table, out.model.solenoids);
    return out;
}

/** A link connected to `sim` and a context on it that reports no progress. */
struct SimLink {
    explicit SimLink(const tcusim::PtySimulator& sim) {
        EXPECT_EQ(link.port.Open(sim.devicePath().c_str(), 9600, 0), kOpenOk);
        link.connected = true;
    }
    ControllerLink link;
    RecordingNotifier messages;
    StopFlag stop;
    LinkContext context{link, messages, stop, nullptr};
};

/** A simulated controller started on its own pseudo-terminal, stopped at the end. */
struct Sim {
    explicit Sim(tcusim::SimOptions options = {}) : sim(options) {
        std::string error;
        EXPECT_TRUE(sim.start(&error)) << error;
    }
    ~Sim() { sim.stop(); }
    std::string port() const { return sim.devicePath(); }
    tcusim::PtySimulator sim;
};

inline bool contains(const std::string& whole, const std::string& part) {
    return whole.find(part) != std::string::npos;
}

/** How a tcu-cli run ended: its exit status (-1 when it did not exit normally) and its output. */
struct CliOutcome {
    int exit = -1;
    std::string out;
    std::string err;
};

/** Runs tcu-cli with `arguments` (shell words), optionally behind `prefix` (e.g. setpriv), and
 *  waits for it. */
inline CliOutcome runCli(const std::string& arguments, const std::string& prefix = "") {
    ScratchDir dir;
    const std::string command = prefix + " " + TCU_CLI_BINARY + " " + arguments + " >" +
                                dir.path("out") + " 2>" + dir.path("err");
    const int status = std::system(command.c_str());
    CliOutcome o;
    o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes out = readFile(dir.path("out")), err = readFile(dir.path("err"));
    o.out.assign(out.begin(), out.end());
    o.err.assign(err.begin(), err.end());
    return o;
}

inline std::string textOf(const std::string& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A program running beside the test, its output in files.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const std::string& out,
          const std::string& err) {
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
                _exit(126);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    void signal(int number) { kill(m_pid, number); }
    /** The exit status, or -1 when it did not exit normally within 10 s. */
    int wait() {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
};

inline bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

}  // namespace simtest
