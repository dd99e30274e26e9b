// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/tuning_model.h"

#include <stdexcept>

namespace {

// Shift lines in pixels: x = 5 x speed (km/h), y = 300 - 3 x TPS (%).
PointList shiftLine(std::initializer_list<Point> pixels) {
    return PointList(pixels);
}

// A vertical line: x stays at 410, so the shift speed is 82 km/h (410 / 5) at every throttle
// opening. Five slots of the default map share it.
const PointList kUp5To6Column = {{410, 300}, {410, 258}, {410, 150},
                                 {410, 60},  {410, 57},  {410, 0}};

// Indexed by the numeric value of SolenoidRow, so the order here must match the enum. A row added
// to the enum and the count but not here would leave a null member pointer at the end.
int SolenoidTable::*const kRowMembers[solenoidRowCount] = {
    &SolenoidTable::parkMask,     &SolenoidTable::reverseMask,   &SolenoidTable::neutralMask,
    &SolenoidTable::driveMask1,   &SolenoidTable::driveMask2,    &SolenoidTable::driveMask3,
    &SolenoidTable::driveMask4,   &SolenoidTable::driveMask5,    &SolenoidTable::driveMask6,
    &SolenoidTable::driveMask7,   &SolenoidTable::driveMask8,    &SolenoidTable::tcLockupMask,
    &SolenoidTable::accPressMask, &SolenoidTable::linePressMask, &SolenoidTable::ebMask1,
    &SolenoidTable::ebMask2,      &SolenoidTable::ebMask3,       &SolenoidTable::ebMask4,
};

}  // namespace

int& SolenoidTable::rowMask(SolenoidRow row) {
    // There is no range check: `row` must be one of the 18 enumerators.
    return this->*kRowMembers[static_cast<int>(row)];
}

int SolenoidTable::rowMask(SolenoidRow row) const {
    return this->*kRowMembers[static_cast<int>(row)];
}

bool SolenoidTable::isSet(SolenoidRow row, int channel) const {
    const int r = static_cast<int>(row);
    if (channel >= 1 && channel <= 8) return (rowMask(row) >> (channel - 1)) & 1;
    if (channel == 9) {
        // Joins the three masks into one 18-bit column: A holds rows 0 to 7, B rows 8 to 15, C
        // rows 16 and 17. LinePress is row 13, so 0x20 in B becomes 0x2000, bit 13. A bit above 7
        // in A or B would spill into the rows of the next mask.
        const int column = channel9MaskA | (channel9MaskB << 8) | (channel9MaskC << 16);
        return (column >> r) & 1;
    }
    // Any other channel reads as clear, and set() ignores it; the curve accessors below throw
    // instead.
    return false;
}

void SolenoidTable::set(SolenoidRow row, int channel, bool on) {
    const int r = static_cast<int>(row);
    if (channel >= 1 && channel <= 8) {
        int& mask = rowMask(row);
        // CH3 is bit 2: ticking it turns a mask of 0x01 into 0x05, and unticking it gives 0x01
        // again. The other channels of the row keep their bits.
        mask = on ? (mask | (1 << (channel - 1))) : (mask & ~(1 << (channel - 1)));
    } else if (channel == 9) {
        // The inverse of the split in isSet(): Eb3 is row 16, so it lands in mask C at bit 0 (16 %
        // 8).
        int& mask = r < 8 ? channel9MaskA : (r < 16 ? channel9MaskB : channel9MaskC);
        const int bit = 1 << (r % 8);
        mask = on ? (mask | bit) : (mask & ~bit);
    }
}

bool SolenoidTable::operator==(const SolenoidTable& o) const {
    for (int r = 0; r < solenoidRowCount; ++r) {
        if (this->*kRowMembers[r] != o.*kRowMembers[r]) return false;
    }
    // The row masks carry no bit for CH9, so its column has to be compared separately.
    return channel9MaskA == o.channel9MaskA && channel9MaskB == o.channel9MaskB &&
           channel9MaskC == o.channel9MaskC;
}

PointList& TuningModel::tpsCurve(int channel) {
    // The cast to const selects the const overload; without it this function would call itself
    // forever. Removing const afterwards is allowed because this overload is reached only through
    // non-const access.
    return const_cast<PointList&>(static_cast<const TuningModel*>(this)->tpsCurve(channel));
}

const PointList& TuningModel::tpsCurve(int channel) const {
    switch (channel) {
        case 6:
            return ch6TpsCurve;
        case 7:
            return ch7TpsCurve;
        case 8:
            return ch8TpsCurve;
        case 9:
            return ch9TpsCurve;
    }
    throw std::out_of_range("PWM channel must be 6 to 9");
}

PointList& TuningModel::dutyCurve(int channel) {
    return const_cast<PointList&>(static_cast<const TuningModel*>(this)->dutyCurve(channel));
}

