// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated controller behind a real pseudo-terminal, driven through the device file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "sim/pty_simulator.h"
#include "sim_test_support.h"

using namespace simtest;
using tcusim::PtySimulator;
using tcusim::SimOptions;

namespace {

constexpr int kWaitMs = 10000;

// A started simulator; the test fails at once when it cannot start.
class Running {
public:
    // A gtest ASSERT returns from the enclosing function and cannot be used in a constructor, so
    // EXPECT_TRUE only records the failure; callers check `started` before they use the line.
    explicit Running(SimOptions options = {}) : sim(std::move(options)) {
        std::string error;
        started = sim.start(&error);
        EXPECT_TRUE(started) << error;
    }
    PtySimulator sim;
    bool started = false;
};

}  // namespace

// 180 bytes go out: 30 to enter programming mode, 20 per address and 30 to leave. `expected`
// starts from the simulator's own memory, so a write that lands in a wrong cell fails too.
TEST(SimPty, TransferThroughTheLineLandsInMemory) {
    Running r;
    ASSERT_TRUE(r.started);
    RawLine line(r.sim.devicePath());
    ASSERT_TRUE(line.ok());
    Bytes expected = r.sim.memory();
    Bytes sent = enterProgramMode();
    // The addresses sit on the edges of the base-255 split in writeBytes(): 255 goes out as hi 0,
    // lo 255; 256 as 1, 1; 510 as 1, 255; 511 as 2, 1; and 1023 as 4, 3.
    for (unsigned address : {0u, 255u, 256u, 510u, 511u, 1023u}) {
        const auto value = static_cast<uint8_t>(address ^ 0x5A);
        sent = sent + writeBytes(address, value);
        expected[address] = value;
    }
    sent = sent + leaveProgramMode();
    ASSERT_TRUE(line.send(sent));
    ASSERT_TRUE(r.sim.waitForReceived(sent.size(), kWaitMs));
    EXPECT_EQ(r.sim.received(), sent);
    EXPECT_EQ(r.sim.memory(), expected);
    EXPECT_FALSE(r.sim.inProgramMode());
    // Six addresses with four repeats each; a repeat counts as accepted although it changes
    // nothing.
    EXPECT_EQ(r.sim.writeCounters().accepted, 24);
}

TEST(SimPty, DumpComesBackOverTheLine) {
    struct Case {
        const char* name;
        int baud;
        int dumpLength;
    };
    // 1026 addresses cover 0 to 1023 plus the two version bytes at 1024 and 1025. With length 0
    // the expected reply is empty, so receive(0) returns at once and the readableNow() check does
    // the real work.
    const Case cases[] = {{"unpaced, whole memory", 0, 1026},
                          {"paced at 9600, short dump", 9600, 40},
                          {"no addresses", 0, 0}};
    for (const Case& c : cases) {
        SimOptions options;
        options.baud = c.baud;
        options.dumpLength = c.dumpLength;
        Running r(options);
        ASSERT_TRUE(r.started);
        // a * 3 wraps at 256, so address 100 holds 300 - 256 = 44. The fill has to come before
        // setErrorFlag(): flag 3 lives at address 996, which the loop would otherwise set to 2988
        // mod 256 = 172.
        for (unsigned a = 0; a < 1024; ++a) r.sim.setMemoryByte(a, static_cast<uint8_t>(a * 3));
        r.sim.setFirmwareVersion(2, 4);
        r.sim.setErrorFlag(3, true);
        RawLine line(r.sim.devicePath());
        ASSERT_TRUE(line.ok());
        ASSERT_TRUE(line.send(dumpRequest()));
        const Bytes expected = dumpOf(r.sim.memory(), static_cast<size_t>(c.dumpLength));
        ASSERT_TRUE(r.sim.waitForReceived(12, kWaitMs)) << c.name;
        // Draining first makes the later readableNow() meaningful: surplus bytes would already be
        // on the line, not still queued in the simulator.
        ASSERT_TRUE(r.sim.waitForOutputDrained(kWaitMs)) << c.name;
        EXPECT_EQ(line.receive(expected.size()), expected) << c.name;
        EXPECT_FALSE(line.readableNow()) << c.name << ": more than the dump arrived";
        if (c.dumpLength == 1026) {
            // Each address takes three bytes in the reply, 0x0D, value, 0x0A, so the value of
            // address a is at 3 * a + 1. Error code n sits at 993 + n and a set flag reads as 100.
            EXPECT_EQ(expected[3 * 996 + 1], 100) << "error code #03";
            EXPECT_EQ(expected[3 * 1024 + 1], 2);
            EXPECT_EQ(expected[3 * 1025 + 1], 4);
        }
    }
}

