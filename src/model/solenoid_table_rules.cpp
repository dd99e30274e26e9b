// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/solenoid_table_rules.h"

#include <initializer_list>
#include <stdexcept>

namespace {

// Two pictures of the solenoid table are kept in step here: the check boxes with their page
// captions and layouts, and the masks. A click is stored in its cell, then handled by the cell's
// kind. Handlers for CH1 to CH5 write the masks at once, while function cells of CH6 to CH9 change
// only the state, and rebuildSolenoidMasks carries their ticks over. Loading runs the other way,
// from masks to ticks, and derives the captions last because rules may clear ticks on the way.
constexpr int kCellBase[solenoidChannelCount] = {2, 20, 38, 56, 74, 92, 110, 128, 150};

constexpr SolenoidRow kTc = SolenoidRow::TcLockup;
constexpr SolenoidRow kAcc = SolenoidRow::AccPress;
constexpr SolenoidRow kLine = SolenoidRow::LinePress;

int rowIndex(SolenoidRow row) {
    return static_cast<int>(row);
}

SolenoidRow rowAt(int index) {
    return static_cast<SolenoidRow>(index);
}

bool isFunctionRow(SolenoidRow row) {
    return row == kTc || row == kAcc || row == kLine;
}

void checkChannel(int channel) {
    if (channel < 1 || channel > solenoidChannelCount) {
        throw std::out_of_range("solenoid channel must be 1 to 9");
    }
}

void checkPwmChannel(int channel) {
    if (channel < 6 || channel > 9) throw std::out_of_range("PWM channel must be 6 to 9");
}

// A channel's gear cells ("Park" .. "D 8th Gear") and then the given function cells.
template <typename F>
void forTakenCells(int channel, std::initializer_list<SolenoidRow> functions, F f) {
    for (int r = 0; r < solenoidGearRowCount; ++r) f(rowAt(r), channel);
    for (SolenoidRow row : functions) f(row, channel);
}

// The function cell that claims the channel is left out of the list by the caller, so it stays
// ticked and clickable. Masks are not touched here.
void untickAndDisable(SolenoidTableState& state, int channel,
                      std::initializer_list<SolenoidRow> functions) {
    forTakenCells(channel, functions, [&](SolenoidRow row, int ch) {
        state.cell(row, ch) = SolenoidCell{false, false};
    });
}

// Gives back only the ability to click: ticks removed when the channel was taken do not return.
void enable(SolenoidTableState& state, int channel, std::initializer_list<SolenoidRow> functions) {
    forTakenCells(channel, functions,
                  [&](SolenoidRow row, int ch) { state.cell(row, ch).enabled = true; });
}

// Unticks `row` on CH1..CH8 except `keep` (CH9 is never part of these rows' choices).
void untickOthers(SolenoidTableState& state, SolenoidRow row, int keep) {
    for (int ch = 1; ch <= 8; ++ch) {
        if (ch != keep) state.cell(row, ch).ticked = false;
    }
}

// The lowest ticked channel of CH6..CH8 keeps the function of `row`.
void keepLowestPwmChannel(SolenoidTableState& state, SolenoidRow row) {
    // With CH7 and CH8 ticked, CH7 stays and CH8 is cleared. A click on CH8 while CH6 is ticked is
    // thus undone. With no tick nothing changes.
    for (int ch = 6; ch <= 8; ++ch) {
        if (!state.cell(row, ch).ticked) continue;
        for (int other = 6; other <= 8; ++other) {
            if (other != ch) state.cell(row, other).ticked = false;
        }
        return;
    }
}

void singleChoice(SolenoidTableState& state, SolenoidTable& masks, SolenoidRow row, int channel,
                  bool ticked) {
    // The assignment replaces the whole row mask, so the previous choice goes with it: ticking CH2
    // stores 1 << 1 = 2, and clearing the cell stores 0.
    masks.rowMask(row) = ticked ? 1 << (channel - 1) : 0;
    untickOthers(state, row, channel);
}

void singleChoiceWithRefresh(SolenoidTableState& state, SolenoidTable& masks, int channel,
                             bool ticked) {
    if (ticked) {
        masks.rowMask(kTc) = 1 << (channel - 1);
    } else {
        // Clearing CH3 or CH4 drops just its own bit and leaves another channel's choice standing.
        masks.set(kTc, channel, false);
    }
    // CH5 also clears the other channels' cells and refreshes when it is cleared.
    if (ticked || channel == 5) {
        untickOthers(state, kTc, channel);
        // untickOthers may have cleared a lockup tick on CH6 to CH8, whose captions depend on it.
        refreshPwmLabels(state);
    }
}

// A function cell that takes its channel away from the gears and from the other functions while it
// is ticked.
struct Dedication {
    SolenoidRow row;
    int channel;
    int conflicts[3];  // channels whose tick in `row` refuses this one
};

const Dedication kDedications[] = {
    {kAcc, 3, {4, 6, 7}},
    {kAcc, 4, {3, 6, 7}},
    {kLine, 3, {4, 6, 7}},
};

// Must find an entry for each cell that solenoidCellKind calls Dedicating; a new one without a row
// in kDedications ends in the logic_error.
const Dedication& dedicationOf(SolenoidRow row, int channel) {
    for (const Dedication& d : kDedications) {
        if (d.row == row && d.channel == channel) return d;
    }
    throw std::logic_error("not a dedicating cell");
}

void dedicate(SolenoidTableState& state, SolenoidTable& masks, const Dedication& d, bool ticked) {
    const bool linePress = d.row == kLine;
    const SolenoidRow other = linePress ? kAcc : kLine;
    const int channel = d.channel;
    if (ticked) {
        for (int c : d.conflicts) {
            if (!state.cell(d.row, c).ticked) continue;
            // Another channel holds the function: the click is undone and changes nothing.
            state.cell(d.row, channel).ticked = false;
            if (!linePress) refreshPwmLabels(state);
            return;
        }
        masks.rowMask(d.row) = 1 << (channel - 1);
        if (linePress) {
            // Line pressure on CH3 is shown on the page of channel 6, so that page changes
            // although the tick is in another column.
            state.pwmPage(6).caption = pwmCaptionLinePressure;
            applyLinePressureLayout(state, 6);
        }
        // The mask bits go first, while the ticks still tell which ones are set; untickAndDisable
        // then wipes those ticks.
        forTakenCells(channel, {kTc, other}, [&](SolenoidRow row, int ch) {
            if (state.cell(row, ch).ticked) masks.set(row, ch, false);
        });
        untickAndDisable(state, channel, {kTc, other});
    } else {
        // Clearing always frees the channel, even while another channel holds the function.
        masks.set(d.row, channel, false);
        enable(state, channel, {kTc, other});
        if (linePress) applyNormalLayout(state, 6);
    }
    // After a tick on "Line Press" the captions are not refreshed: refreshPwmLabels looks at CH6's
    // own cells and would overwrite the caption just given to page 6.
    if (linePress) {
        untickOthers(state, kLine, channel);
        // Channel 6 no longer carries CH3's line pressure: its caption names its own function.
        if (!ticked) refreshPwmLabels(state);
    } else {
        refreshPwmLabels(state);
    }
}

void pwmFunction(SolenoidTableState& state, SolenoidRow row, int channel) {
    // CH9 is left out because the rule compares CH6 to CH8 only.
    if (row == kTc && channel != 9) applyPwmTcRule(state);
    if (row == kAcc) {
        if (channel == 9) {
            applyCh9AccRule(state);
        } else {
            applyPwmAccRule(state);
        }
    }
    if (row == kLine) applyLineFunction(state, channel);
    // Comes last, since the rules above may have cleared the clicked tick or others that captions
    // are taken from.
    refreshPwmLabels(state);
}

// Ticks CH1..CH8 of every row from its mask; each "Line Press" cell of CH6..CH8 takes effect as
// soon as it is set, so a ticked one clears the gear ticks just loaded for its channel.
void tickRowsFromMasks(SolenoidTableState& state, const SolenoidTable& masks) {
    for (int r = 0; r < solenoidRowCount; ++r) {
        const SolenoidRow row = rowAt(r);
        for (int ch = 1; ch <= 8; ++ch) {
            state.cell(row, ch).ticked = masks.isSet(row, ch);
            // Unticked cells are passed on too: they unlock the channel and restore the normal
            // layout that an earlier map may have changed.
            if (row == kLine && ch >= 6) applyLineFunction(state, ch);
        }
    }
}

// Gives a channel's page its caption while the named cell is ticked.
struct CaptionRule {
    SolenoidRow row;
    int channel;
    const char* text;
};

// Later entries win on the same channel.
const CaptionRule kCaptionRules[] = {
    {kLine, 6, pwmCaptionLinePressure},       {kLine, 8, pwmCaptionLinePressure},
    {kLine, 9, pwmCaptionLinePressure},       {kAcc, 9, pwmCaptionAccumulator},
    {kAcc, 8, pwmCaptionAccumulatorPressure}, {kAcc, 7, pwmCaptionAccumulatorPressure},
    {kAcc, 6, pwmCaptionAccumulator},         {kTc, 9, pwmCaptionTorqueLockup},
    {kTc, 8, pwmCaptionTorqueLockup},         {kTc, 7, pwmCaptionTorqueLockup},
    {kTc, 6, pwmCaptionTorqueLockupCh6},      {kLine, 7, pwmCaptionLinePressure},
};

}  // namespace

