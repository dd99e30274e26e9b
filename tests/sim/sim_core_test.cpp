// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated controller's byte logic, fed directly.

#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/controller_core.h"
#include "sim_test_support.h"

using namespace simtest;
using tcusim::ControllerCore;

namespace {

// Returns the core's reply bytes for this input alone. Mode, streams and memory stay in `core`, so
// successive calls on one core continue the same session.
Bytes feedAll(ControllerCore& core, const Bytes& bytes) {
    Bytes out;
    core.feed(bytes.data(), bytes.size(), out);
    return out;
}

// Addresses whose byte differs between two memory images.
std::vector<size_t> changedAddresses(const Bytes& before, const Bytes& after) {
    // Walks the indexes of `before`, so `after` must be at least as long; here both images come
    // from the same core.
    std::vector<size_t> changed;
    for (size_t a = 0; a < before.size(); ++a)
        if (before[a] != after[a]) changed.push_back(a);
    return changed;
}

}  // namespace

TEST(SimCore, Base255AddressesLandWhereTheToolMeansThem) {
    struct Case {
        unsigned address;
        uint8_t hi, lo;
    };
    const Case cases[] = {{0, 0, 0},   {255, 0, 255}, {256, 1, 1}, {510, 1, 255},
                          {511, 2, 1}, {1023, 4, 3},  {1025, 4, 5}};
    for (const Case& c : cases) {
        // A fresh core per case keeps an earlier write from hiding a misplaced one. Requiring
        // exactly one changed address also shows that the mode sequences themselves leave the
        // memory alone.
        ControllerCore core;
        const Bytes before = core.memory();
        feedAll(core,
                enterProgramMode() + repeat(writeFrame(c.hi, c.lo, 0xA5), 4) + leaveProgramMode());
        EXPECT_EQ(changedAddresses(before, core.memory()), std::vector<size_t>{c.address})
            << "frame (" << int(c.hi) << ", " << int(c.lo) << ")";
        EXPECT_EQ(core.memory()[c.address], 0xA5) << "address " << c.address;
        EXPECT_FALSE(core.inProgramMode());
    }
}

TEST(SimCore, WritesCountOnlyInProgrammingMode) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool stored;
        bool modeAfter;
    };
    // Each case writes 7 to address 300. `stored` tells whether the write must take effect, and
    // `modeAfter` whether the core must end in programming mode. In the split case the foreign
    // byte between D and M breaks the sequence, so the mode is never entered and the frame is
    // refused.
    const Case cases[] = {
        {"frame without mode", writeBytes(300, 7), false, false},
        {"frame after R D M", text("RDM") + writeBytes(300, 7), true, true},
        {"repeated R D M", repeat(text("RDM"), 3) + writeBytes(300, 7), true, true},
        {"frame after leaving", text("RDMXDM") + writeBytes(300, 7), false, false},
        {"whole transfer", enterProgramMode() + writeBytes(300, 7) + leaveProgramMode(), true,
         false},
        {"X D M outside the mode is harmless", text("XDMRDM") + writeBytes(300, 7), true, true},
        {"split R D M", text("RD1M") + writeBytes(300, 7), false, false},
    };
    for (const Case& c : cases) {
        ControllerCore core;
        feedAll(core, c.bytes);
        // The cases that must not store rely on a fresh core holding something other than 7 at
        // address 300.
        EXPECT_EQ(core.memory()[300] == 7, c.stored) << c.name;
        EXPECT_EQ(core.inProgramMode(), c.modeAfter) << c.name;
    }
}

TEST(SimCore, FrameBytesNeverActAsCommands) {
    // Inside the mode: payload bytes that spell X D M, or framing bytes, are data.
    {
        ControllerCore core;
        // The first frame means address 88 * 255 + 68 = 22508, past the memory, so it is only
        // counted. The others are valid writes to addresses 88, 77 and 10. Had X D M been taken as
        // a command, the mode would have ended and the later writes would be missing.
        feedAll(core, text("RDM") + writeFrame('X', 'D', 'M') + writeFrame(0, 'X', 'D') +
                          writeFrame(0, 'M', 0x0D) + writeFrame(0, 0x0A, 0x0A));
        EXPECT_TRUE(core.inProgramMode());
        EXPECT_EQ(core.memory()['X'], 'D');
        EXPECT_EQ(core.memory()['M'], 0x0D);
        EXPECT_EQ(core.memory()[0x0A], 0x0A);
        EXPECT_EQ(core.writeCounters().outOfRange, 1) << "('X','D') is past the memory";
    }
    // Outside the mode: a rejected frame whose payload spells S M or X Y does nothing.
    {
        ControllerCore core;
        // A refused frame must still be consumed whole. If its payload were read as commands, S M
        // would start live streaming and X Y could produce reply bytes.
        const Bytes out = feedAll(core, writeFrame(0, 'S', 'M') + writeFrame(0, 'X', 'Y'));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(core.liveStreaming());
        EXPECT_EQ(core.writeCounters().rejected, 2);
    }
}

