// SPDX-License-Identifier: GPL-3.0-or-later
// Send Map To Chip against the simulated controller: the memory it leaves, its gauges, a link
// that is not connected, and a line that hangs up on the way.

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/connection.h"
#include "link/memory_items.h"
#include "link/memory_layout.h"
#include "model/tuning_model.h"
#include "transfer_test_support.h"
#include "transfers/send_plan.h"
#include "transfers/transfer_steps.h"
#include "transfers/transfers.h"

using namespace transfertest;

namespace {

using Id = MemoryItemId;

// Bytes of the whole sequence: A650E 25 writes, Main Setup 43 and a second leave, Solenoids 21,
// economy 184, sport 184 frames of 30 bytes, channel 6 three passes of 44 writes, channels 7 to
// 9 one pass each, RPM map twice 36; then the oil curves (the page's 84 writes but the four at
// 800-803) and the spare curve's 10.
constexpr std::size_t kModes = 30;
constexpr std::size_t kClassicBytes = (2 * kModes + 25 * 20) + (3 * kModes + 43 * 20) +
                                      (2 * kModes + 21 * 20) + (2 * kModes + 184 * 20) +
                                      (2 * kModes + 184 * 30) + (2 * kModes + 3 * 44 * 20) +
                                      3 * (2 * kModes + 44 * 20) + (2 * kModes + 72 * 20);
constexpr std::size_t kSendAllBytes =
    kClassicBytes + (2 * kModes + 80 * 20) + (2 * kModes + 10 * 20);

// Where the economy, sport and channel 6 transfers start in the sequence.
constexpr long long kEconomyStart =
    (2 * kModes + 25 * 20) + (3 * kModes + 43 * 20) + (2 * kModes + 21 * 20);
constexpr long long kSportStart = kEconomyStart + 2 * kModes + 184 * 20;
constexpr long long kPwm6Start = kSportStart + 2 * kModes + 184 * 30;

TuningModel editedModel() {
    TuningModel m = defaultTuningModel();
    m.gearCount = 6;
    m.economyMap[2][1] = {400, 60};
    m.sportMap[14][0] = {35, 250};
    m.rpmMap[0][0] = {250, 150};
    m.solenoids.parkMask = 0x21;
    m.solenoids.channel9MaskB = 4;
    m.makeDigitalBits = 5;
    m.ch8DutyCurve[2] = {60, 120};
    return m;
}

ControlSettings editedSettings() {
    ControlSettings s;
    s.tyreWidthIndex = 9;  // 205/65 R15, 2 pulses, 3.26: 1.12
    s.rimSizeIndex = 5;
    s.aspectRatioIndex = 7;
    s.speedPulsesIndex = 1;
    s.maxRpmAfterGearDown = "4000";
    s.gearRatios[4] = "0.75";
    s.a650eTicked = true;
    s.a650eText(A650eField::Shift12Ratio) = "2.29";
    return s;
}

// The page gauges of the transfers the send runs; they show its share done.
const std::vector<std::string> kSendGauges = {"ID_GAUGE13", "ID_GAUGE2", "ID_GAUGE7",
                                              "ID_GAUGE3",  "ID_GAUGE4", "ID_GAUGE8",
                                              "ID_GAUGE5",  "ID_GAUGE6"};

TEST_F(TransferSim, SendMapToChipLeavesTheTableImage) {
    const TuningModel model = editedModel();
    const ControlSettings settings = editedSettings();
    const Bytes before = sim().memory();
    LinkContext c = context();
    EXPECT_TRUE(sendAllToController(c, model, settings));
    const Bytes got = received(kSendAllBytes);
    EXPECT_EQ(got.size(), kSendAllBytes);
    EXPECT_FALSE(sim().inProgramMode());
    EXPECT_TRUE(messages.messages.empty());

    // The table's bytes for every item these transfers write; the fitted values and the
    // road-speed digits are computed by their transfers and checked on their own.
    MemoryImage expected{};
    std::copy(before.begin(), before.begin() + expected.size(), expected.begin());
    RecordingNotifier quiet;
    for (ItemWriter w : {ItemWriter::A650e, ItemWriter::MainSetup, ItemWriter::Solenoids,
                         ItemWriter::EconomyMap, ItemWriter::SportMap, ItemWriter::PwmChannels,
                         ItemWriter::RpmMap, ItemWriter::OilCompensation, ItemWriter::SpareCurve}) {
        applyWrites(expected, memoryWritesFor(model, settings, quiet, w));
    }
    std::set<unsigned> computed;
    for (Id id :
         {Id::PwmFitCh6, Id::PwmFitCh7, Id::PwmFitCh8, Id::PwmFitCh9, Id::PwmLineASigns,
          Id::PwmLineBValues, Id::RoadSpeedConstant, Id::PulsesPerRevolution, Id::OilCalibrationFit,
          Id::ConverterFit, Id::LinePressureFit, Id::AccumulatorFit}) {
        for (unsigned a = memoryItem(id).address; a < memoryItem(id).end(); ++a) computed.insert(a);
    }
    const Bytes memory = sim().memory();
    std::string wrong;
    for (unsigned a = 0; a < expected.size(); ++a) {
        if (!computed.count(a) && memory[a] != expected[a])
            wrong += " " + std::to_string(a) + ":" + std::to_string(memory[a]) +
                     "!=" + std::to_string(expected[a]);
    }
    EXPECT_EQ(wrong, "") << "address:actual!=expected";
    // Road-speed digits and pulses, channel 7's signs of C and M, the A650E ratio 2.29.
    EXPECT_EQ((std::vector<int>{memory[852], memory[853], memory[854], memory[855], memory[801],
                                memory[925], memory[1018]}),
              (std::vector<int>{1, 1, 2, 2, 0, 1, 229}));

    // Every transfer reports its own gauge's values; the send names its page gauges to show
    // its share instead. The read-out gauges (Calibrate TPS, the selectors) are not touched.
    const auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<int> shiftMap = {0,   0,   0,   0,   0,   100, 100, 100, 100, 100, 200,
                                       200, 200, 200, 200, 300, 0,   0,   0,   0,   0,   100,
                                       100, 100, 100, 100, 200, 200, 200, 200, 200, 300, 0};
    const std::vector<int> pwm6 = {20, 40, 80, 100, 0};
    const std::pair<const char*, std::vector<int>> expectedGauges[] = {
        {"ID_GAUGE1", {}},
        {"ID_GAUGE2", {10, 50, 100, 0}},
        {"ID_GAUGE3", shiftMap},
        {"ID_GAUGE4", shiftMap},
        {"ID_GAUGE5", {20, 40, 0}},
        {"ID_GAUGE7", {20, 60, 100, 0}},
        {"ID_GAUGE8", join({pwm6,
                            pwm6,
                            pwm6,
                            {20, 60, 65, 75, 100, 0},
                            {20, 40, 60, 100, 0},
                            {20, 40, 60, 100, 0}})},
        {"ID_GAUGE9", {}},
        {"ID_GAUGE10", {}},
        {"ID_GAUGE11", {}},
        {"ID_GAUGE12", {}},
        {"ID_GAUGE13", {50, 45, 80, 0}},
        {"ID_GAUGE6",
         {0, 20, 40, 60, 80, 80, 0, 100, 100, 100, 100, 100, 80, 100, 100, 100, 100, 100, 0}},
    };
    for (const auto& [gauge, values] : expectedGauges)
        EXPECT_EQ(gaugeValues(gauge), values) << gauge;
    ASSERT_FALSE(gauges.empty());
    EXPECT_EQ(gauges.front().shareGauges, kSendGauges) << "named before the first byte";
}

// The classic stream comes first, byte for byte; then the oil curves as the page's Transfer
// writes them, less 800-803, and the spare curve.
TEST(SendMapToChipStream, ClassicStreamThenTheOilAndSpareCurves) {
    using namespace transfer_steps;
    const TuningModel model = editedModel();
    const ControlSettings settings = editedSettings();
    const auto record = [](const std::function<bool(LinkContext&)>& run) {
        const RecordedStream r = recordStream(run);
        EXPECT_TRUE(r.ok) << r.error;
        return r.bytes;
    };
    Bytes expected = record([&](LinkContext& c) {
        return transferA650e(c, settings) && transferMainSetup(c, model, settings) &&
               transferSolenoids(c, model) && transferEconomyMap(c, model) &&
               transferSportMap(c, model) && transferPwmChannel(c, model, 6) &&
               transferPwmChannel(c, model, 7) && transferPwmChannel(c, model, 8) &&
               transferPwmChannel(c, model, 9) && transferRpmMap(c, model);
    });
    ASSERT_EQ(expected.size(), kClassicBytes);
    const Bytes oil = record(
        [&](LinkContext& c) { return oilCompensation(c, "", model, SharedOilAddresses::Leave); });
    const Bytes spare = record([&](LinkContext& c) { return spareCurve(c, "", model); });
    expected.insert(expected.end(), oil.begin(), oil.end());
    expected.insert(expected.end(), spare.begin(), spare.end());
    EXPECT_TRUE(record([&](LinkContext& c) { return sendAllToController(c, model, settings); }) ==
                expected);

    // The page's own Transfer still writes 800-803; the whole send's oil step does not.
    const LastWrites page = writesOfStream(record([&](LinkContext& c) {
                                return transferOilCompensation(c, model);
                            })).last;
    const LastWrites step = writesOfStream(oil).last;
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        const bool shared = a >= 800 && a <= 803;
        EXPECT_EQ(step[a], shared ? std::nullopt : page[a]) << "address " << a;
        if (shared) EXPECT_TRUE(page[a].has_value()) << "address " << a;
    }
    const LastWrites spareWrites = writesOfStream(spare).last;
    for (unsigned a = 419; a <= 428; ++a) EXPECT_TRUE(spareWrites[a].has_value()) << a;
}

