// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calibration the user edits, transfers, reads back and saves. Graph data are kept in the
// pixel coordinates of the panel that edits them; conversion to controller units happens only
// when data are transferred, saved or loaded.

#include <array>
#include <string>

#include "model/point.h"

/** Width of a shift-map graph in km/h. */
constexpr int speedFullScale = 150;
/** Height of every graph's value axis in pixels; y = 300 is 0 %, y = 0 is 100 %. */
constexpr int graphHeight = 300;
/** Width of a shift-map graph in pixels: 5 pixels per km/h. */
constexpr int graphWidth = 750;
/** Length of the drawing buffers of the fitted curves. */
constexpr int curveScratchLength = 400;

/** Rows of the solenoid table, in the order the controller stores their masks. */
enum class SolenoidRow {
    Park,
    Reverse,
    Neutral,
    Drive1,
    Drive2,
    Drive3,
    Drive4,
    Drive5,
    Drive6,
    Drive7,
    Drive8,
    TcLockup,
    AccPress,
    LinePress,
    Eb1,
    Eb2,
    Eb3,
    Eb4,
};
constexpr int solenoidRowCount = 18;
/** The rows as the Solenoids page labels them, in SolenoidRow order. */
inline constexpr const char* kSolenoidRowLabels[solenoidRowCount] = {
    "Park",       "Reverse",    "Neutral",     "D 1st Gear",  "D 2nd Gear",  "D 3rd Gear",
    "D 4th Gear", "D 5th Gear", "D 6th Gear",  "D 7th Gear",  "D 8th Gear",  "TC Lockup",
    "Acc Press",  "Line Press", "EB 1st Gear", "EB 2nd Gear", "EB 3rd Gear", "EB 4th Gear",
};

/** Masks of the solenoid table: bit n-1 of a row is channel CHn (n = 1..8); CH9 is kept
 *  column-wise in channel9MaskA/B/C (bit k of the 18-bit column is row k). */
struct SolenoidTable {
    int parkMask = 0, reverseMask = 0, neutralMask = 0;
    int driveMask1 = 0, driveMask2 = 0, driveMask3 = 0, driveMask4 = 0;
    int driveMask5 = 0, driveMask6 = 0, driveMask7 = 0, driveMask8 = 0;
    int tcLockupMask = 0, accPressMask = 0, linePressMask = 0;
    int ebMask1 = 0, ebMask2 = 0, ebMask3 = 0, ebMask4 = 0;
    int channel9MaskA = 0, channel9MaskB = 0, channel9MaskC = 0;

    /** The mask of a row (channels 1..8). */
    int& rowMask(SolenoidRow row);
    int rowMask(SolenoidRow row) const;
    /** Whether channel (1..9) is energised in `row`. */
    bool isSet(SolenoidRow row, int channel) const;
    void set(SolenoidRow row, int channel, bool on);
    bool operator==(const SolenoidTable& o) const;
};

/** The shared calibration and the vehicle settings kept beside it. */
struct TuningModel {
    LineSet economyMap;
    LineSet sportMap;
    LineSet rpmMap;
    PointList speedMarker;

    PointList ch6TpsCurve, ch7TpsCurve, ch8TpsCurve, ch9TpsCurve;
    PointList ch6DutyCurve, ch7DutyCurve, ch8DutyCurve, ch9DutyCurve;
    PointList spareCurve;
    PointList oilCalibrationCurves;   ///< two curves of 5 points
    PointList oilCompensationCurves;  ///< four curves of 5 points

    PointList curveScratch;
    int curveScratchCount = 1;
    PointList oilCurveScratch1, oilCurveScratch2, oilCurveScratch3, oilCurveScratch4;

    int gearCount = 3;
    bool lockupEnabled = false;
    int pulsesPerRevolution = 2;
    float tyreWidth = 1.0f;
    float aspectRatio = 1.0f;
    float rimSize = 1.0f;
    float finalDriveRatio = 1.0f;
    float tyreDiameter = 0.0f;
    bool tyreSettingsChanged = true;
    int makeDigitalBits = 0;  ///< bit 0 channel 6 .. bit 3 channel 9

    SolenoidTable solenoids;

    /** Road speeds are shown as km/h x speedFactor; temperatures in F while imperialUnits. */
    float speedFactor = 1.0f;
    bool imperialUnits = false;

    /** The "Tps" (left graph) and "Duty" (right graph) curves of PWM channel 6..9. */
    PointList& tpsCurve(int channel);
    const PointList& tpsCurve(int channel) const;
    PointList& dutyCurve(int channel);
    const PointList& dutyCurve(int channel) const;
};

/** Installs the shift maps, speed marker and RPM map of the default calibration. */
void installDefaultMaps(TuningModel& model);
/** Installs the default PWM curves, oil curves, spare curve and drawing buffers. */
void installDefaultCurves(TuningModel& model);
/** A model holding the whole default calibration. */
TuningModel defaultTuningModel();
