// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each item of the calibration lives in the controller's memory and how its bytes are
// encoded. The transfers write by this table and Load Map From Chip reads by it, so no address
// is spelled out anywhere else. The byte conversions are in model/encodings.h; which setting
// each item holds is in the field table (model/field_table.h), and the rule by which its bytes
// are formed in link/memory_items.h.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/encodings.h"
#include "model/memory_item_id.h"

/** Bytes of controller memory the tool knows about: addresses 0 to 1025. */
constexpr unsigned kControllerMemorySize = 1026;
/** Memory bytes a complete dump must deliver (addresses 0 to 1025). */
constexpr unsigned kDumpLength = 1026;

constexpr std::size_t kMemoryItemCount = static_cast<std::size_t>(MemoryItemId::Count);

/** One region of controller memory. */
struct MemoryItem {
    MemoryItemId id;
    const char* name;  ///< model global or setting name, e.g. "economyMap", "gearCount"
    unsigned address;  ///< first address
    unsigned length;   ///< bytes, a multiple of encodingWidth(encoding)
    Encoding encoding;
    bool readBack;        ///< Load Map From Chip restores it
    const char* control;  ///< control of the setting it holds (field table), or ""
    int bias;             ///< Plain items: stored byte = value + bias (choice index + 10 etc.)

    /** One past the last address. */
    constexpr unsigned end() const { return address + length; }
};

/** The whole table, indexed by MemoryItemId, in address order. */
const std::array<MemoryItem, kMemoryItemCount>& memoryLayout();
/** The entry of one item. */
const MemoryItem& memoryItem(MemoryItemId id);
/** Items that cover `address` (two for 800-803, none for unused addresses). */
std::vector<MemoryItemId> itemsAt(unsigned address);
/** Every pair of items that share an address, lower id first. */
std::vector<std::pair<MemoryItemId, MemoryItemId>> overlappingItems();

// ---------------------------------------------------------------------------------------------
// Address helpers. Arguments outside the ranges given throw std::out_of_range.

constexpr int kEconomyMapIndex = 0;
constexpr int kSportMapIndex = 1;
constexpr int kShiftMapLineCount = 16;
constexpr int kShiftMapPointCount = 92;
constexpr int kRpmMapLineCount = 2;
constexpr int kRpmMapLinePoints = 6;
constexpr int kSolenoidMaskCount = 18;
constexpr int kMainSetupMarkerValue = 200;
/** A byte of exactly this value at an error-flag address means the code is set. */
constexpr int kErrorFlagSet = 100;

/** Points of shift-map line 0..15 as stored: 6 for lines 0-13, 4 for the lock-up lines. */
int shiftMapLinePoints(int line);
/** Running point number (0..91) of point `point` of shift-map line `line`. */
int shiftMapPointNumber(int line, int point);
/** Speed byte address of shift point 0..91 of map 0 (economy) or 1 (sport); the throttle byte
 *  is at the next address. */
unsigned shiftMapPointAddress(int mapIndex, int pointNumber);
/** First of the three bytes of RPM-map point 0..5 of line 0..1. */
unsigned rpmPointAddress(int line, int point);

/** First (x) byte of TPS point 0..3 of PWM channel 6..9 where it is read back: points 0-1 at
 *  429.., points 2-3 at 630... */
unsigned pwmTpsPointAddress(int channel, int point);
/** Start of a channel's TPS block T (429, 443, 457, 471). The transfer writes all four TPS
 *  points from here first; the duty points then overwrite points 2-3. */
unsigned pwmTpsBlockAddress(int channel);
/** First (x) byte of duty point 0..4 of PWM channel 6..9 (block T + 4). */
unsigned pwmDutyPointAddress(int channel, int point);
/** First byte of `spareCurve` point 0..4. */
unsigned spareCurvePointAddress(int point);

/** Addresses of the fitted values one PWM channel transfer writes. */
struct PwmFitAddresses {
    unsigned lineASignC;  ///< 800..803, shared with the oil compensation points
    unsigned lineA;       ///< trunc(|M|), |C| / 255, |C| mod 255
    unsigned lineASignM;
    unsigned lineB;   ///< trunc(|M2|), C2 / 255, C2 mod 255, sign of M2
    unsigned cubicN;  ///< q, r, sign of each coefficient
    unsigned cubicP;
    unsigned cubicR;
    unsigned cubicU;
};
/** The fitted-value addresses of PWM channel 6..9. */
PwmFitAddresses pwmFitAddresses(int channel);

/** First byte of oil calibration point 0..4. */
unsigned oilCalibrationPointAddress(int point);
/** First byte of oil compensation point 0..19; points 15-19 (the reference curve) are not
 *  stored and give no address. */
std::optional<unsigned> oilCompensationPointAddress(int point);

/** Address of solenoid mask row 0..17 (parkMask .. ebMask4, the model's row order). */
unsigned solenoidMaskAddress(int row);
/** Address of channel9MaskA (0), B (1) or C (2). */
unsigned channel9MaskAddress(int index);
/** First byte of the ratio of gear 1..8. */
unsigned gearRatioAddress(int gear);
/** Address of error flag #01..#05. */
unsigned errorFlagAddress(int code);
/** Address of calibration step `step` of selector 1..4 (1: 0..7, 2: 0..2, 3: 0, 4: 0..3). */
unsigned selectorCalibrationAddress(int selector, int step);
/** Address of road-speed constant digit 0 (units), 1 (tenths) or 2 (hundredths). */
unsigned roadSpeedDigitAddress(int digit);
