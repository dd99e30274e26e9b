// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vehicle behind the simulated controller: a repeating drive (the throttle pattern), road
// speed that follows the throttle and the gear, the gear chosen from the economy map held in the
// controller's memory, engine speed from the gear ratio, final drive and tyre size held there,
// oil that warms up, and the compensations of the oil curves held there. One step is 50 ms of
// driving. Nothing is random: the same memory and the same number of steps give the same state.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "math/cubic_fit.h"
#include "model/point.h"

namespace tcusim {

/** Milliseconds of driving per step. */
constexpr int kVehicleTickMs = 50;
/** The throttle pattern repeats after this many steps (60 s). */
constexpr uint64_t kDriveCycleTicks = 1200;
/** Engine speed while the road speed would give less. */
constexpr int kIdleRpm = 750;
/** Engine speed the road speed cannot push past in a gear. */
constexpr int kRevLimitRpm = 6500;
/** Shortest time in a gear before the next shift, in steps (1 s). */
constexpr int kMinTicksInGear = 20;

/** Raw readings of the four selector inputs: gear lever in Drive, economy mode, overdrive
 *  switch on, low range off. Each reading wanders by up to 2 either way. */
constexpr std::array<int, 4> kSelectorReadings = {150, 40, 210, 90};

/**
 * What the vehicle takes from the controller's memory. An item whose bytes are all zero has
 * never been written (the controller starts with an empty memory) and takes the tool's start-up
 * value instead: the economy map (0-183), the settings block 368-400 as a whole, the solenoid
 * masks 401-418 as a whole (a classic four-speed pattern on CH1 and CH2), the oil calibration
 * points and each compensation curve.
 */
struct VehicleCalibration {
    /** The economy map in shift-map pixels (x / 5 km/h, (300 - y) / 3 percent), 16 lines. */
    LineSet economyMap;
    int gearCount = 3;                    ///< 3..8
    std::array<float, 8> gearRatios{};    ///< gears 1..8
    float finalDriveRatio = 0.0f;         ///< final drive
    float tyreDiameter = 0.0f;            ///< inches
    bool lockupEnabled = false;           ///< lock-up by lines 14 (on) and 15 (off)
    std::array<int, 18> solenoidMasks{};  ///< parkMask .. ebMask4
    bool solenoidMasksWritten = false;    ///< false: the default shift-solenoid pattern
    CubicCoefficients oilCalibration;     ///< degrees C from sensor volts
    CubicCoefficients converterCurve;     ///< percent from degrees C (compensation points 0-4)
    CubicCoefficients lineCurve;          ///< points 5-9
    CubicCoefficients accumulatorCurve;   ///< points 10-14
};

/** Decodes the items the vehicle uses from a controller memory image (at least 1026 bytes). */
VehicleCalibration calibrationFromMemory(const std::vector<uint8_t>& memory);

/** The throttle pattern: percent at step `tick` (pull away, hold, more, ease off, kick down,
 *  let go and brake to a stop; every 60 s the same). */
int throttleAt(uint64_t tick);

/** Road speed on shift-map line `line` at `tps` percent, km/h: linear between the line's
 *  points; beyond the throttle range the line covers, its nearest end. Nothing for an empty
 *  line. */
std::optional<double> shiftLineSpeed(const PointList& line, int tps);

/** Everything the controller reports about the vehicle at one step. */
struct VehicleState {
    uint64_t tick = 0;
    int tps = 0;              ///< throttle, percent
    double speed = 0.0;       ///< road speed, km/h
    int speedKmh = 0;         ///< road speed rounded, 0..250, as the frames carry it
    int gear = 1;             ///< 1 .. gearCount
    int ticksInGear = 0;      ///< steps since the last shift
    float gearRatio = 0.0f;   ///< ratio of the gear
    int rpm = kIdleRpm;       ///< engine speed
    bool lockedUp = false;    ///< torque converter locked
    int converterSlip = 0;    ///< rpm across the converter, shown under "TC"
    int oilTemperature = 20;  ///< degrees C
    int oilSensorRaw = 0;     ///< 0..255 (255 = 5 V), from the oil calibration curve
    /** Compensations at the oil temperature, hundredths of a percent, each within +-30 %. */
    int lineCompensation = 0;
    int converterCompensation = 0;
    int accumulatorCompensation = 0;
    std::array<int, 4> selectorReading{};  ///< selectors 1 to 4
};

class VehicleModel {
public:
    /** A vehicle standing in first gear with the oil at 20 C. */
    explicit VehicleModel(VehicleCalibration calibration);

    /** Takes a new calibration (the memory changed); the drive goes on from where it is. */
    void setCalibration(VehicleCalibration calibration);
    const VehicleCalibration& calibration() const { return m_calibration; }

    /** Drives one step of 50 ms. */
    void step();
    const VehicleState& state() const { return m_state; }

    /** Duty of output channel CH1..CH8 in percent, as the graph stream reports it. */
    int channelDuty(int channel) const;

private:
    void chooseGear();
    void updateReadings();

    VehicleCalibration m_calibration;
    VehicleState m_state;
    // The sensor reading of the last temperature looked up (a search over all readings).
    int m_sensorTemperature = 0;
    int m_sensorReading = -1;
};

}  // namespace tcusim