TEST(SimCore, BrokenFramesAreDroppedAndTheNextFrameIsRead) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Both cases damage the write of 5 to address 10 and follow it with a good write of 6 to
    // address 11. In the first, the 0x0D found in the end position must both reject the old frame
    // and start the new one; discarding it would lose the second write too.
    const Case cases[] = {
        // The end byte was lost, so the next frame's start sits in the end position.
        {"lost end byte", Bytes{0x0D, 0, 10, 5, 0x0D, 0, 11, 6, 0x0A}},
        {"garbage end byte", Bytes{0x0D, 0, 10, 5, 0x55, 0x0D, 0, 11, 6, 0x0A}},
    };
    for (const Case& c : cases) {
        ControllerCore core;
        feedAll(core, text("RDM") + c.bytes);
        // A fresh core holds 0 here, so an unchanged 0 shows that the damaged frame was not
        // stored.
        EXPECT_EQ(core.memory()[10], 0) << c.name;
        EXPECT_EQ(core.memory()[11], 6) << c.name;
        EXPECT_EQ(core.writeCounters().malformed, 1) << c.name;
        EXPECT_TRUE(core.inProgramMode()) << c.name;
    }
}

TEST(SimCore, DumpSendsEveryAddressFramed) {
    ControllerCore core;
    // Include the framing bytes themselves as memory values.
    for (unsigned a = 0; a < 1024; ++a) core.setMemoryByte(a, static_cast<uint8_t>(a * 7));
    core.setMemoryByte(5, 0x0D);
    core.setMemoryByte(6, 0x0A);
    const Bytes memory = core.memory();

    const Bytes out = feedAll(core, dumpRequest());
    // Three bytes go out per address, with the value in the middle one. The value of address `a`
    // is therefore at 3 * a + 1, and 1026 addresses give 3078 bytes.
    ASSERT_EQ(out.size(), 3u * 1026);
    EXPECT_EQ(out, dumpOf(memory, 1026));
    EXPECT_EQ(out[3 * 1024 + 1], 1) << "firmware major";
    EXPECT_EQ(out[3 * 1025 + 1], 6) << "firmware minor";

    core.setDumpLength(10);
    EXPECT_EQ(feedAll(core, dumpRequest()), dumpOf(memory, 10));
    // A length beyond the memory is cut to 1026 instead of being refused.
    core.setDumpLength(5000);
    EXPECT_EQ(core.dumpLength(), 1026u);
}

TEST(SimCore, DumpIsNotAnsweredInProgrammingMode) {
    ControllerCore core;
    // The same core is used twice on purpose: it is still in programming mode when the second
    // input arrives, and X D M has to end that before the dump is answered.
    EXPECT_TRUE(feedAll(core, text("RDM") + dumpRequest()).empty());
    EXPECT_EQ(feedAll(core, text("XDM") + dumpRequest()).size(), 3u * 1026);
}

TEST(SimCore, ErrorFlagsAndVersionAreMemoryBytes) {
    ControllerCore core;
    // The flag for `code` lives at 993 + code, so codes 1 to 5 use addresses 994 to 998. A set
    // flag reads 100 and a cleared one 0.
    for (int code = 1; code <= 5; ++code) {
        ASSERT_TRUE(core.setErrorFlag(code, true));
        EXPECT_EQ(core.memory()[993 + code], 100) << "code " << code;
        ASSERT_TRUE(core.setErrorFlag(code, false));
        EXPECT_EQ(core.memory()[993 + code], 0) << "code " << code;
    }
    // Codes on either side of 1 to 5 are refused through the return value.
    EXPECT_FALSE(core.setErrorFlag(0, true));
    EXPECT_FALSE(core.setErrorFlag(6, true));
    core.setFirmwareVersion(2, 13);
    EXPECT_EQ(core.memory()[1024], 2);
    EXPECT_EQ(core.memory()[1025], 13);
}

TEST(SimCore, StreamsFollowTheToolsSequences) {
    // The bytes ahead of G P end live streaming. G P alone does not, as the L T case below shows:
    // live is still on there after the graph has started and stopped.
    const Bytes graphStartAfterLive = text("cYQTQ") + text("GPGP") + repeat(text("LXX"), 5);
    const Bytes graphStart = text("GPGP") + repeat(text("LXX"), 5);
    struct Case {
        const char* name;
        Bytes bytes;
        bool live, graph;
    };
    // `live` and `graph` are the states after the whole sequence, so repeated requests must not
    // toggle a stream off again. In the last case both stay off because stream commands are
    // ignored in programming mode.
    const Case cases[] = {
        {"start live", startLive(), true, false},
        {"start then stop live", startLive() + stopLive(), false, false},
        {"live re-request", text("SM") + repeat(text("!"), 10), true, false},
        {"disconnect", startLive() + repeat(text("QTQT"), 5), false, false},
        {"load map start", startLive() + repeat(text("QTQTQ"), 20), false, false},
        {"load map end",
         repeat(text("QTQTQ"), 20) + dumpRequest() + text("SM") + repeat(text("SM"), 10), true,
         false},
        {"graph start while live", startLive() + graphStartAfterLive, false, true},
        {"graph start", graphStart, false, true},
        {"graph re-request", text("GP") + repeat(text("!"), 10), false, true},
        {"graph stop", graphStart + repeat(text("QTX"), 5), false, false},
        {"graph leave", graphStart + text("QTQTLTLTLT"), false, false},
        {"L T stops only the graph", startLive() + text("GP") + text("LT"), true, false},
        {"commands in programming mode", text("RDM") + startLive() + text("GP"), false, false},
    };
    for (const Case& c : cases) {
        ControllerCore core;
        feedAll(core, c.bytes);
        EXPECT_EQ(core.liveStreaming(), c.live) << c.name;
        EXPECT_EQ(core.graphStreaming(), c.graph) << c.name;
    }
}

