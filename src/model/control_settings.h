#pragma once
// Settings that live only in page controls (Main Setup, A650E, Input Setup). At the moment of
// use the page reads its controls into this struct; after a load the page writes it back.

#include <array>
#include <string>
#include <vector>

/** Items of the choices, in order; a control's selection is an index into its list. */
const std::vector<std::string>& tyreWidthItems();       // ID_CHOICE1, "135" .. "325"
const std::vector<std::string>& rimSizeItems();         // ID_CHOICE2, "10" .. "23"
const std::vector<std::string>& aspectRatioItems();     // ID_CHOICE3, "30" .. "95" step 5
const std::vector<std::string>& speedPulsesItems();     // ID_CHOICE4, "1" .. "20"
const std::vector<std::string>& enginePulsesItems();    // ID_CHOICE5, "1" .. "13"
const std::vector<std::string>& converterTeethItems();  // ID_CHOICE6, "10" .. "20"
const std::vector<std::string>& overdriveGearItems();   // ID_CHOICE7, "2" .. "7"

/** One text field of the A650E table: its control name and default text. */
struct A650eFieldInfo {
    const char* control;
    const char* defaultText;
};
constexpr int a650eFieldCount = 23;
/** The A650E table's fields in page order: the four shift rows (columns 1-4), the two
 *  "TPS < 10 %" rows (columns 1 and 3), then the three slopes. */
const std::array<A650eFieldInfo, a650eFieldCount>& a650eFields();
/** Index of an A650E field by control name, or -1. */
int a650eFieldIndex(const std::string& control);

struct ControlSettings {
    std::string maxRpmAfterGearDown = "4000";  // ID_TEXTCTRL6
    std::string minRpmAfterGearUp = "1200";    // ID_TEXTCTRL7
    std::string gearDownRpm = "0";             // ID_TEXTCTRL8
    std::string gearUpRpm = "6500";            // ID_TEXTCTRL9
    int tyreWidthIndex = 1;                    // ID_CHOICE1 "140"
    int rimSizeIndex = 0;                      // ID_CHOICE2 "10"
    int aspectRatioIndex = 0;                  // ID_CHOICE3 "30"
    int speedPulsesIndex = 0;                  // ID_CHOICE4 "1"
    std::string finalDriveRatio = "3.26";      // ID_TEXTCTRL10
    std::string transferCaseRatio = "1.0";     // ID_TEXTCTRL31
    std::array<std::string, 8> gearRatios = {"3.35", "2.18", "1.42", "1.00",
                                             "0.75", "1.00", "1.00", "1.00"};  // ID_TEXTCTRL11..18
    int enginePulsesIndex = 0;                                                 // ID_CHOICE5 "1"
    int converterTeethIndex = 6;                                               // ID_CHOICE6 "16"
    bool lockupTicked = false;                                                 // ID_CHECKBOX1
    bool a650eTicked = false;                                                  // ID_CHECKBOX168
    std::array<std::string, a650eFieldCount> a650e;  // defaults from a650eFields()
    int overdriveGearIndex = 2;                      // ID_CHOICE7 "4"
    bool momentarySignal = false;                    // ID_CHECKBOX173

    ControlSettings();
    bool operator==(const ControlSettings& o) const;
};

/** The gear-ratio field names ID_TEXTCTRL11 .. ID_TEXTCTRL18 for gears 1..8. */
std::string gearRatioControl(int gear);