const PointList& TuningModel::dutyCurve(int channel) const {
    switch (channel) {
        case 6:
            return ch6DutyCurve;
        case 7:
            return ch7DutyCurve;
        case 8:
            return ch8DutyCurve;
        case 9:
            return ch9DutyCurve;
    }
    throw std::out_of_range("PWM channel must be 6 to 9");
}

void installDefaultMaps(TuningModel& model) {
    const PointList lockup = {{250, 300}, {250, 135}, {325, 90}, {435, 90}};
    // Fourteen lines of six points, then two lock-up lines of four. The point {110, 114} of the
    // first line means 22 km/h at 62 % throttle: 110 / 5 and (300 - 114) / 3.
    const LineSet lines = {
        shiftLine({{35, 300}, {45, 240}, {50, 225}, {110, 114}, {135, 39}, {140, 0}}),
        shiftLine({{35, 300}, {40, 189}, {75, 114}, {85, 30}, {100, 27}, {100, 0}}),
        shiftLine({{75, 300}, {75, 264}, {100, 225}, {225, 90}, {235, 30}, {240, 0}}),
        shiftLine({{35, 300}, {40, 240}, {100, 189}, {160, 114}, {225, 39}, {225, 0}}),
        shiftLine({{100, 300}, {100, 240}, {200, 210}, {275, 180}, {375, 114}, {375, 0}}),
        shiftLine({{75, 300}, {75, 264}, {200, 132}, {275, 39}, {360, 36}, {365, 0}}),
        shiftLine({{110, 300}, {115, 255}, {200, 234}, {275, 219}, {400, 105}, {400, 0}}),
        shiftLine({{85, 300}, {90, 258}, {205, 150}, {300, 60}, {375, 57}, {375, 0}}),
        kUp5To6Column,
        kUp5To6Column,
        kUp5To6Column,
        shiftLine({{550, 300}, {550, 258}, {550, 150}, {550, 60}, {550, 57}, {550, 0}}),
        kUp5To6Column,
        kUp5To6Column,
        lockup,
        lockup,
    };
    model.economyMap = lines;
    model.sportMap = lines;
    // A vertical line at 140 km/h (700 / 5) whose upper end, y = -600, lies far above the top of
    // the graph.
    model.speedMarker = {{700, 300}, {700, -600}};

    PointList rpm5000, rpm1000;
    // Six points per line, at y = 300, 240, 180, 120, 60 and 0.
    for (int tps = 0; tps <= 100; tps += 20) {
        const int y = static_cast<int>(300 - 3.0 * tps);
        rpm5000.push_back({250, y});
        rpm1000.push_back({50, y});
    }
    model.rpmMap = {rpm5000, rpm1000};
}

void installDefaultCurves(TuningModel& model) {
    const PointList duty = {{0, 300}, {3, 225}, {5, 150}, {6, 90}, {10, 30}};
    const PointList rising = {{20, 90}, {40, 105}, {80, 150}, {120, 180}, {180, 300}};
    const PointList flat = {{40, 150}, {80, 150}, {120, 150}, {160, 150}, {200, 150}};

    // Channel 6 has its own throttle curve, so the loop for the shared one starts at channel 7.
    model.ch6TpsCurve = {{0, 0}, {200, 0}, {0, 3}, {198, 3}};
    for (int channel = 7; channel <= 9; ++channel) {
        model.tpsCurve(channel) = {{0, 0}, {200, 300}, {0, 300}, {200, 0}};
    }
    for (int channel = 6; channel <= 9; ++channel) model.dutyCurve(channel) = duty;
    model.spareCurve = rising;

    model.oilCalibrationCurves = rising;
    model.oilCalibrationCurves.insert(model.oilCalibrationCurves.end(), flat.begin(), flat.end());
    // The curves are appended below, so a repeated install without this clear would grow the list
    // from 20 points to 40.
    model.oilCompensationCurves.clear();
    // The list is flat, five points per curve: indices 0 to 14 hold the rising curve three times,
    // 15 to 19 the flat one.
    for (int i = 0; i < 3; ++i) {
        model.oilCompensationCurves.insert(model.oilCompensationCurves.end(), rising.begin(),
                                           rising.end());
    }
    model.oilCompensationCurves.insert(model.oilCompensationCurves.end(), flat.begin(), flat.end());

    // Parentheses matter: they ask for 400 copies of the point.
    const PointList scratch(curveScratchLength, Point{0, 300});
    model.curveScratch = scratch;
    model.curveScratchCount = 1;
    model.oilCurveScratch1 = scratch;
    model.oilCurveScratch2 = scratch;
    model.oilCurveScratch3 = scratch;
    model.oilCurveScratch4 = scratch;
}

TuningModel defaultTuningModel() {
    // Fields that neither installer touches keep their in-class defaults, such as three gears and
    // an all-clear solenoid table.
    TuningModel model;
    installDefaultMaps(model);
    installDefaultCurves(model);
    return model;
}
