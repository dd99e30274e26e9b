// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/vehicle_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "link/memory_layout.h"
#include "math/oil_curve_units.h"
#include "math/shift_map_units.h"
#include "model/control_settings.h"
#include "model/encodings.h"
#include "model/tuning_model.h"

namespace tcusim {

namespace {

// The throttle pattern: (step within the cycle, percent), linear in between.
struct ThrottleKey {
    // Position in the drive cycle, counted in simulation steps.
    uint64_t tick;
    int tps;
};
// Keys must start at tick 0 and rise strictly, because throttleAt() divides by the distance
// between neighbours and subtracts the earlier tick as an unsigned number. A level stretch needs
// two keys with the same percentage.
constexpr ThrottleKey kThrottlePattern[] = {
    {0, 0},     // standing
    {40, 0},    // 2 s
    {80, 35},   // pull away
    {300, 35},  // hold
    {340, 60},  // more
    {500, 60},  // hold
    {520, 10},  // ease off
    {700, 10},  // roll on
    {710, 85},  // kick down
    {820, 85},  // hold
    {860, 0},   // let go
    {1200, 0},  // brake to a stop
};

// At 60 percent throttle the speed therefore tends towards 78 km/h.
constexpr double kSpeedPerTps = 1.3;  // km/h the vehicle settles at per percent of throttle
constexpr double kPull = 0.12;        // acceleration per km/h below that speed and unit of ratio
constexpr double kMaxAcceleration = 12.0;  // km/h per second
constexpr double kCoastFactor = 0.2;       // deceleration per km/h above that speed
constexpr double kMaxCoast = 8.0;          // km/h per second, throttle open
constexpr double kBrake = 10.0;            // km/h per second, throttle closed
constexpr int kMaxSpeedByte = 250;
constexpr int kMaxRpm = 9999;
constexpr double kRpmPerKmhInch = 2.0 * 104.3906;  // rpm = this x ratio x km/h x final / diameter

// Oil: 20 C at the start, towards 85 C with a time constant of two minutes.
constexpr double kOilStart = 20.0;
constexpr double kOilWarm = 85.0;
// In steps of 50 ms, 2400 make 120 seconds; by then the oil has covered about 63 percent of the
// way and reads 61 C.
constexpr double kOilTimeConstantTicks = 2400.0;
constexpr double kMaxCompensation = 30.0;  // percent, the compensation graph's range

// Shift solenoids of a common four-speed (CH1, CH2) while no solenoid table was written.
constexpr int kShiftSolenoidA[] = {100, 100, 0, 0};
// Both tables are indexed by gear - 1. Between neighbouring gears just one solenoid changes:
// 100/0, 100/100, 0/100, 0/0.
constexpr int kShiftSolenoidB[] = {0, 100, 100, 0};

constexpr int kLockupOnLine = 14;
constexpr int kLockupOffLine = 15;
// Gears 1 to 8 take mask rows 3 to 10, counted from kFirstDriveRow; the lock-up row comes right
// after.
constexpr int kTcLockupRow = 11;
constexpr int kFirstDriveRow = 3;

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const TuningModel& startUpModel() {
    static const TuningModel model = defaultTuningModel();
    return model;
}

// Tests addresses first to end - 1. The range is not checked against the size of the memory, so
// the caller must do that.
bool allZero(const std::vector<uint8_t>& memory, unsigned first, unsigned end) {
    return std::all_of(memory.begin() + first, memory.begin() + end,
                       [](uint8_t b) { return b == 0; });
}

// Zero bytes stand for "never written": an item that was stored with nothing but zeros cannot be
// told apart and also counts as unwritten.
bool itemWritten(const std::vector<uint8_t>& memory, MemoryItemId id) {
    const MemoryItem& item = memoryItem(id);
    return !allZero(memory, item.address, item.end());
}

float decimal(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

// The value of choice item `index`; an index the choice does not have takes `fallback`.
float choiceValue(const std::vector<std::string>& items, int index, int fallback) {
    // Only `index` is checked; `fallback` must itself be a valid position in the list.
    if (index < 0 || index >= static_cast<int>(items.size())) index = fallback;
    return decimal(items[static_cast<size_t>(index)]);
}

// The initialisers below rely on this field order, which differs from the argument order of
// tyreDiameter() (width, aspect, rim).
struct TyreIndexes {
    int width, rim, aspect;
};

float tyreDiameterOf(const TyreIndexes& t) {
    const ControlSettings defaults;
    return tyreDiameter(choiceValue(tyreWidthItems(), t.width, defaults.tyreWidthIndex),
                        choiceValue(aspectRatioItems(), t.aspect, defaults.aspectRatioIndex),
                        choiceValue(rimSizeItems(), t.rim, defaults.rimSizeIndex));
}

void takeSettings(const std::vector<uint8_t>& m, VehicleCalibration& c) {
    // The whole block from the gear count to the last gear ratio is written by one transfer.
    const unsigned first = memoryItem(MemoryItemId::GearCount).address;
    const unsigned end = memoryItem(MemoryItemId::GearRatio8).end();
    // The block is judged as a whole: a single non-zero byte makes all of its stored values count,
    // zeros included.
    if (allZero(m, first, end)) {
        const ControlSettings defaults;
        c.gearCount = startUpModel().gearCount;
        for (int g = 0; g < 8; ++g)
            c.gearRatios[static_cast<size_t>(g)] =
                decimal(defaults.gearRatios[static_cast<size_t>(g)]);
        c.finalDriveRatio = decimal(defaults.finalDriveRatio);
        c.tyreDiameter = tyreDiameterOf(
            {defaults.tyreWidthIndex, defaults.rimSizeIndex, defaults.aspectRatioIndex});
        c.lockupEnabled = defaults.lockupTicked;
        return;
    }
    const auto byteOf = [&](MemoryItemId id) { return m[memoryItem(id).address]; };
    // The clamp keeps later lookups by gear inside the eight ratios and the mask rows 3 to 10. A
    // stored 0 becomes 3, a stored 12 becomes 8.
    c.gearCount = std::clamp<int>(byteOf(MemoryItemId::GearCount), 3, 8);
    for (int g = 1; g <= 8; ++g) {
        const unsigned a = gearRatioAddress(g);
        c.gearRatios[static_cast<size_t>(g - 1)] = decodeHundredthsPair(m[a], m[a + 1]);
    }
    const unsigned fd = memoryItem(MemoryItemId::FinalDriveRatio).address;
    c.finalDriveRatio = decodeHundredthsPair(m[fd], m[fd + 1]);
    c.tyreDiameter =
        tyreDiameterOf({byteOf(MemoryItemId::TyreWidthChoice), byteOf(MemoryItemId::RimSizeChoice),
                        byteOf(MemoryItemId::AspectRatioChoice)});
    c.lockupEnabled = byteOf(MemoryItemId::TorqueLockup) != 0;
}

void takeEconomyMap(const std::vector<uint8_t>& m, VehicleCalibration& c) {
    if (!itemWritten(m, MemoryItemId::EconomyMap)) {
        c.economyMap = startUpModel().economyMap;
        return;
    }
    // Starts from empty lines, since the points are appended below and any left over would stay in
    // front of them.
    c.economyMap.assign(kShiftMapLineCount, PointList{});
    for (int line = 0; line < kShiftMapLineCount; ++line) {
        for (int p = 0; p < shiftMapLinePoints(line); ++p) {
            const unsigned a = shiftMapPointAddress(kEconomyMapIndex, shiftMapPointNumber(line, p));
            // Points are kept in graph coordinates, which shiftLineSpeed() converts back to km/h
            // and percent.
            c.economyMap[static_cast<size_t>(line)].push_back(
                {decodeSpeed(m[a]), decodeThrottle(m[a + 1])});
        }
    }
}

void takeOilCurves(const std::vector<uint8_t>& m, VehicleCalibration& c) {
    const TuningModel& defaults = startUpModel();
    PointList calibration(defaults.oilCalibrationCurves.begin(),
                          defaults.oilCalibrationCurves.begin() + 5);
    if (itemWritten(m, MemoryItemId::OilCalibration)) {
        for (int k = 0; k < 5; ++k) {
            const unsigned a = oilCalibrationPointAddress(k);
            calibration[static_cast<size_t>(k)] = decodeOilPoint(m[a], m[a + 1]);
        }
    }
    c.oilCalibration = fitOilCalibration(calibration, 0);

    // Each curve of five points on its own: a curve never written keeps its start-up dots.
    PointList compensation(defaults.oilCompensationCurves.begin(),
                           defaults.oilCompensationCurves.begin() + 15);
    // The start indexes 0, 5 and 10 belong to the converter, line and accumulator curves and must
    // match the offsets given to the fits below.
    for (int first : {0, 5, 10}) {
        PointList stored;
        bool written = false;
        for (int k = first; k < first + 5; ++k) {
            const unsigned a = *oilCompensationPointAddress(k);
            // One non-zero byte among the ten of a curve is enough to take all five stored points.
            written = written || m[a] != 0 || m[a + 1] != 0;
            stored.push_back(decodeOilPoint(m[a], m[a + 1]));
        }
        if (written) std::copy(stored.begin(), stored.end(), compensation.begin() + first);
    }
    c.converterCurve = fitOilCompensation(compensation, 0);
    c.lineCurve = fitOilCompensation(compensation, 5);
    c.accumulatorCurve = fitOilCompensation(compensation, 10);
}

// The sensor reading whose volts the calibration curve takes for `celsius`: the closest one,
// the lower reading on a tie.
int sensorReadingFor(const CubicCoefficients& curve, int celsius) {
    // Tries all 256 readings instead of inverting the cubic, which need not have a single
    // solution. Reading 0 is 0 V, 51 is 1 V and 255 is 5 V.
    int best = 0;
    double bestError = 0.0;
    for (int raw = 0; raw <= 255; ++raw) {
        const double error = std::fabs(evaluateCubic(curve, raw * 5.0 / 255.0) - celsius);
        // Reading 0 always sets the first error, as the initial 0.0 would otherwise beat every
        // candidate.
        if (raw == 0 || error < bestError) {
            best = raw;
            bestError = error;
        }
    }
    return best;
}

// Hundredths of a percent of a compensation curve at `celsius`, within the graph's range.
int compensationAt(const CubicCoefficients& curve, int celsius) {
    const double percent =
        std::clamp(evaluateCubic(curve, celsius), -kMaxCompensation, kMaxCompensation);
    // Hundredths keep the fraction in an integer: 4.25 percent becomes 425.
    return static_cast<int>(std::lround(percent * 100.0));
}

int scaledDuty(int duty, int compensationHundredths) {
    // A duty of 47 with a compensation of 1000 (10 percent) gives 51.7, rounded to 52.
    const double scaled = duty * (1.0 + compensationHundredths / 10000.0);
    return std::clamp(static_cast<int>(std::lround(scaled)), 0, 100);
}

}  // namespace

VehicleCalibration calibrationFromMemory(const std::vector<uint8_t>& memory) {
    VehicleCalibration c;
    // The readers below index the memory without bounds checks, so a short image yields a
    // default-constructed calibration instead.
    if (memory.size() < kControllerMemorySize) return c;
    takeEconomyMap(memory, c);
    takeSettings(memory, c);
    // The masks are copied either way; this flag tells channelDuty() whether to use them or the
    // built-in four-speed pattern.
    c.solenoidMasksWritten = itemWritten(memory, MemoryItemId::SolenoidMasks);
    for (int row = 0; row < kSolenoidMaskCount; ++row)
        c.solenoidMasks[static_cast<size_t>(row)] = memory[solenoidMaskAddress(row)];
    takeOilCurves(memory, c);
    return c;
}

int throttleAt(uint64_t tick) {
    const uint64_t t = tick % kDriveCycleTicks;
    for (size_t i = 1; i < std::size(kThrottlePattern); ++i) {
        const ThrottleKey& a = kThrottlePattern[i - 1];
        const ThrottleKey& b = kThrottlePattern[i];
        // A tick exactly on a key ends the earlier segment. Tick 60 lies halfway between 0 percent
        // at 40 and 35 percent at 80, so it gives 17.5, rounded to 18.
        if (t > b.tick) continue;
        const double f = static_cast<double>(t - a.tick) / static_cast<double>(b.tick - a.tick);
        return static_cast<int>(std::lround(a.tps + f * (b.tps - a.tps)));
    }
    return 0;
}

std::optional<double> shiftLineSpeed(const PointList& line, int tps) {
    if (line.empty()) return std::nullopt;
    // Throttle runs upwards on the graph while y grows downwards, three units per percent; x has
    // five units per km/h.
    const double y = graphHeight - 3.0 * tps;
    for (size_t i = 1; i < line.size(); ++i) {
        const Point& a = line[i - 1];
        const Point& b = line[i];
        if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
        // A level segment would divide by zero, so its first point counts. With 50 percent
        // throttle between points at x 200 (40 percent) and x 300 (60 percent), x is 250, or 50
        // km/h.
        const double x = a.y == b.y ? a.x : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        return x / 5.0;
    }
    // Throttle outside the line's range takes the speed of the nearer end point, so a line with
    // points always gives an answer.
    const Point& nearest =
        std::fabs(line.front().y - y) <= std::fabs(line.back().y - y) ? line.front() : line.back();
    return nearest.x / 5.0;
}

VehicleModel::VehicleModel(VehicleCalibration calibration) : m_calibration(std::move(calibration)) {
    m_state.tps = throttleAt(0);
    // step() uses the gear ratio of the previous readings, so they must be filled in before the
    // first step.
    updateReadings();
}

void VehicleModel::setCalibration(VehicleCalibration calibration) {
    m_calibration = std::move(calibration);
    // The cached sensor reading came from the old oil curve; -1 forces a new search even if the
    // temperature is unchanged.
    m_sensorReading = -1;
    // The new calibration may have fewer gears. This must come before updateReadings(), which
    // looks up the ratio by gear.
    m_state.gear = std::clamp(m_state.gear, 1, m_calibration.gearCount);
    if (!m_calibration.lockupEnabled) m_state.lockedUp = false;
    updateReadings();
}

void VehicleModel::step() {
    VehicleState& s = m_state;
    ++s.tick;
    ++s.ticksInGear;
    s.tps = throttleAt(s.tick);

    // The ratio still belongs to the gear chosen in the previous step; a shift made below affects
    // the acceleration from the next step on.
    const double ratio = s.gearRatio;
    double acceleration = 0.0;  // km/h per second
    if (s.tps == 0) {
        acceleration = -kBrake;
    } else {
        const double gap = kSpeedPerTps * s.tps - s.speed;
        // The floor of 0.3 keeps some pull with a very small or zero ratio. From standstill at 35
        // percent and ratio 2.5, 45.5 x 0.12 x 2.5 gives 13.65, capped at 12.
        acceleration = gap >= 0 ? std::min(kMaxAcceleration, gap * kPull * std::max(ratio, 0.3))
                                : std::max(-kMaxCoast, gap * kCoastFactor);
    }
    double next = std::max(0.0, s.speed + acceleration * kVehicleTickMs / 1000.0);
    // The engine cannot pull the vehicle past its rev limit in this gear.
    const double perKmh = kRpmPerKmhInch * ratio * m_calibration.finalDriveRatio;
    if (acceleration > 0 && perKmh > 0 && m_calibration.tyreDiameter > 0) {
        const double limit = kRevLimitRpm * m_calibration.tyreDiameter / perKmh;
        // A vehicle already above the limit, for instance after a downshift, keeps its speed
        // rather than being pulled down at once.
        next = std::min(next, std::max(s.speed, limit));
    }
    s.speed = next;

    chooseGear();
    updateReadings();
}

void VehicleModel::chooseGear() {
    VehicleState& s = m_state;
    const LineSet& map = m_calibration.economyMap;
    const auto lineSpeed = [&](int line) -> std::optional<double> {
        // A line the map does not have gives no speed, and so never triggers a shift or a lock-up
        // change.
        if (line < 0 || line >= static_cast<int>(map.size())) return std::nullopt;
        return shiftLineSpeed(map[static_cast<size_t>(line)], s.tps);
    };

    // The waiting time after a shift stops the gear from hunting between lines. Lock-up below is
    // decided in every step regardless.
    if (s.ticksInGear >= kMinTicksInGear) {
        // Line 2(g-1) shifts from gear g up, line 2g-3 from gear g down.
        const auto up =
            s.gear < m_calibration.gearCount ? lineSpeed(2 * (s.gear - 1)) : std::nullopt;
        const auto down = s.gear > 1 ? lineSpeed(2 * s.gear - 3) : std::nullopt;
        // At most one gear is changed per call, and shifting up has precedence.
        if (up && s.speed > *up) {
            ++s.gear;
            s.ticksInGear = 0;
        } else if (down && s.speed < *down) {
            --s.gear;
            s.ticksInGear = 0;
        }
    }

    if (!m_calibration.lockupEnabled) {
        s.lockedUp = false;
    } else if (!s.lockedUp) {
        const auto on = lineSpeed(kLockupOnLine);
        s.lockedUp = on && s.speed > *on;
    } else {
        const auto off = lineSpeed(kLockupOffLine);
        // Between the two lock-up lines the present state holds, and a missing release line leaves
        // the converter locked.
        s.lockedUp = !(off && s.speed < *off);
    }
}

// Derives everything shown from speed, gear, throttle and tick. The order matters: rpm needs the
// new ratio and rounded speed, and the compensations need the new oil temperature.
void VehicleModel::updateReadings() {
    VehicleState& s = m_state;
    const VehicleCalibration& c = m_calibration;
    s.speedKmh = std::clamp(static_cast<int>(std::lround(s.speed)), 0, kMaxSpeedByte);
    s.gearRatio = c.gearRatios[static_cast<size_t>(s.gear - 1)];
    s.rpm = std::clamp(rpmReadout(s.gearRatio, s.speedKmh, c.finalDriveRatio, c.tyreDiameter),
                       kIdleRpm, kMaxRpm);
    s.converterSlip = s.lockedUp ? 0 : 60 + 3 * s.tps;

    const double warming = 1.0 - std::exp(-static_cast<double>(s.tick) / kOilTimeConstantTicks);
    s.oilTemperature = static_cast<int>(std::lround(kOilStart + (kOilWarm - kOilStart) * warming));
    // The search over all readings runs only when the whole-degree temperature changes or the
    // cache was reset.
    if (m_sensorReading < 0 || m_sensorTemperature != s.oilTemperature) {
        m_sensorTemperature = s.oilTemperature;
        m_sensorReading = sensorReadingFor(c.oilCalibration, s.oilTemperature);
    }
    s.oilSensorRaw = m_sensorReading;
    s.lineCompensation = compensationAt(c.lineCurve, s.oilTemperature);
    s.converterCompensation = compensationAt(c.converterCurve, s.oilTemperature);
    s.accumulatorCompensation = compensationAt(c.accumulatorCurve, s.oilTemperature);

    // A repeatable wobble without a random generator: successive ticks from 0 give -2, 0, 2, -1, 1
    // and then start over.
    const int jitter = static_cast<int>((s.tick * 37) % 5) - 2;
    for (size_t i = 0; i < s.selectorReading.size(); ++i)
        s.selectorReading[i] = kSelectorReadings[i] + jitter;
}

// Uses the compensations of the last updateReadings(); channels outside 1 to 8 give 0.
int VehicleModel::channelDuty(int channel) const {
    const VehicleState& s = m_state;
    const VehicleCalibration& c = m_calibration;
    switch (channel) {
        case 6:  // line pressure
            // Integer division: 35 percent throttle gives 30 + 17 = 47 before compensation.
            return scaledDuty(30 + s.tps / 2, s.lineCompensation);
        case 7:  // accumulator
            return scaledDuty(20 + s.tps / 3, s.accumulatorCompensation);
        case 8:  // converter lock-up
            return s.lockedUp ? scaledDuty(75, s.converterCompensation) : 0;
        default:
            break;
    }
    if (channel < 1 || channel > 5) return 0;
    if (!c.solenoidMasksWritten) {
        const size_t g = static_cast<size_t>(s.gear - 1);
        // The built-in pattern knows four gears; higher ones leave both shift solenoids off.
        if (channel == 1) return g < 4 ? kShiftSolenoidA[g] : 0;
        if (channel == 2) return g < 4 ? kShiftSolenoidB[g] : 0;
        if (channel == 3) return s.lockedUp ? 100 : 0;
        return 0;
    }
    int mask = c.solenoidMasks[static_cast<size_t>(kFirstDriveRow + s.gear - 1)];
    // Lock-up adds its solenoids to those of the gear and switches none of them off.
    if (s.lockedUp) mask |= c.solenoidMasks[kTcLockupRow];
    return maskBit(mask, channel - 1) ? 100 : 0;
}

}  // namespace tcusim
