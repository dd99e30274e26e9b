// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated vehicle: it shifts where the economy map in the controller's memory says, its
// engine speed follows the ratios and tyre in memory, and its frames decode to sound values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "link/memory_items.h"
#include "live/graph_log.h"
#include "live/live_frame.h"
#include "model/control_settings.h"
#include "model/notifier.h"
#include "model/tuning_model.h"
#include "sim/controller_core.h"
#include "sim_test_support.h"

using namespace simtest;
using tcusim::ControllerCore;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Shift {
    uint64_t tick;
    int from;
    int to;
    double speed;  // km/h when the gear changed
};

// Drives `ticks` steps and lists every gear change.
std::vector<Shift> drive(ControllerCore& core, uint64_t ticks) {
    std::vector<Shift> shifts;
    int gear = core.vehicle().state().gear;
    for (uint64_t t = 1; t <= ticks; ++t) {
        core.advanceTo(t);
        const auto& s = core.vehicle().state();
        if (s.gear != gear) shifts.push_back({t, gear, s.gear, s.speed});
        gear = s.gear;
    }
    return shifts;
}

std::optional<Shift> firstShift(const std::vector<Shift>& shifts, int from, int to) {
    for (const Shift& s : shifts)
        if (s.from == from && s.to == to) return s;
    return std::nullopt;
}

// Writes the economy map of `model` the way the tool does: programming mode, four frames per
// byte, leave.
void transferEconomyMap(ControllerCore& core, const TuningModel& model) {
    RecordingNotifier notifier;
    Bytes bytes = enterProgramMode();
    for (const MemoryWrite& w :
         itemWrites(MemoryItemId::EconomyMap, model, ControlSettings{}, notifier))
        bytes = bytes + writeBytes(w.address, lowByte(w.value));
    bytes = bytes + leaveProgramMode();
    std::vector<uint8_t> replies;
    core.feed(bytes.data(), bytes.size(), replies);
}

// Every item the tool writes, stored as the controller stores it.
void storeCalibration(ControllerCore& core, const TuningModel& model,
                      const ControlSettings& settings) {
    RecordingNotifier notifier;
    for (const MemoryWrite& w : memoryWritesFor(model, settings, notifier))
        core.setMemoryByte(w.address, lowByte(w.value));
    ASSERT_TRUE(notifier.messages.empty());
}

// The start-up map with every point of the given lines at `x` (x / 5 km/h), at all throttles.
TuningModel mapWithLinesAt(const std::vector<std::pair<int, int>>& lines) {
    TuningModel model = defaultTuningModel();
    for (const auto& [line, x] : lines)
        for (Point& p : model.economyMap[static_cast<size_t>(line)]) p.x = x;
    return model;
}

int indexOf(const std::vector<std::string>& items, const std::string& item) {
    return static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin());
}

}  // namespace

TEST(Vehicle, ShiftsWhereTheEconomyMapInMemorySays) {
    struct Case {
        const char* name;
        std::optional<TuningModel> map;  // written to the controller, or memory left empty
        int from, to;
        double lowest, highest;  // km/h of the first such shift
    };
    const Case cases[] = {
        {"empty memory: start-up map, 1->2 at 35 % TPS", std::nullopt, 1, 2, 12.0, 15.0},
        {"start-up map written", defaultTuningModel(), 1, 2, 12.0, 15.0},
        {"1->2 line moved to 30 km/h", mapWithLinesAt({{0, 150}}), 1, 2, 30.0, 31.0},
        {"empty memory: 3->2 on the kick-down", std::nullopt, 3, 2, 20.0, 26.0},
        {"3->2 line moved to 40 km/h (2->3 to 45)", mapWithLinesAt({{2, 225}, {3, 200}}), 3, 2,
         39.0, 40.0},
    };
    for (const Case& c : cases) {
        ControllerCore core;
        if (c.map) transferEconomyMap(core, *c.map);
        const std::vector<Shift> shifts = drive(core, tcusim::kDriveCycleTicks);
        const auto shift = firstShift(shifts, c.from, c.to);
        ASSERT_TRUE(shift) << c.name << ": no shift " << c.from << "->" << c.to;
        EXPECT_GE(shift->speed, c.lowest) << c.name;
        EXPECT_LE(shift->speed, c.highest) << c.name;
    }
}

