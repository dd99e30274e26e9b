#pragma once
// Where each item of the calibration lives in the controller's memory and how its bytes are
// encoded. The transfers write by this table and Load Map From Chip reads by it, so no address
// is spelled out anywhere else. The byte conversions are in model/encodings.h; which field of
// the model or the settings each item holds is in link/memory_items.h.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/encodings.h"

/** Bytes of controller memory the tool knows about: addresses 0 to 1025. */
constexpr unsigned kControllerMemorySize = 1026;
/** Memory bytes a complete dump must deliver (addresses 0 to 1025). */
constexpr unsigned kDumpLength = 1026;

/** How the bytes of an item are formed. Every encoder returns the value handed to writeByteAt,
 *  which sends its low 8 bits; a negative or oversized result therefore wraps on the wire. */
enum class Encoding {
    ShiftPoint,        ///< speed byte (x div 5) then throttle byte (trunc((300 - y) / 3.0))
    Base255Pair,       ///< v div 255, then v - 255 high (high byte first)
    HundredthsPair,    ///< a decimal number as hundredths, split as a base-255 pair
    RpmPoint,          ///< 20 x as a base-255 pair, then (300 - y) div 3
    PwmPoint,          ///< x div 2, then (300 - y) div 3
    OilPoint,          ///< x div 2, then y div 2
    Mask,              ///< one bit per check box, bit 0 first
    Plain,             ///< the integer's low 8 bits (stored value = value + bias)
    IntegerDiv10,      ///< the integer divided by 10
    Ratio100,          ///< a decimal ratio as hundredths in one byte
    Ratio100Minus255,  ///< a decimal ratio as hundredths minus 255 in one byte
    Fitted,            ///< fitted-curve bytes of the PWM and oil transfers, opaque here
};

/** Bytes per element of an encoding (1 for the opaque fitted bytes). */
constexpr unsigned encodingWidth(Encoding e) {
    switch (e) {
        case Encoding::RpmPoint:
            return 3;
        case Encoding::ShiftPoint:
        case Encoding::Base255Pair:
        case Encoding::HundredthsPair:
        case Encoding::PwmPoint:
        case Encoding::OilPoint:
            return 2;
        default:
            return 1;
    }
}