SolenoidCell& SolenoidTableState::cell(SolenoidRow row, int channel) {
    // The channel needs its own check because the inner index is unchecked; at() covers the row.
    checkChannel(channel);
    return cells.at(rowIndex(row))[channel - 1];
}

const SolenoidCell& SolenoidTableState::cell(SolenoidRow row, int channel) const {
    checkChannel(channel);
    return cells.at(rowIndex(row))[channel - 1];
}

PwmPageState& SolenoidTableState::pwmPage(int channel) {
    checkPwmChannel(channel);
    return pwmPages[channel - 6];
}

const PwmPageState& SolenoidTableState::pwmPage(int channel) const {
    checkPwmChannel(channel);
    return pwmPages[channel - 6];
}

bool SolenoidTableState::operator==(const SolenoidTableState& o) const {
    return cells == o.cells && pwmPages == o.pwmPages;
}

// The tests run from general to special, and each relies on those before it. "Acc Press" on CH5,
// for example, passes the first four and is a SingleChoice.
SolenoidCellKind solenoidCellKind(SolenoidRow row, int channel) {
    checkChannel(channel);
    if (!isFunctionRow(row)) {
        return channel == 9 ? SolenoidCellKind::NoHandler : SolenoidCellKind::Ordinary;
    }
    if (channel >= 6) return SolenoidCellKind::PwmFunction;
    if (channel <= 2) return SolenoidCellKind::SingleChoice;
    if (row == kTc) return SolenoidCellKind::SingleChoiceWithRefresh;
    if (channel == 5) return SolenoidCellKind::SingleChoice;
    if (row == kLine && channel == 4) return SolenoidCellKind::NoAction;
    // What is left is AccPress on CH3 and CH4 and LinePress on CH3, the same three cells that
    // kDedications lists.
    return SolenoidCellKind::Dedicating;
}