TEST(SimPty, StreamsStartAndStopOverTheLine) {
    Running r;
    ASSERT_TRUE(r.started);
    RawLine line(r.sim.devicePath());
    ASSERT_TRUE(line.ok());

    // waitForReceived() is given the total since the simulator started, not the size of one
    // message, so the lambda keeps a running sum: 50 bytes after startLive(), 88 after stopLive().
    size_t sent = 0;
    const auto send = [&](const Bytes& bytes) {
        sent += bytes.size();
        return line.send(bytes) && r.sim.waitForReceived(sent, kWaitMs);
    };

    ASSERT_TRUE(send(startLive()));
    const Bytes live = line.receiveUntil([](const Bytes& b) { return findLiveFrame(b) >= 0; });
    EXPECT_GE(findLiveFrame(live), 0) << "no live frame arrived";
    ASSERT_TRUE(send(stopLive()));
    EXPECT_FALSE(r.sim.liveStreaming());
    EXPECT_GE(r.sim.liveFramesSent(), 1) << "the frame that arrived is counted";
    EXPECT_EQ(r.sim.graphFramesSent(), 0);

    ASSERT_TRUE(send(text("GPGP") + repeat(text("LXX"), 5)));
    EXPECT_TRUE(r.sim.graphStreaming());
    const Bytes graph = line.receiveUntil([](const Bytes& b) { return findGraphFrame(b) >= 0; });
    EXPECT_GE(findGraphFrame(graph), 0) << "no graph frame arrived";
    ASSERT_TRUE(send(repeat(text("QTX"), 5)));
    EXPECT_FALSE(r.sim.graphStreaming());
    EXPECT_GE(r.sim.graphFramesSent(), 1);
}

TEST(SimPty, TheToolMayCloseAndReopenTheLine) {
    Running r;
    ASSERT_TRUE(r.started);
    {
        RawLine first(r.sim.devicePath());
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(first.send(enterProgramMode() + writeBytes(700, 9) + leaveProgramMode()));
        // 30 + 20 + 30 bytes, awaited before the first end closes so that the write is known to
        // have arrived.
        ASSERT_TRUE(r.sim.waitForReceived(80, kWaitMs));
    }
    RawLine second(r.sim.devicePath());
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(second.send(dumpRequest()));
    const Bytes dump = second.receive(3 * 1026);
    ASSERT_EQ(dump.size(), 3u * 1026);
    EXPECT_EQ(dump[3 * 700 + 1], 9);
    EXPECT_TRUE(r.sim.running());
}

TEST(SimPty, LinkReplacesOnlyASymlinkAndGoesAwayOnStop) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string link = dir.path("ttyTCU");
    // An old link from an earlier run is replaced.
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    {
        SimOptions options;
        options.linkPath = link;
        Running r(options);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), r.sim.devicePath());
        RawLine line(link);
        EXPECT_TRUE(line.ok());
        r.sim.stop();
        // symlink_status() looks at the link itself. A plain exists() follows it and would report
        // false for a link left dangling after the device is gone, hiding a missed removal.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    }
    // A regular file is never replaced.
    writeFile(link, text("keep me"));
    SimOptions options;
    options.linkPath = link;
    // Built directly instead of through Running, whose constructor would record the expected
    // failure of start() as a test failure.
    PtySimulator sim(options);
    std::string error;
    EXPECT_FALSE(sim.start(&error));
    EXPECT_NE(error.find(link), std::string::npos) << error;
    EXPECT_EQ(readFile(link), text("keep me"));
}

