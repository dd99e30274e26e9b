// SPDX-License-Identifier: GPL-3.0-or-later
// Load Map From Chip against the simulated controller over a pseudo-terminal: the bytes it
// sends, the memory it brings back, and how it ends when the controller answers badly or not
// at all.

#include "link/load_from_chip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/link_worker.h"
#include "model/notifier.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

namespace {

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::operator+;
using simtest::repeat;
using simtest::text;

// 5 x 20 = 100 bytes. With the 12 bytes of kRequest a first attempt sends 112.
const Bytes kQuit = repeat(text("QTQTQ"), 20);
const Bytes kRequest = text("XY") + repeat(text("1"), 10);
// SM eleven times in all, 22 bytes.
const Bytes kLiveRestart = text("SM") + repeat(text("SM"), 10);

// Short windows where the test needs several attempts to run out; the behaviour, not the
// time, is under test.
LoadOptions quickOptions() {
    // Shortens just the window of one attempt. The number of attempts stays at the default, which
    // the tests for short and silent answers count.
    LoadOptions o;
    o.timing.attemptWindow = 400ms;
    return o;
}

// Memory whose every byte differs from its neighbours', with framing bytes among them.
Bytes patternMemory() {
    Bytes m(kDumpLength);
    // Addresses 0, 7, 14 and so on hold 0x0D. The others hold a * 13 + 1 cut to eight bits:
    // address 1 gives 14, address 2 gives 27, and address 20 gives 261, stored as 5.
    for (unsigned a = 0; a < m.size(); ++a)
        m[a] = static_cast<uint8_t>(a % 7 == 0 ? 0x0D : a * 13 + 1);
    return m;
}

// Runs the load directly on the test's thread, without a worker, over a port opened on the
// simulator's device. The link, stop flag, messages and gauges live as long as the test, so a test
// that loads several times has to reset what it checks.
class LoadTest : public ::testing::Test {
protected:
    void startSim(tcusim::SimOptions options = {}) {
        // A second call replaces the earlier simulator, so the port must have been closed through
        // TearDown() before.
        m_sim = std::make_unique<tcusim::PtySimulator>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        ASSERT_EQ(link.port.Open(m_sim->devicePath().c_str(), 9600, 0), kOpenOk);
        link.connected = true;
        // The link and the context built in load() share this one flag, so a single request
        // reaches code that sees either of them.
        link.stop = &stop;
    }
    // Tests with a loop also call this between cases, and the framework calls it again at the end.
    // It must therefore stand being run twice in a row, and before any simulator was started.
    void TearDown() override {
        link.port.Close();
        if (m_sim) m_sim->stop();
    }

    // Wraps the fixture's state in a new context for one load. Gauges and messages are appended to
    // those of earlier loads, while `failed` is overwritten.
    LoadResult load(const LoadOptions& options = {}) {
        LinkContext context(link, messages, stop,
                            [this](const Progress& p) { gauges.push_back(p); });
        LoadResult result = loadMapFromController(context, options);
        failed = context.failed();
        return result;
    }

    /** What the controller received, once `count` bytes arrived (or after a wait). */
    Bytes receivedAfter(size_t count) {
        // A timeout is reported with the count that did arrive, and the bytes are still returned
        // so that the caller's comparison shows what is missing.
        EXPECT_TRUE(sim().waitForReceived(count, 5000)) << "only " << sim().receivedCount();
        return sim().received();
    }

    std::vector<int> gaugeValues() const {
        std::vector<int> v;
        // Keeps the order in which the reports came, since the tests check the first and the last
        // values.
        for (const Progress& p : gauges) {
            if (p.gauge.empty()) continue;  // the bytes it expects, the gauge showing the share
            EXPECT_EQ(p.gauge, "ID_GAUGE2");
            v.push_back(p.value);
        }
        return v;
    }

    // Used in failure texts, so it has to work without any message, where front() would be
    // undefined.
    std::string firstMessage() const {
        return messages.messages.empty() ? "(none)" : messages.messages.front().text;
    }

    // Valid only after startSim(), which creates the object.
    tcusim::PtySimulator& sim() { return *m_sim; }