std::string solenoidCellName(SolenoidRow row, int channel) {
    checkChannel(channel);
    // Box numbers run down a column from its base: channel 2 at row index 3 is 20 + 3,
    // ID_CHECKBOX23.
    return "ID_CHECKBOX" + std::to_string(kCellBase[channel - 1] + rowIndex(row));
}

bool clickSolenoidCell(SolenoidTableState& state, SolenoidTable& masks, SolenoidRow row,
                       int channel, bool ticked) {
    SolenoidCell& cell = state.cell(row, channel);
    // A disabled cell refuses the click with nothing changed. True means the click was handled,
    // even if a rule then took the tick back.
    if (!cell.enabled) return false;
    // Stored before the handler runs, because the rules read the clicked cell from the state like
    // any other.
    cell.ticked = ticked;
    switch (solenoidCellKind(row, channel)) {
        case SolenoidCellKind::Ordinary:
            masks.set(row, channel, ticked);
            break;
        case SolenoidCellKind::NoHandler:
        case SolenoidCellKind::NoAction:
            // The tick alone changes; the masks learn of it in rebuildSolenoidMasks.
            break;
        case SolenoidCellKind::SingleChoice:
            singleChoice(state, masks, row, channel, ticked);
            break;
        case SolenoidCellKind::SingleChoiceWithRefresh:
            singleChoiceWithRefresh(state, masks, channel, ticked);
            break;
        case SolenoidCellKind::Dedicating:
            dedicate(state, masks, dedicationOf(row, channel), ticked);
            break;
        case SolenoidCellKind::PwmFunction:
            pwmFunction(state, row, channel);
            break;
    }
    return true;
}