/** Every region of controller memory the tool writes or reads, in address order. */
enum class MemoryItemId : unsigned {
    EconomyMap,           ///< 0-183, 92 shift points
    SportMap,             ///< 184-367
    GearCount,            ///< 368
    MaxRpmAfterGearDown,  ///< 369-370, ID_TEXTCTRL6
    MinRpmAfterGearUp,    ///< 371-372, ID_TEXTCTRL7
    GearDownRpm,          ///< 373-374, ID_TEXTCTRL8
    GearUpRpm,            ///< 375-376, ID_TEXTCTRL9
    EnginePulsesChoice,   ///< 377, ID_CHOICE5 selection
    TorqueLockup,         ///< 378, ID_CHECKBOX1
    TyreWidthChoice,      ///< 379, ID_CHOICE1 selection
    RimSizeChoice,        ///< 380, ID_CHOICE2 selection
    AspectRatioChoice,    ///< 381, ID_CHOICE3 selection
    FinalDriveRatio,      ///< 382-383, ID_TEXTCTRL10
    RoadPulsesChoice,     ///< 384, ID_CHOICE4 selection
    GearRatio1,           ///< 385-386, ID_TEXTCTRL11; gears 2..8 follow two bytes apart
    GearRatio2,
    GearRatio3,
    GearRatio4,
    GearRatio5,
    GearRatio6,
    GearRatio7,
    GearRatio8,                  ///< 399-400, ID_TEXTCTRL18
    SolenoidMasks,               ///< 401-418, parkMask .. ebMask4
    SpareCurve,                  ///< 419-428
    Ch6TpsLow,                   ///< 429-432, TPS points 0-1
    Ch6Duty,                     ///< 433-442
    Ch7TpsLow,                   ///< 443-446
    Ch7Duty,                     ///< 447-456
    Ch8TpsLow,                   ///< 457-460
    Ch8Duty,                     ///< 461-470
    Ch9TpsLow,                   ///< 471-474
    Ch9Duty,                     ///< 475-484
    RpmMap,                      ///< 485-520, two lines of six points
    MakeDigitalBits,             ///< 521
    Selector1Calibration,        ///< 600-607
    Selector2Calibration,        ///< 608-610
    Selector4Calibration,        ///< 614-617
    TransferCaseRatio,           ///< 618-619, ID_TEXTCTRL31
    Channel9Masks,               ///< 626-628, channel9MaskA .. C
    A650eEnabled,                ///< 629, ID_CHECKBOX168
    Ch6TpsHigh,                  ///< 630-633, TPS points 2-3
    Ch7TpsHigh,                  ///< 634-637
    Ch8TpsHigh,                  ///< 638-641
    Ch9TpsHigh,                  ///< 642-645
    ConverterTeethChoice,        ///< 646, ID_CHOICE6 selection + 10
    PwmFitCh7,                   ///< 700-714
    PwmFitCh6,                   ///< 715-729
    PwmFitCh9,                   ///< 730-744
    PwmFitCh8,                   ///< 745-759
    PwmLineASigns,               ///< 800-803, shared with OilCompensationLine
    OilCompensationLine,         ///< 800-809, compensation points 5-9
    OilCompensationAccumulator,  ///< 810-819, compensation points 10-14
    LinePressureFit,             ///< 820-830
    AccumulatorFit,              ///< 831-841
    RoadSpeedConstant,           ///< 852-854, units, tenths, hundredths
    PulsesPerRevolution,         ///< 855
    EnginePulsesPerRev,          ///< 856, ID_CHOICE5 selection + 1
    ConverterFit,                ///< 857-867
    A650eLowTps21Pwm0,           ///< 880, ID_TEXTCTRL77
    A650eLowTps21Accumulator,    ///< 881, ID_TEXTCTRL78
    A650eLowTps32Pwm0,           ///< 882, ID_TEXTCTRL79
    A650eLowTps32Accumulator,    ///< 883, ID_TEXTCTRL80
    A650eSlope21,                ///< 884-885, ID_TEXTCTRL67
    PwmLineBValues,              ///< 920-939
    A650e12Pwm0,                 ///< 951, ID_TEXTCTRL61
    A650e12Pwm100,               ///< 954, ID_TEXTCTRL69
    OilCalibration,              ///< 958-967, calibration points 0-4
    OilCompensationConverter,    ///< 968-977, compensation points 0-4
    OilCalibrationFit,           ///< 978-988
    A650eSlope12,                ///< 992, ID_TEXTCTRL82
    A650eSlope32,                ///< 993, ID_TEXTCTRL83
    ErrorFlags,                  ///< 994-998, codes #01 to #05
    A650e12Accumulator,          ///< 1000, ID_TEXTCTRL39
    A650e23Pwm0,                 ///< 1001, ID_TEXTCTRL71
    A650e23Pwm100,               ///< 1002, ID_TEXTCTRL55
    A650e23Accumulator,          ///< 1003, ID_TEXTCTRL68
    A650e21Pwm0,                 ///< 1004, ID_TEXTCTRL70
    A650e21Pwm100,               ///< 1005, ID_TEXTCTRL64
    A650e21Accumulator,          ///< 1006, ID_TEXTCTRL73
    A650e32Pwm0,                 ///< 1007, ID_TEXTCTRL74
    A650e32Pwm100,               ///< 1008, ID_TEXTCTRL75
    A650e32Accumulator,          ///< 1009, ID_TEXTCTRL76
    Selector3Calibration,        ///< 1011
    OverdriveMaxGear,            ///< 1012, ID_CHOICE7 selection + 2
    MomentarySignal,             ///< 1013, ID_CHECKBOX173
    A650eRatio12,                ///< 1018, ID_TEXTCTRL40
    MainSetupMarker,             ///< 1019, always 200
    A650eRatio21,                ///< 1020, ID_TEXTCTRL66
    A650eRatio32,                ///< 1021, ID_TEXTCTRL63
    A650eRatio32Again,           ///< 1022, ID_TEXTCTRL63 once more
    A650eRatio23,                ///< 1023, ID_TEXTCTRL34
    FirmwareVersion,             ///< 1024-1025, major then minor
    Count
};

constexpr std::size_t kMemoryItemCount = static_cast<std::size_t>(MemoryItemId::Count);

/** One region of controller memory. */
struct MemoryItem {
    MemoryItemId id;
    const char* name;  ///< model global or setting name, e.g. "economyMap", "gearCount"
    unsigned address;  ///< first address
    unsigned length;   ///< bytes, a multiple of encodingWidth(encoding)
    Encoding encoding;
    bool readBack;        ///< Load Map From Chip restores it
    const char* control;  ///< control holding the value (e.g. "ID_TEXTCTRL61"), or ""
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