TEST(SimPty, LoadMemoryTakesOnlyARegularFileThatFits) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    writeFile(dir.path("big.bin"), Bytes(1027, 1));
    // Nothing writes to this FIFO, and a blocking open for reading waits for a writer, so a loader
    // that opens it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const std::string rejected[] = {dir.path("big.bin"), dir.path("fifo"), dir.path("missing"),
                                    dir.path("")};
    for (const std::string& path : rejected) {
        SimOptions options;
        options.loadMemory = path;
        PtySimulator sim(options);
        std::string error;
        EXPECT_FALSE(sim.start(&error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_TRUE(sim.devicePath().empty()) << "a line was opened for " << path;
    }

    // A short image fills the start; the version options apply on top of a full image.
    Bytes shortImage = {9, 8, 7};
    writeFile(dir.path("short.bin"), shortImage);
    SimOptions options;
    options.loadMemory = dir.path("short.bin");
    Running shortRun(options);
    ASSERT_TRUE(shortRun.started);
    Bytes expected(1026, 0);
    expected[0] = 9, expected[1] = 8, expected[2] = 7, expected[1024] = 1, expected[1025] = 6;
    EXPECT_EQ(shortRun.sim.memory(), expected);

    writeFile(dir.path("full.bin"), Bytes(1026, 0x42));
    options.loadMemory = dir.path("full.bin");
    // Only the major number is set, so address 1024 becomes 3 while 1025 keeps 0x42 from the
    // image.
    options.firmwareMajor = 3;
    // Codes 1 and 5 go to 994 and 998. Address 995 belongs to code 2, which is not listed, and
    // must keep the image's byte instead of being cleared.
    options.errorFlags = {1, 5};
    Running fullRun(options);
    ASSERT_TRUE(fullRun.started);
    const Bytes memory = fullRun.sim.memory();
    EXPECT_EQ(memory[1024], 3);
    EXPECT_EQ(memory[1025], 0x42) << "minor version from the image";
    EXPECT_EQ(memory[994], 100);
    EXPECT_EQ(memory[998], 100);
    EXPECT_EQ(memory[995], 0x42);
}

TEST(SimPty, StopSavesMemoryAndTheReceiveLogAppends) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    writeFile(dir.path("rx.log"), text("earlier run|"));
    SimOptions options;
    options.saveMemory = dir.path("memory.bin");
    options.rxLog = dir.path("rx.log");
    Running r(options);
    ASSERT_TRUE(r.started);
    RawLine line(r.sim.devicePath());
    ASSERT_TRUE(line.ok());
    const Bytes sent = enterProgramMode() + writeBytes(994, 100) + leaveProgramMode();
    ASSERT_TRUE(line.send(sent));
    ASSERT_TRUE(r.sim.waitForReceived(sent.size(), kWaitMs));
    // Read while the simulator still runs: the bytes must be in the file by the time
    // waitForReceived() reports them, without help from stop().
    EXPECT_EQ(readFile(dir.path("rx.log")), text("earlier run|") + sent);

    std::string error;
    ASSERT_TRUE(r.sim.stop(&error)) << error;
    const Bytes saved = readFile(dir.path("memory.bin"));
    EXPECT_EQ(saved, r.sim.memory());
    ASSERT_EQ(saved.size(), 1026u);
    EXPECT_EQ(saved[994], 100);
    EXPECT_TRUE(r.sim.stop(&error)) << "a second stop is harmless";
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path("")))
        ++files;
    EXPECT_EQ(files, 2u) << "a temporary file was left behind";
}

TEST(SimPty, SaveFailureIsReported) {
    SimOptions options;
    options.saveMemory = "/nonexistent-dir/memory.bin";
    PtySimulator sim(options);
    ASSERT_TRUE(sim.start());
    std::string error;
    EXPECT_FALSE(sim.stop(&error));
    EXPECT_NE(error.find(options.saveMemory), std::string::npos) << error;
}

TEST(SimPty, HangUpAfterClosesTheLine) {
    SimOptions options;
    options.hangupAfter = 5;
    Running r(options);
    ASSERT_TRUE(r.started);
    RawLine line(r.sim.devicePath());
    ASSERT_TRUE(line.ok());
    // Six bytes go out but hangupAfter is 5, so the last M is not recorded. Waiting for six
    // received bytes here would run to its limit, hence the wait for the hang-up.
    ASSERT_TRUE(line.send(text("RDMRDM")));
    EXPECT_TRUE(line.waitHangUp(kWaitMs));
    EXPECT_EQ(r.sim.received(), text("RDMRD"));
    EXPECT_TRUE(r.sim.hungUp());
    EXPECT_FALSE(r.sim.running());
    EXPECT_TRUE(r.sim.stop());
}

TEST(SimPty, SilentControllerStoresButNeverAnswers) {
    SimOptions options;
    options.silent = true;
    Running r(options);
    ASSERT_TRUE(r.started);
    RawLine line(r.sim.devicePath());
    ASSERT_TRUE(line.ok());
    // The dump request and startLive() would both draw output without `silent`. The stored 34 and
    // the live flag show that the commands were understood all the same.
    const Bytes sent =
        enterProgramMode() + writeBytes(12, 34) + leaveProgramMode() + dumpRequest() + startLive();
    ASSERT_TRUE(line.send(sent));
    ASSERT_TRUE(r.sim.waitForReceived(sent.size(), kWaitMs));
    EXPECT_EQ(r.sim.memory()[12], 34);
    EXPECT_TRUE(r.sim.liveStreaming());
    EXPECT_EQ(r.sim.sentBytes(), 0);
    EXPECT_FALSE(line.readableNow());
}

