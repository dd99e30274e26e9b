// SPDX-License-Identifier: GPL-3.0-or-later
// The programming primitives as the simulated controller receives them over a pseudo-terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/controller_link.h"
#include "sim/pty_simulator.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins `times` copies of `unit` back to back; zero or negative `times` gives an empty result.
Bytes repeat(const Bytes& unit, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// The bytes one writeByteAt call must put on the line: the same five-byte frame four times, 20
// bytes in total. frames(1, 1, 0x5A) is 0D 01 01 5A 0A repeated four times.
Bytes frames(uint8_t hi, uint8_t lo, uint8_t value) {
    return repeat({0x0D, hi, lo, value, 0x0A}, 4);
}

// Three bytes ten times make 30 bytes per sequence, which is where the counts 30 and 60 in the
// tests come from.
const Bytes kEnter = repeat({'R', 'D', 'M'}, 10);
const Bytes kLeave = repeat({'X', 'D', 'M'}, 10);

class ProtocolTest : public ::testing::Test {
protected:
    // With no dropped or corrupted bytes and a fixed seed, the tests can compare the received
    // bytes exactly. The port is opened directly, so `connected` has to be set by hand; the
    // guarded primitives send nothing without it.
    void SetUp() override {
        tcusim::SimOptions options;
        options.dropProbability = 0;
        options.corruptProbability = 0;
        options.seed = 1;
        m_sim = std::make_unique<tcusim::PtySimulator>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        ASSERT_EQ(link.port.Open(m_sim->devicePath().c_str(), 9600, 0), kOpenOk);
        link.connected = true;
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so the simulator may not exist
    // yet.
    void TearDown() override {
        link.port.Close();
        if (m_sim) m_sim->stop();
    }

    /** Everything the controller received, once `count` bytes have arrived. */
    Bytes receivedAfter(size_t count) {
        // The record is cumulative from the start of the test, so callers pass total counts and
        // compare against everything sent so far. A timeout only records a failure, and the bytes
        // that did arrive are still returned.
        EXPECT_TRUE(m_sim->waitForReceived(count, 5000)) << "only " << m_sim->received().size();
        return m_sim->received();
    }

    tcusim::PtySimulator& sim() { return *m_sim; }

    ControllerLink link;

private:
    std::unique_ptr<tcusim::PtySimulator> m_sim;
};

// Above address 0 the low part runs from 1 to 255, not from 0 to 254: 510 becomes (1, 255),
// although (2, 0) would give the same sum. The largest encodable address is therefore 255 * 255 +
// 255 = 65280.
TEST(ProtocolAddress, SplitsOnBase255) {
    struct Case {
        unsigned address;
        uint8_t hi, lo;
    };
    const Case cases[] = {
        {0, 0, 0},   {1, 0, 1},     {255, 0, 255}, {256, 1, 1},  {510, 1, 255},
        {511, 2, 1}, {765, 2, 255}, {1023, 4, 3},  {1025, 4, 5}, {kMaxEncodableAddress, 255, 255},
    };
    for (const Case& c : cases) {
        const auto [hi, lo] = splitAddress(c.address);
        EXPECT_EQ(hi, c.hi) << c.address;
        EXPECT_EQ(lo, c.lo) << c.address;
        EXPECT_EQ(255u * hi + lo, c.address) << c.address;
    }
    EXPECT_TRUE(addressEncodable(kMaxEncodableAddress));
    EXPECT_FALSE(addressEncodable(kMaxEncodableAddress + 1));
}

TEST_F(ProtocolTest, EnterAndLeaveProgramMode) {
    EXPECT_TRUE(enterProgramMode(link));
    EXPECT_EQ(receivedAfter(30), kEnter);
    EXPECT_TRUE(sim().inProgramMode());
    EXPECT_TRUE(leaveProgramMode(link));
    Bytes expected = kEnter;
    expected.insert(expected.end(), kLeave.begin(), kLeave.end());
    EXPECT_EQ(receivedAfter(60), expected);
    EXPECT_FALSE(sim().inProgramMode());
}

TEST_F(ProtocolTest, WriteFramesCarryAddressAndLowByteOfValue) {
    struct Case {
        int value;
        unsigned address;
        Bytes bytes;
    };
    // 300 is 256 + 44, so 44 is sent, and -1 becomes 255. The last case sends a value equal to the
    // frame's start byte, which must go out unescaped.
    const Case cases[] = {
        {0x5A, 256, frames(1, 1, 0x5A)}, {7, 255, frames(0, 255, 7)},
        {300, 0, frames(0, 0, 44)},      {-1, 1023, frames(4, 3, 255)},
        {0x0D, 511, frames(2, 1, 0x0D)},
    };
    Bytes expected;
    for (const Case& c : cases) {
        EXPECT_TRUE(writeByteAt(link, c.value, c.address));
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(receivedAfter(expected.size()), expected)
            << "value " << c.value << " at " << c.address;
    }
    EXPECT_FALSE(link.lost);
}

// An address the frame cannot carry would be written somewhere else; it is not sent at all.
TEST_F(ProtocolTest, UnencodableAddressSendsNothing) {
    EXPECT_TRUE(writeByteAt(link, 1, kMaxEncodableAddress + 1));
    // This byte is a marker: had the refused write sent a frame, its bytes would have arrived
    // ahead of 0x42.
    EXPECT_TRUE(sendByte(link, 0x42));
    EXPECT_EQ(receivedAfter(1), Bytes{0x42});
}

// The guarded primitives send nothing while not connected and report no failure; the byte
// sent afterwards with sendByte is the first and only thing the controller sees.
TEST_F(ProtocolTest, NotConnectedSendsOnlyUnguardedBytes) {
    link.connected = false;
    EXPECT_TRUE(enterProgramMode(link));
    EXPECT_TRUE(writeByteAt(link, 0x11, 256));
    EXPECT_TRUE(leaveProgramMode(link));
    EXPECT_TRUE(sendByte(link, 'Q'));
    uint8_t tail[] = {'T', 'Q', 'T'};
    EXPECT_TRUE(sendBytes(link, tail, 3));
    EXPECT_EQ(receivedAfter(4), (Bytes{'Q', 'T', 'Q', 'T'}));
    EXPECT_FALSE(sim().inProgramMode());
    EXPECT_FALSE(link.lost);
}

TEST_F(ProtocolTest, TransferLandsInMemoryAtItsAddresses) {
    const std::vector<std::pair<unsigned, int>> writes = {
        {0, 0x11}, {255, 0x22}, {256, 0x33}, {510, 0x44}, {511, 0x55}, {1025, 0x66}, {700, 300},
    };
    Bytes before = sim().memory();
    // The highest address written is 1025, and `expected` is indexed with it below.
    ASSERT_GT(before.size(), 1025u);

    EXPECT_TRUE(enterProgramMode(link));
    for (const auto& [address, value] : writes) EXPECT_TRUE(writeByteAt(link, value, address));
    EXPECT_TRUE(leaveProgramMode(link));
    // Called only for its wait: 30 bytes to enter, 7 writes of 20 bytes and 30 to leave make 200.
    // Reading the memory earlier could miss the last writes.
    receivedAfter(30 + 20 * writes.size() + 30);

    Bytes expected = before;
    for (const auto& [address, value] : writes) expected[address] = static_cast<uint8_t>(value);
    Bytes after = sim().memory();
    ASSERT_EQ(after.size(), expected.size());
    // Gathers every differing address into one message, so that a misplaced write shows both where
    // it landed and where it is absent.
    std::string wrong;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != expected[i]) {
            wrong += " " + std::to_string(i) + ":" + std::to_string(after[i]) +
                     "!=" + std::to_string(expected[i]);
        }
    }
    EXPECT_EQ(wrong, "") << "address:actual!=expected";
    // Each of the four copies of a frame counts as an accepted write, so seven writes give 28.
    EXPECT_EQ(sim().writeCounters().accepted, static_cast<long long>(4 * writes.size()));
    EXPECT_EQ(sim().writeCounters().malformed, 0);
    EXPECT_FALSE(sim().inProgramMode());
}

}  // namespace
