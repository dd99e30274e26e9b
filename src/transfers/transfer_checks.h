// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks of the typed fields a transfer sends, run before anything goes out. A field that is not
// a number, or whose value its encoding cannot hold, would otherwise reach the controller as 0
// or as its low 8 bits: a 0 RPM limit or ratio in a running gearbox. Pure functions: the window
// runs them before submitting a transfer, and the transfers run them again themselves.

#include <string>
#include <vector>

#include "model/control_settings.h"
#include "model/field_table.h"

class Notifier;

/** One field that cannot be sent. */
struct FieldProblem {
    std::string control;  ///< e.g. "ID_TEXTCTRL6"; empty for the computed road-speed constant
    std::string text;     ///< the message: what is wrong, then the field by label and page
    std::string caption;  ///< "ERROR" or "Message", as the numeric readers use them
    const FieldRow* field = nullptr;  ///< the setting; nullptr for the road-speed constant
};
using FieldProblems = std::vector<FieldProblem>;

/** The label of the setting a control holds ("Max RPM after gear down", "Gear ratio 1st",
 *  "2->1 Ratio"); the control name for a control that holds none. */
std::string fieldLabel(const std::string& control);

/** The road-speed constant the Main Setup transfer sends, from the tyre choices, the final drive
 *  ratio and the road-speed pulses per revolution. */
struct RoadSpeedConstant {
    float value = 0;      ///< c rounded to two decimals (roadSpeedConstant)
    long hundredths = 0;  ///< round(c x 100): the three digits sent are its hundreds, tens, ones
    int pulsesPerRevolution = 0;  ///< the ID_CHOICE4 entry as a number
    bool sendable = false;        ///< finite and below 10 (one units digit)

    int digit(int index) const;  ///< 0 units, 1 tenths, 2 hundredths
};
/** Computes the constant; the choice indexes must name entries of their choices. */
RoadSpeedConstant computeRoadSpeedConstant(const ControlSettings& settings);

/** Every field of the Main Setup transfer: RPM fields (0 to 65279), final drive, gear and
 *  transfer-case ratios (below 652.80), choice selections, and the road-speed constant (below
 *  10). */
FieldProblems validateMainSetup(const ControlSettings& settings);
/** Every field of the A650E transfer: whole numbers 0 to 255, slope 2-1 0 to 65279, slopes 1-2
 *  and 3-2 0 to 2559 (sent divided by 10), ratio 2->1 2.55 to 5.10, the other ratios 0 to 2.55. */
FieldProblems validateA650e(const ControlSettings& settings);
/** Send Map To Chip: the A650E fields, then the Main Setup fields. */
FieldProblems validateSendAll(const ControlSettings& settings);

/** Shows each problem as its own message box. */
void showProblems(Notifier& notifier, const FieldProblems& problems);
