// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Solenoids page and the function side of the four PWM channel pages as data, and the rules
// that run when a cell is clicked. A click, opening a map file and loading from the controller
// all go through these functions, so the three always agree. Unticking or disabling a cell from
// a rule is not a click: it runs no other rule. The row masks are those of the TuningModel.

#include <array>
#include <string>

#include "model/pwm_channel_layout.h"
#include "model/tuning_model.h"

constexpr int solenoidChannelCount = 9;
/** Rows "Park" .. "D 8th Gear": the gear cells a function takes a channel out of. */
constexpr int solenoidGearRowCount = 11;

/** Function captions of the PWM channel pages; channels 6 and 9 name the accumulator, and
 *  channel 6 spells the lock-up, their own way. */
inline const char* const pwmCaptionNothing = "Nothing Selected";
inline const char* const pwmCaptionLinePressure = "Line Pressure";
inline const char* const pwmCaptionAccumulator = "Accumulator";
inline const char* const pwmCaptionAccumulatorPressure = "Accumulator Pressure";
inline const char* const pwmCaptionTorqueLockup = "Torque Lockup";
inline const char* const pwmCaptionTorqueLockupCh6 = "Torque Lock-up";

/** One check box of the table. */
struct SolenoidCell {
    bool ticked = false;
    bool enabled = true;
    bool operator==(const SolenoidCell& o) const {
        return ticked == o.ticked && enabled == o.enabled;
    }
};

/** What a PWM channel page shows of its function. */
struct PwmPageState {
    std::string caption = pwmCaptionNothing;
    PwmLayout layout = PwmLayout::Normal;
    bool operator==(const PwmPageState& o) const {
        return caption == o.caption && layout == o.layout;
    }
};

/** The 18 x 9 cells of the Solenoids page and the PWM pages of channels 6..9. Starts with every
 *  cell clear and enabled, every caption "Nothing Selected" and every page in the normal layout. */
struct SolenoidTableState {
    std::array<std::array<SolenoidCell, solenoidChannelCount>, solenoidRowCount> cells{};
    std::array<PwmPageState, 4> pwmPages{};

    /** Cell of `row` and channel CH1..CH9; throws std::out_of_range for another channel. */
    SolenoidCell& cell(SolenoidRow row, int channel);
    const SolenoidCell& cell(SolenoidRow row, int channel) const;
    /** Page of PWM channel 6..9; throws std::out_of_range for another channel. */
    PwmPageState& pwmPage(int channel);
    const PwmPageState& pwmPage(int channel) const;
    bool operator==(const SolenoidTableState& o) const;
    bool operator!=(const SolenoidTableState& o) const { return !(*this == o); }
};

/** What a click on a cell does. */
enum class SolenoidCellKind {
    Ordinary,                 ///< gear and EB rows of CH1..CH8: the cell's bit follows the tick
    NoHandler,                ///< gear and EB rows of CH9: only the tick changes
    SingleChoice,             ///< the function row's mask names this channel alone
    SingleChoiceWithRefresh,  ///< "TC Lockup" CH3..CH5: single choice, then the PWM captions
    Dedicating,               ///< "Acc Press" CH3, CH4, "Line Press" CH3: takes the channel
    NoAction,                 ///< "Line Press" CH4
    PwmFunction,              ///< function rows of CH6..CH9
};

/** Kind of the cell of `row` and channel 1..9. */
SolenoidCellKind solenoidCellKind(SolenoidRow row, int channel);

/** Window name of a cell's check box: "ID_CHECKBOX" + base(channel) + row. */
std::string solenoidCellName(SolenoidRow row, int channel);

/** The user clicked the cell, which now shows `ticked`: sets the tick and runs the cell's rule.
 *  A disabled cell cannot be clicked: returns false and changes nothing. */
bool clickSolenoidCell(SolenoidTableState& state, SolenoidTable& masks, SolenoidRow row,
                       int channel, bool ticked);

/** Sets each PWM page's caption from the function cells of CH6..CH9. */
void refreshPwmLabels(SolenoidTableState& state);
/** "TC Lockup" stays on the lowest ticked channel of CH6..CH8. */
void applyPwmTcRule(SolenoidTableState& state);
/** "Acc Press" stays on the lowest ticked channel of CH6..CH8, which gives up its gear,
 *  "TC Lockup" and "Line Press" cells; the other two get theirs back. */
void applyPwmAccRule(SolenoidTableState& state);
/** CH9 gives up its gear, "TC Lockup" and "Line Press" cells while its "Acc Press" is ticked. */
void applyCh9AccRule(SolenoidTableState& state);
/** Follows the "Line Press" cell of channel 6..9: ticked, the channel gives up its gear,
 *  "TC Lockup" and "Acc Press" cells and its page takes the line-pressure layout; clear, it
 *  gets them back and the normal layout. */
void applyLineFunction(SolenoidTableState& state, int channel);
void applyLinePressureLayout(SolenoidTableState& state, int channel);
void applyNormalLayout(SolenoidTableState& state, int channel);

/** Recomputes every row mask and the three CH9 column masks from the ticks. */
void rebuildSolenoidMasks(const SolenoidTableState& state, SolenoidTable& masks);

/** Opening a map file: takes the 18 row masks of `loaded` (a map file has no CH9 column), ticks
 *  CH1..CH8 from them, follows each "Line Press" cell of CH6..CH8, refreshes the captions.
 *  Enable states other than those the line functions set stay as they were. */
void loadSolenoidsFromMapFile(SolenoidTableState& state, SolenoidTable& masks,
                              const SolenoidTable& loaded);
/** Ticks the CH9 column from the three CH9 masks of `masks` (a map file's extension block holds
 *  them) and refreshes the captions. */
void loadChannel9FromMasks(SolenoidTableState& state, const SolenoidTable& masks);
/** Decoding a controller dump: clears every tick, takes all masks of `loaded` (CH9 included),
 *  ticks CH1..CH9 from them, follows each "Line Press" cell of CH6..CH8, refreshes the captions. */
void loadSolenoidsFromController(SolenoidTableState& state, SolenoidTable& masks,
                                 const SolenoidTable& loaded);
/** End of every load from the controller, also one that got no data: the accumulator rule,
 *  then the captions again so they name what the rule left ticked. */
void finishControllerLoad(SolenoidTableState& state);