TEST(SimPty, FaultInjectionDropsOrCorruptsSentBytes) {
    {
        SimOptions options;
        options.dropProbability = 1.0;
        options.dumpLength = 50;
        Running r(options);
        ASSERT_TRUE(r.started);
        RawLine line(r.sim.devicePath());
        ASSERT_TRUE(line.send(dumpRequest()));
        ASSERT_TRUE(r.sim.waitForReceived(12, kWaitMs));
        ASSERT_TRUE(r.sim.waitForOutputDrained(kWaitMs));
        // 50 addresses of three bytes each make 150. Dropped bytes are counted apart from sent
        // ones, so sentBytes() remains 0.
        EXPECT_EQ(r.sim.droppedBytes(), 150);
        EXPECT_EQ(r.sim.sentBytes(), 0);
        EXPECT_FALSE(line.readableNow());
    }
    {
        SimOptions options;
        options.corruptProbability = 1.0;
        options.dumpLength = 50;
        Running r(options);
        ASSERT_TRUE(r.started);
        RawLine line(r.sim.devicePath());
        ASSERT_TRUE(line.send(dumpRequest()));
        const Bytes expected = dumpOf(r.sim.memory(), 50);
        const Bytes got = line.receive(expected.size());
        ASSERT_EQ(got.size(), expected.size());
        // XOR leaves a 1 for each differing bit, so a count of 1 means exactly one bit was
        // flipped; 0x0D received as 0x0C, for example, gives 0x01.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(__builtin_popcount(got[i] ^ expected[i]), 1) << "byte " << i;
        EXPECT_EQ(r.sim.corruptedBytes(), 150);
    }
}

TEST(SimPty, NoiseOnTheReceivingSideReachesTheControllerNotTheLog) {
    struct Case {
        double drop, corrupt;
    };
    // Probabilities of 1.0 and 0.0 make the outcome exact: all 12 request bytes are lost, or all
    // 12 are altered.
    for (const Case c : {Case{1.0, 0.0}, Case{0.0, 1.0}}) {
        SimOptions options;
        options.rxDropProbability = c.drop;
        options.rxCorruptProbability = c.corrupt;
        options.dumpLength = 50;
        Running r(options);
        ASSERT_TRUE(r.started);
        RawLine line(r.sim.devicePath());
        const Bytes request = dumpRequest();
        ASSERT_TRUE(line.send(request));
        ASSERT_TRUE(r.sim.waitForReceived(request.size(), kWaitMs));
        // The tool's bytes are logged as sent; the controller heard none of the request.
        EXPECT_EQ(r.sim.received(), request) << "drop " << c.drop;
        EXPECT_EQ(r.sim.rxDroppedBytes(), c.drop > 0 ? static_cast<long long>(request.size()) : 0);
        EXPECT_EQ(r.sim.rxCorruptedBytes(),
                  c.corrupt > 0 ? static_cast<long long>(request.size()) : 0);
        ASSERT_TRUE(r.sim.waitForOutputDrained(kWaitMs));
        EXPECT_EQ(r.sim.sentBytes(), 0) << "drop " << c.drop;
    }
}

TEST(SimPty, SameSeedSameFaults) {
    Bytes runs[2];
    for (Bytes& got : runs) {
        SimOptions options;
        options.dropProbability = 0.2;
        options.corruptProbability = 0.2;
        options.seed = 77;
        Running r(options);
        ASSERT_TRUE(r.started);
        RawLine line(r.sim.devicePath());
        ASSERT_TRUE(line.send(dumpRequest()));
        ASSERT_TRUE(r.sim.waitForReceived(12, kWaitMs));
        ASSERT_TRUE(r.sim.waitForOutputDrained(kWaitMs));
        // Dropped bytes shorten the reply, so the number to read comes from the simulator; asking
        // for all 3078 would end only after receive() had waited its 5000 ms of quiet.
        got = line.receive(static_cast<size_t>(r.sim.sentBytes()));
        EXPECT_EQ(static_cast<long long>(got.size()), r.sim.sentBytes());
        EXPECT_GT(r.sim.droppedBytes(), 0);
        // 3078 is 3 * 1026, the full reply. With a drop rate of 0.2 about 616 bytes are lost, so
        // both bounds hold and the runs compared below contain real gaps.
        EXPECT_LT(r.sim.droppedBytes(), 3078);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(SimPty, PacedLineDeliversEveryByteInOrder) {
    SimOptions options;
    options.baud = 9600;
    Running r(options);
    ASSERT_TRUE(r.started);
    RawLine line(r.sim.devicePath());
    ASSERT_TRUE(line.ok());
    const Bytes sent = enterProgramMode() + writeBytes(100, 1) + writeBytes(101, 2) +
                       leaveProgramMode() + dumpRequest();
    ASSERT_TRUE(line.send(sent));
    // At 10 bits per byte 9600 baud carries 960 bytes a second, so 3078 bytes need about 3.2 s.
    // The 5000 ms in receive() limits the silence between bytes, not the whole transfer.
    const Bytes dump = line.receive(3 * 1026);
    EXPECT_EQ(r.sim.received(), sent);
    ASSERT_EQ(dump, dumpOf(r.sim.memory(), 1026));
    EXPECT_EQ(dump[3 * 100 + 1], 1);
    EXPECT_EQ(dump[3 * 101 + 1], 2);
}
