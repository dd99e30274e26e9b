// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the regions of controller memory. Their addresses and encodings are in
// link/memory_layout.h; the field table (model/field_table.h) names the items that hold each
// setting by these ids.

/** Every region of controller memory the tool writes or reads, in address order. */
enum class MemoryItemId : unsigned {
    EconomyMap,           ///< 0-183, 92 shift points
    SportMap,             ///< 184-367
    GearCount,            ///< 368
    MaxRpmAfterGearDown,  ///< 369-370
    MinRpmAfterGearUp,    ///< 371-372
    GearDownRpm,          ///< 373-374
    GearUpRpm,            ///< 375-376
    EnginePulsesChoice,   ///< 377
    TorqueLockup,         ///< 378
    TyreWidthChoice,      ///< 379
    RimSizeChoice,        ///< 380
    AspectRatioChoice,    ///< 381
    FinalDriveRatio,      ///< 382-383
    RoadPulsesChoice,     ///< 384
    GearRatio1,           ///< 385-386; gears 2..8 follow two bytes apart
    GearRatio2,
    GearRatio3,
    GearRatio4,
    GearRatio5,
    GearRatio6,
    GearRatio7,
    GearRatio8,                  ///< 399-400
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
    TransferCaseRatio,           ///< 618-619
    Channel9Masks,               ///< 626-628, channel9MaskA .. C
    A650eEnabled,                ///< 629
    Ch6TpsHigh,                  ///< 630-633, TPS points 2-3
    Ch7TpsHigh,                  ///< 634-637
    Ch8TpsHigh,                  ///< 638-641
    Ch9TpsHigh,                  ///< 642-645
    ConverterTeethChoice,        ///< 646, selection + 10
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
    EnginePulsesPerRev,          ///< 856, selection + 1
    ConverterFit,                ///< 857-867
    A650eLowTps21Pwm0,           ///< 880
    A650eLowTps21Accumulator,    ///< 881
    A650eLowTps32Pwm0,           ///< 882
    A650eLowTps32Accumulator,    ///< 883
    A650eSlope21,                ///< 884-885
    PwmLineBValues,              ///< 920-939
    A650e12Pwm0,                 ///< 951
    A650e12Pwm100,               ///< 954
    OilCalibration,              ///< 958-967, calibration points 0-4
    OilCompensationConverter,    ///< 968-977, compensation points 0-4
    OilCalibrationFit,           ///< 978-988
    A650eSlope12,                ///< 992
    A650eSlope32,                ///< 993
    ErrorFlags,                  ///< 994-998, codes #01 to #05
    A650e12Accumulator,          ///< 1000
    A650e23Pwm0,                 ///< 1001
    A650e23Pwm100,               ///< 1002
    A650e23Accumulator,          ///< 1003
    A650e21Pwm0,                 ///< 1004
    A650e21Pwm100,               ///< 1005
    A650e21Accumulator,          ///< 1006
    A650e32Pwm0,                 ///< 1007
    A650e32Pwm100,               ///< 1008
    A650e32Accumulator,          ///< 1009
    Selector3Calibration,        ///< 1011
    OverdriveMaxGear,            ///< 1012, selection + 2
    MomentarySignal,             ///< 1013
    A650eRatio12,                ///< 1018
    MainSetupMarker,             ///< 1019, always 200
    A650eRatio21,                ///< 1020
    A650eRatio32,                ///< 1021
    A650eRatio32Again,           ///< 1022, the 3->2 ratio once more
    A650eRatio23,                ///< 1023
    FirmwareVersion,             ///< 1024-1025, major then minor
    Count
};
