// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Settings that live only in page controls (Main Setup, A650E, Input Setup). At the moment of
// use the page reads its controls into this struct; after a load the page writes it back. The
// control, label and page of each member are in the field table (model/field_table.h).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

/** Items of the choices, in order; a control's selection is an index into its list. */
const std::vector<std::string>& tyreWidthItems();       // "135" .. "325"
const std::vector<std::string>& rimSizeItems();         // "10" .. "23"
const std::vector<std::string>& aspectRatioItems();     // "30" .. "95" step 5
const std::vector<std::string>& speedPulsesItems();     // "1" .. "20"
const std::vector<std::string>& enginePulsesItems();    // "1" .. "13"
const std::vector<std::string>& converterTeethItems();  // "10" .. "20"
const std::vector<std::string>& overdriveGearItems();   // "2" .. "7"

/** The text fields of the A650E table in page order: the four shift rows (columns "PWM@ 0% TPS",
 *  "PWM@ 100% TPS", "Accumulator", "Ratio"), the two "TPS < 10 %" rows (columns 1 and 3), then
 *  the three slopes. The value is the field's index in ControlSettings::a650e. */
enum class A650eField {
    Shift12Pwm0,
    Shift12Pwm100,
    Shift12Accumulator,
    Shift12Ratio,
    Shift23Pwm0,
    Shift23Pwm100,
    Shift23Accumulator,
    Shift23Ratio,
    Shift21Pwm0,
    Shift21Pwm100,
    Shift21Accumulator,
    Shift21Ratio,
    Shift32Pwm0,
    Shift32Pwm100,
    Shift32Accumulator,
    Shift32Ratio,
    LowTps21Pwm0,
    LowTps21Accumulator,
    LowTps32Pwm0,
    LowTps32Accumulator,
    Slope21,
    Slope12,
    Slope32,
};
constexpr int a650eFieldCount = 23;

/** One text field of the A650E table: its control name and default text. */
struct A650eFieldInfo {
    const char* control;
    const char* defaultText;
};

/** The one list of the A650E fields, indexed by A650eField. The memory layout names each
 *  field's control through it. */
inline constexpr std::array<A650eFieldInfo, a650eFieldCount> kA650eFieldTable = {{
    {"ID_TEXTCTRL61", "38"},   {"ID_TEXTCTRL69", "50"},  {"ID_TEXTCTRL39", "50"},
    {"ID_TEXTCTRL40", "2.19"},  // 1->2
    {"ID_TEXTCTRL71", "38"},   {"ID_TEXTCTRL55", "50"},  {"ID_TEXTCTRL68", "50"},
    {"ID_TEXTCTRL34", "2.17"},  // 2->3
    {"ID_TEXTCTRL70", "38"},   {"ID_TEXTCTRL64", "50"},  {"ID_TEXTCTRL73", "50"},
    {"ID_TEXTCTRL66", "3.35"},  // 2->1
    {"ID_TEXTCTRL74", "38"},   {"ID_TEXTCTRL75", "50"},  {"ID_TEXTCTRL76", "50"},
    {"ID_TEXTCTRL63", "2.17"},                           // 3->2
    {"ID_TEXTCTRL77", "38"},   {"ID_TEXTCTRL78", "50"},  // TPS < 10 %, 2->1
    {"ID_TEXTCTRL79", "38"},   {"ID_TEXTCTRL80", "50"},  // TPS < 10 %, 3->2
    {"ID_TEXTCTRL67", "1500"}, {"ID_TEXTCTRL82", "250"}, {"ID_TEXTCTRL83", "250"},  // slopes
}};

/** The control name of an A650E field. */
constexpr const char* a650eControl(A650eField field) {
    return kA650eFieldTable[static_cast<std::size_t>(field)].control;
}
/** The A650E fields in page order (the table above). */
const std::array<A650eFieldInfo, a650eFieldCount>& a650eFields();
/** Index of an A650E field by control name, or -1. */
int a650eFieldIndex(const std::string& control);

struct ControlSettings {
    std::string maxRpmAfterGearDown = "4000";
    std::string minRpmAfterGearUp = "1200";
    std::string gearDownRpm = "0";
    std::string gearUpRpm = "6500";
    int tyreWidthIndex = 1;    // "140"
    int rimSizeIndex = 0;      // "10"
    int aspectRatioIndex = 0;  // "30"
    int speedPulsesIndex = 0;  // "1"
    std::string finalDriveRatio = "3.26";
    std::string transferCaseRatio = "1.0";
    std::array<std::string, 8> gearRatios = {"3.35", "2.18", "1.42", "1.00",
                                             "0.75", "1.00", "1.00", "1.00"};  // 1st .. 8th
    int enginePulsesIndex = 0;                                                 // "1"
    int converterTeethIndex = 6;                                               // "16"
    bool lockupTicked = false;
    bool a650eTicked = false;
    std::array<std::string, a650eFieldCount> a650e;  // by A650eField, defaults from the table
    int overdriveGearIndex = 2;                      // "4"
    bool momentarySignal = false;

    ControlSettings();
    bool operator==(const ControlSettings& o) const;

    /** The text of one A650E field. */
    std::string& a650eText(A650eField f) { return a650e[static_cast<std::size_t>(f)]; }
    const std::string& a650eText(A650eField f) const { return a650e[static_cast<std::size_t>(f)]; }
};

/** The control of the ratio of gear 1..8 (from the field table). */
std::string gearRatioControl(int gear);