    ControllerLink link;
    StopFlag stop;
    RecordingNotifier messages;
    std::vector<Progress> gauges;
    bool failed = false;

private:
    std::unique_ptr<tcusim::PtySimulator> m_sim;
};

TEST_F(LoadTest, SendsTheQuitBytesTheRequestAndTheLiveRestartWhenAsked) {
    struct Case {
        const char* name;
        bool restartLive;
        Bytes expected;
    };
    // The expected logs are 112 bytes, and 134 with the live restart. Both cases load
    // successfully, so the difference comes from the option alone.
    const Case cases[] = {
        {"live reading was off", false, kQuit + kRequest},
        {"live reading was on", true, kQuit + kRequest + kLiveRestart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSim();
        LoadOptions options;
        options.restartLiveStream = c.restartLive;
        const LoadResult result = load(options);
        EXPECT_EQ(result.end, LoadEnd::Loaded) << firstMessage();
        EXPECT_EQ(receivedAfter(c.expected.size()), c.expected);
        const std::vector<int> g = gaugeValues();
        // Four is the least that can hold the opening 0, the 80 and the closing 100 and 0. The
        // assertion also keeps the end() - 2 below inside the vector.
        ASSERT_GE(g.size(), 4u);
        EXPECT_EQ(g.front(), 0);
        EXPECT_NE(std::find(g.begin(), g.end(), 80), g.end());
        EXPECT_EQ(std::vector<int>(g.end() - 2, g.end()), (std::vector<int>{100, 0}));
        EXPECT_TRUE(result.closingStepsDue);
        EXPECT_TRUE(messages.messages.empty()) << firstMessage();
        // The next case needs a new simulator, because the received log is compared from its first
        // byte.
        TearDown();
        gauges.clear();
    }
}

// Makes the whole round trip: a calibration is turned into byte writes, sent to the controller,
// dumped back and decoded into a model and settings again.
TEST_F(LoadTest, BringsBackWhatWasWritten) {
    tcusim::SimOptions options;
    // The version and the error flags are not part of the writes. They come back through the dump
    // as "Version 1.6" and as the texts of codes 1 and 4.
    options.firmwareMajor = 1;
    options.firmwareMinor = 6;
    options.errorFlags = {1, 4};
    startSim(options);

    // A calibration unlike the defaults, with bytes that look like framing among its own.
    TuningModel model = defaultTuningModel();
    model.gearCount = 5;
    model.solenoids.parkMask = 0x0D;
    model.solenoids.reverseMask = 0x0A;
    // One cell is set to 65, 270. The whole map is compared later, so the cells left alone have to
    // come back too.
    model.economyMap[2][3] = Point{5 * 13, 300 - 3 * 10};
    ControlSettings settings;
    settings.finalDriveRatio = "3.26";
    settings.gearRatios[0] = "3.35";
    settings.maxRpmAfterGearDown = "6500";
    // A separate notifier keeps whatever the conversion reports out of the messages of the load.
    RecordingNotifier quiet;
    const std::vector<MemoryWrite> writes = memoryWritesFor(model, settings, quiet);
    // The writes have to lie between entering and leaving program mode, and the mode must be left
    // before the load asks for the dump.
    ASSERT_TRUE(enterProgramMode(link));
    for (const MemoryWrite& w : writes) ASSERT_TRUE(writeByteAt(link, w.value, w.address));
    ASSERT_TRUE(leaveProgramMode(link));

    const LoadResult result = load();
    ASSERT_EQ(result.end, LoadEnd::Loaded) << firstMessage();
    ASSERT_TRUE(result.image.has_value());
    // The raw image is compared with the controller's memory before anything is decoded, so a
    // transfer error can be told from a decoding error.
    EXPECT_EQ(Bytes(result.image->begin(), result.image->end()), sim().memory());
    ASSERT_EQ(result.attempts.size(), 1u);

    // Decoding starts from the defaults, not from the model that was written, so the changed
    // values can only have come out of the image.
    const LoadedMap loaded =
        loadedMapFrom(*result.image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
    EXPECT_EQ(loaded.model.gearCount, 5);
    EXPECT_EQ(loaded.model.solenoids.parkMask, 0x0D);
    EXPECT_EQ(loaded.model.solenoids.reverseMask, 0x0A);
    EXPECT_EQ(loaded.model.economyMap, model.economyMap);
    EXPECT_EQ(loaded.settings.finalDriveRatio, "3.26");
    EXPECT_EQ(loaded.settings.gearRatios[0], "3.35");
    EXPECT_EQ(loaded.settings.maxRpmAfterGearDown, "6500");
    EXPECT_EQ(loaded.firmwareVersion, "Version 1.6");
    EXPECT_EQ(loaded.errorLog, errorCodeText(1) + errorCodeText(4));
}

TEST_F(LoadTest, ShortDumpIsRefusedAfterThreeAttempts) {
    tcusim::SimOptions options;
    // The controller answers each request, but with a dump shorter than kDumpLength, so all three
    // attempts end with 1000 framed bytes.
    options.dumpLength = 1000;
    startSim(options);
    const LoadResult result = load(quickOptions());
    EXPECT_EQ(result.end, LoadEnd::Incomplete);
    EXPECT_FALSE(result.image.has_value());
    EXPECT_TRUE(failed);
    ASSERT_EQ(result.attempts.size(), 3u);
    for (const DumpSummary& s : result.attempts) EXPECT_EQ(s.framed, 1000u);
    ASSERT_EQ(messages.messages.size(), 1u);
    // Compares the first line alone. Without a line break find() gives npos, and substr() then
    // returns the whole text.
    EXPECT_EQ(firstMessage().substr(0, firstMessage().find('\n')),
              "Incomplete data received from the controller; nothing was changed.");
    // 112 bytes for the first attempt and 2 x 12 for the repeats: the quit bytes go out once, and
    // a new attempt sends just the request.
    EXPECT_EQ(receivedAfter(112 + 24), kQuit + kRequest + kRequest + kRequest);
    // A load that failed after it had talked to the controller still owes the closing steps,
    // unlike one that was not connected.
    EXPECT_TRUE(result.closingStepsDue);
}

TEST_F(LoadTest, SilentControllerGetsThreeRequestsThenTheClosingSteps) {
    tcusim::SimOptions options;
    options.silent = true;
    startSim(options);
    LoadOptions o = quickOptions();
    o.restartLiveStream = true;
    const LoadResult result = load(o);
    EXPECT_EQ(result.end, LoadEnd::NoAnswer);
    EXPECT_FALSE(result.image.has_value());
    EXPECT_TRUE(failed);
    // An attempt that brought no data is recorded as well.
    EXPECT_EQ(result.attempts.size(), 3u);
    EXPECT_EQ(firstMessage().substr(0, firstMessage().find('\n')),
              "No data received from the controller; nothing was changed.");
    // 100 + 3 x 12 + 22 = 158 bytes. The live restart is sent although the load failed, because it
    // was asked for.
    const Bytes expected = kQuit + kRequest + kRequest + kRequest + kLiveRestart;
    EXPECT_EQ(receivedAfter(expected.size()), expected);
    const std::vector<int> g = gaugeValues();
    ASSERT_GE(g.size(), 2u);
    EXPECT_EQ(std::vector<int>(g.end() - 2, g.end()), (std::vector<int>{100, 0}));
    EXPECT_TRUE(result.closingStepsDue);
    // Silence alone is not a lost line: the port stays open and the link stays connected.
    EXPECT_TRUE(link.connected);
    EXPECT_FALSE(link.lost);
}

TEST_F(LoadTest, NotConnectedSendsNothing) {
    startSim();
    // The port itself remains open, so it is this flag and not a failing write that keeps the
    // bytes back.
    link.connected = false;
    const LoadResult result = load();
    EXPECT_EQ(result.end, LoadEnd::NotConnected);
    EXPECT_FALSE(result.closingStepsDue);
    EXPECT_TRUE(failed);
    EXPECT_EQ(gaugeValues(), std::vector<int>{0});
    // The wait is expected to time out: not even one byte may arrive within 200 ms.
    EXPECT_FALSE(sim().waitForReceived(1, 200));
}

TEST_F(LoadTest, LossyLineGivesTheExactMemoryOrNothing) {
    // Lost bytes shift every frame after them; such an attempt must never be decoded.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        tcusim::SimOptions options;
        options.dropProbability = 0.0003;
        options.seed = seed;
        startSim(options);
        const Bytes memory = patternMemory();
        for (unsigned a = 0; a < memory.size(); ++a) sim().setMemoryByte(a, memory[a]);
        const LoadResult result = load(quickOptions());
        // Which of the two ends a seed leads to depends on the bytes it loses, so both are
        // accepted. What the test rules out is an image that differs from the memory in any byte.
        if (result.image) {
            EXPECT_EQ(Bytes(result.image->begin(), result.image->end()), memory);
        } else {
            EXPECT_EQ(result.end, LoadEnd::Incomplete) << firstMessage();
        }
        TearDown();
        // The first message is shown when a check fails, so one left from an earlier seed would
        // mislead. The gauges are not looked at here and may pile up.
        messages.messages.clear();
    }
}

TEST_F(LoadTest, LoadAfterAStoppedOneWaitsForTheOldDumpToEnd) {
    tcusim::SimOptions options;
    options.baud = 19200;
    startSim(options);
    const Bytes memory = patternMemory();
    for (unsigned a = 0; a < memory.size(); ++a) sim().setMemoryByte(a, memory[a]);

    // Stopped a third of the way through the dump: the rest is still on its way.
    std::thread first([this] { load(); });
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (sim().sentBytes() < 1000 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    stop.request();
    // The first load writes the fixture's messages, gauges and `failed`, so they may be read here
    // only after the join.
    first.join();
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_NE(firstMessage().find("stopped"), std::string::npos) << firstMessage();

    // The request stays in the flag until it is cleared, and the second load uses the same flag.
    stop.clear();
    messages.messages.clear();
    // Taken for the new dump, the old one's rest would either fail the first attempt or, cut
    // at a frame boundary, shift every address.
    const LoadResult result = load();
    ASSERT_EQ(result.end, LoadEnd::Loaded) << firstMessage();
    EXPECT_EQ(Bytes(result.image->begin(), result.image->end()), memory);
    // A single attempt shows that the rest of the old dump was waited out and not counted as a
    // failed try.
    EXPECT_EQ(result.attempts.size(), 1u);
}

TEST(LoadOnWorker, StopEndsASilentLoadPromptly) {
    tcusim::SimOptions options;
    options.silent = true;
    tcusim::PtySimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    LinkWorker worker;
    const std::string device = sim.devicePath();
    auto connect = worker.submit([device](LinkContext& c) {
        c.link.connected = c.link.port.Open(device.c_str(), 9600, 0) == kOpenOk;
        return c.link.connected;
    });
    ASSERT_TRUE(connect.get().value.value_or(false));

    // Runs with the default options, so the attempt windows have their full length and a quick end
    // can only come from the stop.
    auto loading = worker.submit([](LinkContext& c) { return loadMapFromController(c); });
    // After these 112 bytes the load is waiting for an answer. Stopping earlier could hit it
    // before the request was out.
    ASSERT_TRUE(sim.waitForReceived(kQuit.size() + kRequest.size(), 5000));
    worker.stopCurrent();
    // A bound for the test not to hang, far below the 15 s the three attempts would take.
    ASSERT_EQ(loading.wait_for(3s), std::future_status::ready);
    const LinkResult<LoadResult> result = loading.get();
    // The worker's status and the value are separate: a stopped operation still hands over its
    // LoadResult, which tells the caller that the closing steps are due.
    EXPECT_EQ(result.status, LinkStatus::Stopped);
    ASSERT_TRUE(result.value.has_value());
    EXPECT_EQ(result.value->end, LoadEnd::Stopped);
    EXPECT_FALSE(result.value->image.has_value());
    EXPECT_TRUE(result.value->closingStepsDue);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].text,
              "Loading the map from the controller was stopped before it finished. Nothing was "
              "changed.");
    // No second request followed, so the stop ended the attempts and not just the current wait.
    EXPECT_EQ(sim.received(), kQuit + kRequest);
    sim.stop();
}

}  // namespace