TEST(Vehicle, ChangesGearWhenAMapArrivesDuringTheDrive) {
    ControllerCore core;
    drive(core, 100);  // 5 s: in second gear, below the start-up map's 2->3 line (26 km/h)
    ASSERT_EQ(core.vehicle().state().gear, 2);
    transferEconomyMap(core, mapWithLinesAt({{2, 250}}));
    uint64_t t = 100;
    std::vector<Shift> shifts;
    while (shifts.empty() && t < tcusim::kDriveCycleTicks) {
        core.advanceTo(++t);
        if (core.vehicle().state().gear != 2)
            shifts.push_back({t, 2, core.vehicle().state().gear, core.vehicle().state().speed});
    }
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].to, 3);
    EXPECT_GE(shifts[0].speed, 50.0) << "the 2->3 line written during the drive is at 50 km/h";
    EXPECT_LE(shifts[0].speed, 51.0);
}

TEST(Vehicle, EngineSpeedFollowsRatiosFinalDriveAndTyreInMemory) {
    struct Case {
        const char* name;
        std::function<void(ControllerCore&)> setUp;
        int gearCount;
        std::vector<int> ratioHundredths;  // gears 1..gearCount
        double finalDrive;
        double tyreInches;
    };
    ControlSettings settings;
    settings.gearRatios = {"3.00", "1.80", "1.20", "0.90", "1.00", "1.00", "1.00", "1.00"};
    settings.finalDriveRatio = "4.10";
    settings.tyreWidthIndex = indexOf(tyreWidthItems(), "205");
    settings.aspectRatioIndex = indexOf(aspectRatioItems(), "65");
    settings.rimSizeIndex = indexOf(rimSizeItems(), "15");
    TuningModel fourSpeed = defaultTuningModel();
    fourSpeed.gearCount = 4;
    const Case cases[] = {
        {"empty memory: start-up settings",
         [](ControllerCore&) {},
         3,
         {335, 218, 142},
         3.26,
         140.0 * 30 * 2 / 2540 + 10},
        {"settings written",
         [&](ControllerCore& core) { storeCalibration(core, fourSpeed, settings); },
         4,
         {300, 180, 120, 90},
         4.10,
         205.0 * 65 * 2 / 2540 + 15},
    };
    for (const Case& c : cases) {
        ControllerCore core;
        c.setUp(core);
        int topGear = 0;
        for (uint64_t t = 0; t < tcusim::kDriveCycleTicks; ++t) {
            core.advanceTo(t);
            LiveFrameBytes bytes;
            const auto live = core.liveFrame();
            std::copy(live.begin(), live.end(), bytes.begin());
            const LiveValues v = decodeLiveFrame(bytes);
            ASSERT_GE(v.liveGear, 1) << c.name;
            ASSERT_LE(v.liveGear, c.gearCount) << c.name;
            topGear = std::max(topGear, v.liveGear);
            const int ratio = c.ratioHundredths[static_cast<size_t>(v.liveGear - 1)];
            // Wheel turns per minute times the ratios.
            const double wheelRpm = v.liveSpeed * 1000.0 / 60.0 / (kPi * c.tyreInches * 0.0254);
            const double expected = std::max(750.0, wheelRpm * ratio / 100.0 * c.finalDrive);
            // The tool's rpm constant (2 x 104.3906) is 0.04 % short; the rpm is truncated.
            ASSERT_NEAR(v.rpm, expected, 1.0 + expected * 0.001)
                << c.name << " tick " << t << " speed " << v.liveSpeed << " gear " << v.liveGear;
            const GraphChannelValues g =
                graphChannelValues(graphSampleOf(core.graphFrame().data()));
            ASSERT_EQ(g[3], ratio) << c.name << ": the graph stream's ratio";
        }
        EXPECT_EQ(topGear, c.gearCount) << c.name << ": every gear is used";
    }
}