TEST(SimCore, ThrottleCalibrationEndsWithXX) {
    // Ten requests are counted one by one, but only the first X X finds a calibration running and
    // completes it. The nine that follow must not count again, so ten requests give one
    // calibration.
    const Bytes zero = repeat(text("C0"), 10) + repeat(text("XX"), 10);
    const Bytes full = repeat(text("C1"), 10) + repeat(text("XX"), 10);
    struct Case {
        const char* name;
        Bytes bytes;
        int zeroRequests, zeroDone, fullRequests, fullDone;
        bool active;
    };
    // The fourth case has no X X, so its calibration stays active with nothing completed. The last
    // sends X X without any C request and must leave every counter at zero.
    const Case cases[] = {
        {"0% TPS", zero, 10, 1, 0, 0, false},
        {"100% TPS", full, 0, 0, 10, 1, false},
        {"both", zero + full, 10, 1, 10, 1, false},
        {"not yet ended", repeat(text("C1"), 10), 0, 0, 10, 0, true},
        {"graph start's X X is no calibration", text("GPGP") + repeat(text("LXX"), 5), 0, 0, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        ControllerCore core;
        feedAll(core, c.bytes);
        const tcusim::ThrottleCalibration& cal = core.throttleCalibration();
        EXPECT_EQ(cal.zeroRequests, c.zeroRequests) << c.name;
        EXPECT_EQ(cal.zeroCalibrations, c.zeroDone) << c.name;
        EXPECT_EQ(cal.fullRequests, c.fullRequests) << c.name;
        EXPECT_EQ(cal.fullCalibrations, c.fullDone) << c.name;
        EXPECT_EQ(cal.active, c.active) << c.name;
    }
}

TEST(SimCore, FramesHaveTheirFixedBytesAndPlausibleValues) {
    int minSpeed = 255, maxSpeed = 0;
    ControllerCore core;
    // Read before the first advance, so that the jump check also covers tick 0.
    int previousSpeed = core.liveFrame()[2];
    for (uint64_t tick = 0; tick < 6000; ++tick) {
        core.advanceTo(tick);
        const tcusim::LiveFrame live = core.liveFrame();
        ASSERT_EQ(live[0], 0x0A) << "tick " << tick;
        ASSERT_EQ(live[1], 'S') << "tick " << tick;
        ASSERT_EQ(live[31], 'E') << "tick " << tick;
        ASSERT_EQ(live[32], 0x0A) << "tick " << tick;
        const int speed = live[2];
        // Two-byte values use base 255 like the addresses: 600 rpm is 2 * 255 + 90, sent as 2 and
        // 90.
        const int rpm = live[9] * 255 + live[10];
        ASSERT_LE(speed, 250);
        ASSERT_LE(live[3], 100) << "throttle percent";
        ASSERT_GE(live[5], 1);
        ASSERT_LE(live[5], core.vehicle().calibration().gearCount) << "gear";
        ASSERT_GE(rpm, 600);
        ASSERT_LE(rpm, 8000);
        ASSERT_LE(std::abs(speed - previousSpeed), 2) << "tick " << tick << ": speed jumps";
        previousSpeed = speed;
        minSpeed = std::min(minSpeed, speed);
        maxSpeed = std::max(maxSpeed, speed);

        const tcusim::GraphFrame graph = core.graphFrame();
        ASSERT_EQ(graph[0], 'G') << "tick " << tick;
        ASSERT_EQ(graph[17], 'P') << "tick " << tick;
        // Skips the leading 'G', so d[0] is graph[1] and d[15] is graph[16], the last byte before
        // the closing 'P'.
        const uint8_t* d = &graph[1];
        ASSERT_EQ(d[0], speed) << "graph and live frames describe the same drive";
        ASSERT_EQ(d[2] * 255 + d[4], rpm);
        // Hundredths, so the limit of 400 is a ratio of 4.00.
        ASSERT_LE(d[14] * 255 + d[15], 400) << "ratio in hundredths";
    }
    // A vehicle that stood still or held one speed would pass every check in the loop; these two
    // limits require it to both stop and drive within the 6000 ticks.
    EXPECT_LT(minSpeed, 5) << "the simulated vehicle stops";
    EXPECT_GT(maxSpeed, 60) << "and drives";
}