void refreshPwmLabels(SolenoidTableState& state) {
    // Starting from "nothing" drops the caption of a function that is no longer ticked. Layouts
    // are left alone.
    for (int ch : {7, 8, 6, 9}) state.pwmPage(ch).caption = pwmCaptionNothing;
    // Every match overwrites the one before. With lockup and line pressure both ticked, CH6 ends
    // with the lockup caption but CH7 with line pressure, whose rule is last in the table.
    for (const CaptionRule& rule : kCaptionRules) {
        if (state.cell(rule.row, rule.channel).ticked) {
            state.pwmPage(rule.channel).caption = rule.text;
        }
    }
}

void applyPwmTcRule(SolenoidTableState& state) {
    keepLowestPwmChannel(state, kTc);
}

void applyPwmAccRule(SolenoidTableState& state) {
    // Has to run before the loop: with CH6 and CH8 both ticked, CH8 would otherwise be locked and
    // lose its gear ticks for a function it does not keep.
    keepLowestPwmChannel(state, kAcc);
    for (int ch = 8; ch >= 6; --ch) {
        if (state.cell(kAcc, ch).ticked) {
            untickAndDisable(state, ch, {kTc, kLine});
        } else {
            enable(state, ch, {kTc, kLine});
        }
    }
}

void applyCh9AccRule(SolenoidTableState& state) {
    // CH9 takes no part in the lowest-channel choice, so it can hold this function alongside one
    // of CH6 to CH8.
    if (state.cell(kAcc, 9).ticked) {
        untickAndDisable(state, 9, {kTc, kLine});
    } else {
        enable(state, 9, {kTc, kLine});
    }
}

void applyLineFunction(SolenoidTableState& state, int channel) {
    // Checked up front because cell() also accepts CH1 to CH5; the exception from pwmPage would
    // come only after cells had been changed.
    checkPwmChannel(channel);
    if (state.cell(kLine, channel).ticked) {
        untickAndDisable(state, channel, {kTc, kAcc});
        applyLinePressureLayout(state, channel);
    } else {
        enable(state, channel, {kTc, kAcc});
        applyNormalLayout(state, channel);
    }
}

// Records the choice only; the moves themselves come from pwmPageLayout, and the caption is set
// separately.
void applyLinePressureLayout(SolenoidTableState& state, int channel) {
    state.pwmPage(channel).layout = PwmLayout::LinePressure;
}

void applyNormalLayout(SolenoidTableState& state, int channel) {
    state.pwmPage(channel).layout = PwmLayout::Normal;
}

void rebuildSolenoidMasks(const SolenoidTableState& state, SolenoidTable& masks) {
    // Starting from an empty table drops the bits of cells that rules have unticked without
    // touching the masks.
    masks = SolenoidTable{};
    for (int r = 0; r < solenoidRowCount; ++r) {
        for (int ch = 1; ch <= solenoidChannelCount; ++ch) {
            if (state.cell(rowAt(r), ch).ticked) masks.set(rowAt(r), ch, true);
        }
    }
}

void loadSolenoidsFromMapFile(SolenoidTableState& state, SolenoidTable& masks,
                              const SolenoidTable& loaded) {
    // The row masks are taken over one by one, and the ticks of CH9 stay as they are;
    // loadChannel9FromMasks sets those.
    for (int r = 0; r < solenoidRowCount; ++r) masks.rowMask(rowAt(r)) = loaded.rowMask(rowAt(r));
    tickRowsFromMasks(state, masks);
    refreshPwmLabels(state);
}

// Sets ticks and captions but applies no rule, so the enabled flags and the layout of CH9 do not
// change here.
void loadChannel9FromMasks(SolenoidTableState& state, const SolenoidTable& masks) {
    for (int r = 0; r < solenoidRowCount; ++r) {
        state.cell(rowAt(r), 9).ticked = masks.isSet(rowAt(r), 9);
    }
    refreshPwmLabels(state);
}

void loadSolenoidsFromController(SolenoidTableState& state, SolenoidTable& masks,
                                 const SolenoidTable& loaded) {
    for (auto& row : state.cells) {
        for (SolenoidCell& cell : row) cell.ticked = false;
    }
    // Unlike a map file load, this replaces the whole table, and it must come before the two steps
    // below, which read the ticks from it.
    masks = loaded;
    tickRowsFromMasks(state, masks);
    loadChannel9FromMasks(state, masks);
}

// Loading acts on "Line Press" ticks but not on "Acc Press" ones. This step reduces the latter to
// one channel of CH6 to CH8 and locks that channel's other cells, so it belongs after the ticks
// are loaded.
void finishControllerLoad(SolenoidTableState& state) {
    applyPwmAccRule(state);
    refreshPwmLabels(state);
}