TEST(Vehicle, FramesDecodeToValuesInRange) {
    ControllerCore core;
    // Line pressure flat at +10 %, accumulator flat at -5 % (p = (150 - y) / 5, truncated; the
    // controller keeps y / 2); the converter curve keeps its start-up dots.
    TuningModel model = defaultTuningModel();
    for (int k = 5; k < 10; ++k) model.oilCompensationCurves[static_cast<size_t>(k)].y = 100;
    for (int k = 10; k < 15; ++k) model.oilCompensationCurves[static_cast<size_t>(k)].y = 176;
    storeCalibration(core, model, ControlSettings{});

    int previousTemperature = -100, previousSensor = 256;
    for (uint64_t t = 0; t < 2 * tcusim::kDriveCycleTicks; ++t) {
        core.advanceTo(t);
        LiveFrameBytes bytes;
        const auto live = core.liveFrame();
        std::copy(live.begin(), live.end(), bytes.begin());
        const LiveValues v = decodeLiveFrame(bytes);
        ASSERT_GE(v.liveSpeed, 0);
        ASSERT_LE(v.liveSpeed, 250);
        ASSERT_GE(v.liveTps, 0);
        ASSERT_LE(v.liveTps, 100);
        ASSERT_GE(v.rpm, 750);
        ASSERT_LE(v.rpm, 6600) << "tick " << t;
        ASSERT_EQ(v.gearLever, 'D');
        ASSERT_EQ(v.lowRange, '4');
        for (size_t i = 0; i < 4; ++i)
            ASSERT_NEAR(v.selectorReading[i], tcusim::kSelectorReadings[i], 2) << "selector " << i;
        ASSERT_FLOAT_EQ(v.lineCompensation, 10.0f);
        ASSERT_FLOAT_EQ(v.accumulatorCompensation, -5.0f);
        ASSERT_GE(v.converterCompensation, -30.0f);
        ASSERT_LE(v.converterCompensation, 30.0f);
        // The oil warms; the sensor (hotter reads lower volts) follows it.
        ASSERT_GE(v.oilTemperature, previousTemperature) << "tick " << t;
        if (v.oilTemperature > previousTemperature) {
            ASSERT_LE(v.oilSensorRaw, previousSensor) << "tick " << t;
        }
        previousTemperature = v.oilTemperature;
        previousSensor = v.oilSensorRaw;

        const GraphSample sample = graphSampleOf(core.graphFrame().data());
        const GraphChannelValues g = graphChannelValues(sample);
        ASSERT_EQ(g[0], v.liveSpeed) << "graph and live frames describe the same vehicle";
        ASSERT_EQ(g[1], v.liveTps);
        ASSERT_EQ(g[2], v.rpm);
        for (int ch = 4; ch < kGraphChannelCount; ++ch) {
            ASSERT_GE(g[static_cast<size_t>(ch)], 0);
            ASSERT_LE(g[static_cast<size_t>(ch)], 100);
        }
    }
    EXPECT_GT(previousTemperature, 40) << "warmed up in two minutes";
}

TEST(Vehicle, SensorStartsWhereTheCalibrationCurvePutsTwentyDegrees) {
    // Start-up calibration dots: 24 C at 2.4 V and -39 C at 3.6 V, so 20 C lies between.
    ControllerCore core;
    const auto& s = core.vehicle().state();
    EXPECT_EQ(s.oilTemperature, 20);
    EXPECT_GT(s.oilSensorRaw, 2.4 / 5 * 255);
    EXPECT_LT(s.oilSensorRaw, 3.6 / 5 * 255);
}
