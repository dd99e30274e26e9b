// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Transfers against the simulated controller: a connected link on a fresh simulator, a context
// that records gauges and messages, the expected wire bytes, and a readable form of a byte log
// (mode commands and runs of identical frames on their own lines) for comparisons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/link_worker.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

namespace transfertest {

using simtest::Bytes;

/** Expected bytes on the wire, in the order the controller receives them. */
class Wire {
public:
    Wire& enter() { return add(simtest::enterProgramMode()); }
    Wire& leave() { return add(simtest::leaveProgramMode()); }
    /** One writeByteAt: the frame four times. */
    Wire& write(unsigned address, int value) { return frames(address, value, 4); }
    Wire& writes(const std::vector<std::pair<unsigned, int>>& list) {
        for (const auto& [address, value] : list) write(address, value);
        return *this;
    }
    /** Consecutive addresses from `first`. */
    Wire& block(unsigned first, const std::vector<int>& values) {
        for (int v : values) write(first++, v);
        return *this;
    }
    Wire& frames(unsigned address, int value, int times) {
        unsigned hi = 0, lo = address;
        while (lo > 255) {
            lo -= 255;
            ++hi;
        }
        return add(
            simtest::repeat(simtest::writeFrame(static_cast<uint8_t>(hi), static_cast<uint8_t>(lo),
                                                static_cast<uint8_t>(value & 0xFF)),
                            times));
    }
    Wire& add(const Bytes& b) {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    Wire& add(const Wire& w) { return add(w.bytes()); }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

/** The log as lines: "RDM x10", "XDM x10", "W 443=0 x4" (address=value, frames), or single
 *  bytes as "0x43 'C'". Lossless: equal texts mean equal bytes. */
inline std::string describe(const Bytes& b) {
    std::string out;
    std::size_t i = 0;
    const auto isFrame = [&](std::size_t at) {
        return at + 5 <= b.size() && b[at] == 0x0D && b[at + 4] == 0x0A;
    };
    const auto same = [&](std::size_t a, std::size_t c, std::size_t n) {
        return c + n <= b.size() && std::equal(b.begin() + a, b.begin() + a + n, b.begin() + c);
    };
    while (i < b.size()) {
        char line[64];
        if (isFrame(i)) {
            int n = 1;
            while (same(i, i + 5 * n, 5)) ++n;
            std::snprintf(line, sizeof line, "W %u=%u x%d\n", 255u * b[i + 1] + b[i + 2],
                          static_cast<unsigned>(b[i + 3]), n);
            i += 5 * n;
        } else if (i + 3 <= b.size() && (b[i] == 'R' || b[i] == 'X') && b[i + 1] == 'D' &&
                   b[i + 2] == 'M') {
            int n = 1;
            while (same(i, i + 3 * n, 3)) ++n;
            std::snprintf(line, sizeof line, "%cDM x%d\n", b[i], n);
            i += 3 * n;
        } else {
            std::snprintf(line, sizeof line, "0x%02X '%c'\n", b[i],
                          b[i] >= 32 && b[i] < 127 ? b[i] : '.');
            ++i;
        }
        out += line;
    }
    return out;
}

/** A simulator (unpaced, no faults) and a link connected to it. */
class TransferSim : public ::testing::Test {
protected:
    void SetUp() override { start(tcusim::SimOptions{}); }
    void TearDown() override {
        link.port.Close();
        if (m_sim) m_sim->stop();
    }

    void start(const tcusim::SimOptions& options) {
        if (m_sim) {
            link.port.Close();
            m_sim->stop();
        }
        m_sim = std::make_unique<tcusim::PtySimulator>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        ASSERT_EQ(link.port.Open(m_sim->devicePath().c_str(), 9600, 0), kOpenOk);
        link.connected = true;
        link.lost = false;
        link.stop = &stop;
    }

    /** A context on the link that records gauges into `gauges` and messages into `messages`. */
    LinkContext context() {
        return LinkContext(link, messages, stop,
                           [this](const Progress& p) { gauges.push_back(p); });
    }

    /** Everything received once `count` bytes arrived (or after 10 s), with a short settle so
     *  that extra bytes would show. */
    Bytes received(std::size_t count) {
        EXPECT_TRUE(m_sim->waitForReceived(count, 10000)) << "only " << m_sim->receivedCount();
        m_sim->waitForReceived(count + 1, 50);
        return m_sim->received();
    }

    /** Compares the received log with `expected`, readably. */
    void expectWire(const Wire& expected) {
        const Bytes got = received(expected.bytes().size());
        EXPECT_EQ(describe(got), describe(expected.bytes()));
        EXPECT_TRUE(got == expected.bytes()) << "byte logs differ";
    }

    /** The values reported to one gauge, in order. */
    std::vector<int> gaugeValues(const std::string& name) const {
        std::vector<int> values;
        for (const Progress& p : gauges)
            if (p.gauge == name) values.push_back(p.value);
        return values;
    }

    tcusim::PtySimulator& sim() { return *m_sim; }

    ControllerLink link;
    RecordingNotifier messages;
    StopFlag stop;
    std::vector<Progress> gauges;

private:
    std::unique_ptr<tcusim::PtySimulator> m_sim;
};

}  // namespace transfertest