// A controller holding other oil and spare curves ends up with the window's, and 800-803 hold
// the PWM channels' sign flags.
TEST_F(TransferSim, SendMapToChipWritesTheOilAndSpareCurves) {
    TuningModel model = editedModel();
    // Dots on the steps their bytes keep (the default (40, 105) comes back as (40, 104)).
    for (PointList* curve : {&model.oilCalibrationCurves, &model.oilCompensationCurves}) {
        for (Point& p : *curve) p.y -= p.y % 2;
    }
    model.spareCurve = {{10, 300}, {50, 240}, {90, 150}, {130, 60}, {170, 0}};
    model.oilCalibrationCurves[2] = {60, 120};
    model.oilCompensationCurves[5] = {30, 200};  // its bytes go where the sign flags are
    model.oilCompensationCurves[8] = {110, 40};
    model.oilCompensationCurves[12] = {90, 250};
    for (unsigned a : {419u, 425u, 800u, 803u, 808u, 814u, 962u, 970u, 980u, 825u})
        sim().setMemoryByte(a, 0xEE);
    LinkContext c = context();
    ASSERT_TRUE(sendAllToController(c, model, editedSettings()));
    received(kSendAllBytes);

    const Bytes memory = sim().memory();
    MemoryImage image{};
    std::copy(memory.begin(), memory.begin() + image.size(), image.begin());
    const DecodedMemory decoded = decodeMemoryImage(image);
    EXPECT_EQ(decoded.model.spareCurve, model.spareCurve);
    EXPECT_EQ(decoded.model.oilCalibrationCurves, model.oilCalibrationCurves);
    for (int k : {0, 4, 7, 8, 9, 10, 12, 14}) {
        EXPECT_EQ(decoded.model.oilCompensationCurves[k], model.oilCompensationCurves[k]) << k;
    }
    const RecordedStream pwm = recordStream([&](LinkContext& rc) {
        for (int channel = 6; channel <= 9; ++channel) {
            if (!transferPwmChannel(rc, model, channel)) return false;
        }
        return true;
    });
    const LastWrites signs = writesOfStream(pwm.bytes).last;
    for (unsigned a = 800; a <= 803; ++a) EXPECT_EQ(memory[a], *signs[a]) << "address " << a;
    // The fitted blocks the page's Transfer writes are there too.
    const StreamWrites plan = planSendAll(model, editedSettings());
    for (Id id :
         {Id::OilCalibrationFit, Id::ConverterFit, Id::LinePressureFit, Id::AccumulatorFit}) {
        for (unsigned a = memoryItem(id).address; a < memoryItem(id).end(); ++a) {
            ASSERT_TRUE(plan.last[a].has_value()) << a;
            EXPECT_EQ(memory[a], *plan.last[a]) << "address " << a;
        }
    }
}

