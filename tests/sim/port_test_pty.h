// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pseudo-terminal pair for the serial port tests: the test holds the master side and plays
// the device; SerialPort opens the slave by its path like any serial line.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class TestPty {
public:
    TestPty() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        char name[128];
        if (ptsname_r(m_master, name, sizeof name) == 0) m_slavePath = name;
    }
    ~TestPty() {
        if (m_slave >= 0) close(m_slave);
        closeMaster();
    }
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    bool ok() const { return m_master >= 0 && !m_slavePath.empty(); }
    int master() const { return m_master; }
    const std::string& slavePath() const { return m_slavePath; }

    /** Keeps a raw slave descriptor of our own open, so the master does not see a hang-up
     *  when the port under test closes. */
    bool holdSlave() {
        m_slave = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0) return false;
        termios tio{};
        if (tcgetattr(m_slave, &tio) != 0) return false;
        cfmakeraw(&tio);
        return tcsetattr(m_slave, TCSANOW, &tio) == 0;
    }

    void closeMaster() {
        if (m_master >= 0) close(m_master);
        m_master = -1;
    }

    bool writeMaster(const std::vector<uint8_t>& bytes) {
        return write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    /** Collects up to `count` bytes from the master; stops early after `timeoutMs` of nothing. */
    std::vector<uint8_t> readMaster(size_t count, int timeoutMs = 5000) {
        std::vector<uint8_t> got;
        while (got.size() < count) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) break;
            uint8_t buf[256];
            ssize_t n = read(m_master, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    /** Poll events the master sees right now (POLLHUP once every slave descriptor closed). */
    short masterEvents() const {
        pollfd p{m_master, POLLIN, 0};
        return poll(&p, 1, 0) > 0 ? p.revents : 0;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};