// Not connected: with the port open only the sport map's frames go out; the gauges move.
TEST_F(TransferSim, SendMapToChipWithoutConnection) {
    link.connected = false;
    const TuningModel model = editedModel();
    LinkContext c = context();
    EXPECT_TRUE(sendAllToController(c, model, editedSettings()));
    const Bytes got = received(184 * 30);
    EXPECT_EQ(got.size(), 184u * 30);
    EXPECT_EQ(sim().writeCounters().accepted, 0);
    EXPECT_EQ(gaugeValues("ID_GAUGE7"), std::vector<int>{})
        << "the Solenoids transfer moves nothing";
    EXPECT_EQ(gaugeValues("ID_GAUGE11"), std::vector<int>{});
    EXPECT_EQ(gaugeValues("ID_GAUGE5"), (std::vector<int>{20, 40, 0}));
    ASSERT_FALSE(gauges.empty());
    EXPECT_EQ(gauges.back().shareGauges, kSendGauges);
}

// The line hangs up during a transfer: it stops there, says which transfer did not finish and
// that sending again completes the calibration, and is not reported as done. The writer learns
// of the hang-up at its first write after the simulator closed the line, and written bytes may
// sit in the line's buffer for a while; a hang-up inside the enter command is therefore seen at
// the first write frame after the 200 ms pause, in the transfer it belongs to.
TEST(TransferHangUp, TheTransferThatDidNotFinishIsNamed) {
    struct Case {
        long long hangupAfter;
        bool sendAll;
        const char* named;
    };
    const Case cases[] = {
        {15, false, "the economy map transfer"},
        {kEconomyStart + 15, true, "Send Map To Chip (the economy map transfer)"},
        {kSportStart + 15, true, "Send Map To Chip (the sport map transfer)"},
        {kPwm6Start + 15, true, "Send Map To Chip (the channel 6 PWM transfer)"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.named);
        simtest::ScratchDir dir;
        tcusim::SimOptions options;
        options.hangupAfter = tc.hangupAfter;
        tcusim::PtySimulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        const std::string device = sim.devicePath();
        LinkWorker worker;
        auto result =
            worker
                .submit([&](LinkContext& c) {
                    if (!connectToController(c.link, device, dir.path("COMPORT.txt"), c.messages))
                        return false;
                    return tc.sendAll ? sendAllToController(c, editedModel(), editedSettings())
                                      : transferEconomyMap(c, editedModel());
                })
                .get();
        EXPECT_EQ(result.status, LinkStatus::Failed);
        EXPECT_EQ(result.value, std::optional<bool>(false));
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].text,
                  "Connection lost on " + device + ": " + tc.named +
                      " did not finish. Check the cable and the controller's power, then connect "
                      "again.\nThe controller may now hold a partly written calibration. Sending "
                      "it again once the connection is back completes it.");
        EXPECT_EQ(sim.receivedCount(), static_cast<std::size_t>(tc.hangupAfter));
        sim.stop();
    }
}

}  // namespace

// The driver takes a whole transfer at once; the bytes counted on the line follow what the
// controller has taken at 9600 baud, between reports as well as in them.
TEST(TransferOnALine, TheBytesOnTheLineAreTheOnesTheControllerHasTaken) {
    simtest::ScratchDir dir;
    tcusim::SimOptions options;
    options.baud = 9600;
    tcusim::PtySimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    const std::string device = sim.devicePath();
    // What the line count says against what the controller had before and after the count.
    struct Sample {
        std::uint64_t sent;
        std::size_t before, after;
    };
    std::vector<Sample> reported, between;
    std::uint64_t handed = 0;
    LinkWorker worker;
    SubmitOptions submit;
    submit.progress = [&](const Progress& p) {
        if (!p.over) reported.push_back({p.line.sent, sim.receivedCount(), sim.receivedCount()});
    };
    auto done = worker.submit(
        [&](LinkContext& c) {
            // The RPM map's enter command waits for the economy map's bytes to leave.
            const bool sent =
                connectToController(c.link, device, dir.path("COMPORT.txt"), c.messages) &&
                transferEconomyMap(c, editedModel()) && transferRpmMap(c, editedModel());
            handed = c.lineBytes();
            return sent;
        },
        submit);
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const std::size_t before = sim.receivedCount();
        const std::uint64_t sent = worker.operationLine().sent;
        between.push_back({sent, before, sim.receivedCount()});
    }
    ASSERT_EQ(done.get().value, std::optional<bool>(true));
    EXPECT_GT(handed, 5200u);
    EXPECT_GT(between.size(), 20u);
    // A few milliseconds of the simulator's own pacing apart, never a transfer's worth.
    constexpr std::uint64_t kSlack = 100;
    for (const auto* samples : {&reported, &between}) {
        for (const Sample& s : *samples) {
            EXPECT_LE(s.sent, s.after + kSlack) << "counted before the controller had it";
            EXPECT_GE(s.sent + kSlack, s.before) << "the controller had it before it counted";
        }
    }
    sim.stop();
}
