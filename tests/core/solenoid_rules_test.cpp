// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/pwm_channel_layout.h"
#include "model/solenoid_table_rules.h"

namespace {

// Cells are written "Row:channel" with the short row names below; "gear:N" stands for the 11
// gear cells ("Park" .. "D 8th Gear") of channel N. Masks are written "Row=value", with 9A, 9B
// and 9C for the CH9 column masks.
const char* const kRowNames[solenoidRowCount] = {"Park", "Rev",  "Neu", "D1",  "D2",  "D3",
                                                 "D4",   "D5",   "D6",  "D7",  "D8",  "TC",
                                                 "Acc",  "Line", "EB1", "EB2", "EB3", "EB4"};

// Finds the row by its position in kRowNames, so that list must stay in the order of SolenoidRow.
// An unknown name fails the test without stopping it, and Park is returned just so that the caller
// can go on.
SolenoidRow rowNamed(const std::string& name) {
    for (int r = 0; r < solenoidRowCount; ++r) {
        if (name == kRowNames[r]) return static_cast<SolenoidRow>(r);
    }
    ADD_FAILURE() << "unknown row " << name;
    return SolenoidRow::Park;
}

// Splits at any run of white space. An empty text gives an empty list, which is why "" in the case
// table stands for no steps, no cells or no masks.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

using CellSet = std::set<std::pair<int, int>>;  // (row, channel), row-major

// Turns the cell notation into a set, so the order of the words and repeated cells make no
// difference. Each word needs a colon and a number after it, as std::stoi throws on anything else.
CellSet parseCells(const std::string& text) {
    CellSet cells;
    for (const std::string& w : words(text)) {
        const size_t colon = w.find(':');
        const std::string row = w.substr(0, colon);
        const int channel = std::stoi(w.substr(colon + 1));
        if (row == "gear") {
            // The gear rows come first in SolenoidRow, so "gear:6" adds rows 0 to 10 of channel 6,
            // Park to D8.
            for (int r = 0; r < solenoidGearRowCount; ++r) cells.insert({r, channel});
        } else {
            cells.insert({static_cast<int>(rowNamed(row)), channel});
        }
    }
    return cells;
}

// Writes the cells in the set's order, by row and then by channel, with "gear:N" spelled out cell
// by cell. Two equal sets therefore give equal text, and a failed comparison prints names a reader
// can look up.
std::string renderCells(const CellSet& cells) {
    std::string out;
    for (const auto& [r, ch] : cells) {
        out += (out.empty() ? "" : " ") + std::string(kRowNames[r]) + ":" + std::to_string(ch);
    }
    return out;
}

// Collects the cells of the whole table for which pred is true, in the same text form as
// renderCells, so that ticked and disabled cells can be checked by one routine. Rows count from 0
// but channels from 1.
template <typename Pred>
std::string cellsWhere(const SolenoidTableState& state, Pred pred) {
    CellSet cells;
    for (int r = 0; r < solenoidRowCount; ++r) {
        for (int ch = 1; ch <= solenoidChannelCount; ++ch) {
            if (pred(state.cell(static_cast<SolenoidRow>(r), ch))) cells.insert({r, ch});
        }
    }
    return renderCells(cells);
}

// Reads the mask notation. A mask that is not named keeps the default of SolenoidTable, and a mask
// named twice keeps the last value.
SolenoidTable parseMasks(const std::string& text) {
    SolenoidTable masks;
    for (const std::string& w : words(text)) {
        const size_t eq = w.find('=');
        const std::string name = w.substr(0, eq);
        const int value = std::stoi(w.substr(eq + 1));
        if (name == "9A") {
            masks.channel9MaskA = value;
        } else if (name == "9B") {
            masks.channel9MaskB = value;
        } else if (name == "9C") {
            masks.channel9MaskC = value;
        } else {
            // rowMask is assigned through here, so it has to hand back a reference into the table.
            // The three CH9 names are tested first because they are not rows and rowNamed would
            // report them as unknown.
            masks.rowMask(rowNamed(name)) = value;
        }
    }
    return masks;
}

// Writes the masks in a fixed order, rows first and then the CH9 columns. Zero masks are left out,
// so an expected text has to name just the masks that hold a bit.
std::string renderMasks(const SolenoidTable& masks) {
    std::string out;
    auto add = [&](const std::string& name, int value) {
        if (value != 0) out += (out.empty() ? "" : " ") + name + "=" + std::to_string(value);
    };
    for (int r = 0; r < solenoidRowCount; ++r) {
        add(kRowNames[r], masks.rowMask(static_cast<SolenoidRow>(r)));
    }
    add("9A", masks.channel9MaskA);
    add("9B", masks.channel9MaskB);
    add("9C", masks.channel9MaskC);
    return out;
}

// Captions other than "Nothing Selected", as "6=Line Pressure; 9=Accumulator".
std::string renderCaptions(const SolenoidTableState& state) {
    std::string out;
    // Pages exist for channels 6 to 9; pwmPage throws for 5, as a later test checks.
    for (int ch = 6; ch <= 9; ++ch) {
        const std::string& caption = state.pwmPage(ch).caption;
        // Skipping these pages leaves an empty text when no page in the range has a function.
        if (caption == pwmCaptionNothing) continue;
        out += (out.empty() ? "" : "; ") + std::to_string(ch) + "=" + caption;
    }
    return out;
}

// Channels whose page shows the line-pressure layout.
std::string renderLineLayouts(const SolenoidTableState& state) {
    std::string out;
    for (int ch = 6; ch <= 9; ++ch) {
        // The layout is read apart from the caption because the two can differ: after "+Line:9
        // chip" with no masks loaded, the caption of channel 9 is gone but its line-pressure
        // layout remains.
        if (state.pwmPage(ch).layout == PwmLayout::LinePressure) {
            out += (out.empty() ? "" : " ") + std::to_string(ch);
        }
    }
    return out;
}

// One step: "+Cell" / "-Cell" a click that ticks / clears the cell; "file" and "chip" load
// `loaded` from a map file / from the controller; "finish" ends a controller load; "rebuild"
// recomputes the masks from the ticks as a transfer does.
void runStep(const std::string& step, const std::string& loaded, SolenoidTableState& state,
             SolenoidTable& masks) {
    if (step == "file") {
        // A map file leaves CH9 alone: after "+D1:9 rebuild", loading 9A=2 keeps the mask at 8 and
        // the tick on D1.
        loadSolenoidsFromMapFile(state, masks, parseMasks(loaded));
    } else if (step == "chip") {
        // Unlike a map file, this load replaces the CH9 ticks and masks: with 9B=8 loaded, an
        // earlier tick on D1:9 gives way to one on TC:9.
        loadSolenoidsFromController(state, masks, parseMasks(loaded));
    } else if (step == "finish") {
        // Kept as a step of its own so that a case can look at the state before and after the
        // closing rule. It is not given the masks, so they stay as loaded even where it unticks a
        // cell: TC=224 still holds the CH6 bit after TC:6 is cleared.
        finishControllerLoad(state);
    } else if (step == "rebuild") {
        rebuildSolenoidMasks(state, masks);
    } else {
        // The sign is cut off before the cell is parsed. The pair is copied out of the temporary
        // set, which is gone after this statement, so do not bind it by reference. A "gear:N" step
        // would click just the Park cell, the first of the set.
        const auto [r, ch] = *parseCells(step.substr(1)).begin();
        clickSolenoidCell(state, masks, static_cast<SolenoidRow>(r), ch, step[0] == '+');
    }
}

// One row of the click table: the steps to run on a fresh table and everything that must hold
// after the last one. Nothing is checked between steps, so a state on the way needs a case of its
// own.
struct Case {
    const char* name;
    // Separated by spaces and run from left to right. The order matters: "+Acc:3 +Acc:4" ends with
    // CH3 in force, because the second click is refused.
    const char* steps;
    const char* loaded;  // masks that "file" and "chip" load
    // Expected masks after the last step, not those after a rebuild. A tick on CH9 or on a PWM
    // function cell can therefore show under ticked with no bit here.
    const char* masks;
    // Cells may stand in any order and use "gear:N", as they are parsed before the comparison. The
    // same holds for disabled.
    const char* ticked;
    const char* disabled;
    // Compared letter by letter, so the channels must stand in rising order, parted by "; ". The
    // wording differs between channels: "Torque Lock-up" on 6, "Torque Lockup" on 7 to 9.
    const char* captions;
    const char* lineLayouts;
};

// In a row mask channel N has the bit 2^(N-1), so ticks on CH1 and CH3 make 1 + 4 = 5, and 224 =
// 32 + 64 + 128 means CH6 to CH8. CH9 is stored by column instead, eight rows to a mask: 9A starts
// at Park, 9B at D6 and 9C at EB3. D1 is row 3, which gives 9A=8; EB4 is row 17, the second of 9C,
// which gives 9C=2; and 9B=56 = 8 + 16 + 32 ticks TC, Acc and Line.
const Case kCases[] = {
    // Ordinary cells.
    {"ordinary cells set their bit", "+D2:1 +D2:3", "", "D2=5", "D2:1 D2:3", "", "", ""},
    {"ordinary cell cleared", "+D2:1 +D2:3 -D2:1", "", "D2=4", "D2:3", "", "", ""},
    {"CH9 gear tick changes no mask", "+D1:9", "", "", "D1:9", "", "", ""},
    {"CH9 gear tick counts at the rebuild", "+D1:9 rebuild", "", "9A=8", "D1:9", "", "", ""},
    {"rebuild takes every tick, CH9 and the CH4 line cell included",
     "+Park:1 +EB1:8 +Line:4 +D1:9 +TC:9 +EB4:9 rebuild", "",
     "Park=1 Line=8 EB1=128 9A=8 9B=8 9C=2", "Park:1 TC:9 Line:4 EB1:8 D1:9 EB4:9", "",
     "9=Torque Lockup", ""},

    // Single choice.
    {"single choice keeps the last channel", "+TC:1 +TC:2", "", "TC=2", "TC:2", "", "", ""},
    {"single choice cleared", "+Acc:5 -Acc:5", "", "", "", "", "", ""},
    {"single choice unticks a PWM function cell without its rule", "+Acc:6 +Acc:1", "", "Acc=1",
     "Acc:1", "gear:6 TC:6 Line:6", "6=Accumulator", ""},

    // Single choice with label refresh.
    {"TC CH3 takes the row from CH6 and refreshes", "+TC:6 +TC:3", "", "TC=4", "TC:3", "", "", ""},
    {"TC CH4 cleared does not refresh", "+TC:4 +Acc:8 +Acc:1 -TC:4", "", "Acc=1", "Acc:1",
     "gear:8 TC:8 Line:8", "8=Accumulator Pressure", ""},
    {"TC CH5 cleared clears its bit, the row and refreshes", "+TC:5 +TC:6 -TC:5", "", "", "", "",
     "", ""},

    // Dedicating cells.
    {"Acc CH3 takes CH3 out of the gear rows", "+Park:3 +D1:3 +Acc:3", "", "Acc=4", "Acc:3",
     "gear:3 TC:3 Line:3", "", ""},
    {"Acc CH3 cleared gives the cells back, still clear", "+Park:3 +D1:3 +Acc:3 -Acc:3", "", "", "",
     "", "", ""},
    {"Acc CH3 clears the TC bit of CH3", "+TC:3 +Acc:3", "", "Acc=4", "Acc:3", "gear:3 TC:3 Line:3",
     "", ""},
    {"a disabled cell cannot be clicked", "+Acc:3 +Park:3", "", "Acc=4", "Acc:3",
     "gear:3 TC:3 Line:3", "", ""},
    {"Acc CH4 refused while CH3 has it", "+Acc:3 +Acc:4", "", "Acc=4", "Acc:3",
     "gear:3 TC:3 Line:3", "", ""},
    {"Acc CH4 takes the CH4 line cell", "+Line:4 +Acc:4", "", "Acc=8", "Acc:4",
     "gear:4 TC:4 Line:4", "", ""},
    {"Acc CH3 refused while CH6 has it", "+Acc:6 +Acc:3", "", "", "Acc:6", "gear:6 TC:6 Line:6",
     "6=Accumulator", ""},
    {"Acc CH3 can always be cleared", "+Acc:3 +Acc:6 -Acc:3", "", "", "Acc:6", "gear:6 TC:6 Line:6",
     "6=Accumulator", ""},
    // Only a load can tick "Acc Press"/CH3 without taking "Line Press"/CH3 from the user.
    {"Line CH3 takes over from Acc CH3", "file +Line:3", "Acc=4", "Line=4", "Line:3",
     "gear:3 TC:3 Acc:3", "6=Line Pressure", "6"},
    {"Line CH3 cleared", "file +Line:3 -Line:3", "Acc=4", "", "", "", "", ""},
    {"Line CH3 refused while CH6 has line pressure", "+Line:1 +Line:6 +Line:3", "", "Line=1",
     "Line:1 Line:6", "gear:6 TC:6 Acc:6", "6=Line Pressure", "6"},
    {"Line CH3 unticks the other line cells without their rules", "+Line:8 +Line:3", "", "Line=4",
     "Line:3", "gear:3 TC:3 Acc:3 gear:8 TC:8 Acc:8", "6=Line Pressure; 8=Line Pressure", "6 8"},
    {"Line CH4 does nothing", "+Line:4", "", "", "Line:4", "", "", ""},
    {"Line CH3 refused while CH4 has it", "+Line:4 +Line:3", "", "", "Line:4", "", "", ""},
    {"Line CH3 cleared unticks Line CH4", "+Line:3 +Line:4 -Line:3", "", "", "", "", "", ""},

    // PWM channel functions.
    {"TC CH8 undone while CH6 has it", "+TC:6 +TC:8", "", "", "TC:6", "", "6=Torque Lock-up", ""},
    {"TC CH6 takes it from CH7", "+TC:7 +TC:6", "", "", "TC:6", "", "6=Torque Lock-up", ""},
    {"TC CH9 beside CH6", "+TC:6 +TC:9", "", "", "TC:6 TC:9", "",
     "6=Torque Lock-up; 9=Torque Lockup", ""},
    {"Acc CH7", "+Acc:7", "", "", "Acc:7", "gear:7 TC:7 Line:7", "7=Accumulator Pressure", ""},
    {"Acc CH7 cleared", "+Acc:7 -Acc:7", "", "", "", "", "", ""},
    {"Acc CH6 leaves CH8's gear ticks", "+Park:8 +D3:8 +Acc:6", "", "Park=128 D3=128",
     "Park:8 D3:8 Acc:6", "gear:6 TC:6 Line:6", "6=Accumulator", ""},
    {"Acc CH7 undone while CH6 has it", "+Acc:6 +Acc:7", "", "", "Acc:6", "gear:6 TC:6 Line:6",
     "6=Accumulator", ""},
    {"Acc CH9 beside CH6", "+Acc:6 +Acc:9", "", "", "Acc:6 Acc:9",
     "gear:6 TC:6 Line:6 gear:9 TC:9 Line:9", "6=Accumulator; 9=Accumulator", ""},
    {"Line CH9", "+D2:9 +Line:9", "", "", "Line:9", "gear:9 TC:9 Acc:9", "9=Line Pressure", "9"},
    {"Line CH9 cleared", "+Line:9 -Line:9", "", "", "", "", "", ""},
    {"Line CH6 leaves only line pressure on CH6", "+TC:6 +Line:6", "", "", "Line:6",
     "gear:6 TC:6 Acc:6", "6=Line Pressure", "6"},
    {"Line CH6 cleared", "+Line:6 -Line:6", "", "", "", "", "", ""},
    {"the accumulator rule enables a line channel's cells", "+Line:6 +Acc:7", "", "",
     "Line:6 Acc:7", "Acc:6 gear:7 TC:7 Line:7", "6=Line Pressure; 7=Accumulator Pressure", "6"},
    {"CH7 line pressure wins over its TC caption", "+Line:7 +Acc:6 +TC:7", "", "",
     "TC:7 Acc:6 Line:7", "gear:6 TC:6 Line:6 Acc:7", "6=Accumulator; 7=Line Pressure", "7"},

    // Opening a map file.
    {"file: gear ticks of a channel without line pressure stay", "file", "Park=128 D2=128",
     "Park=128 D2=128", "Park:8 D2:8", "", "", ""},
    {"file: line pressure takes the channel's loaded ticks", "file", "Park=32 TC=32 Line=32 EB1=32",
     "Park=32 TC=32 Line=32 EB1=32", "Line:6 EB1:6", "gear:6 TC:6 Acc:6", "6=Line Pressure", "6"},
    {"file: captions put TC over Acc on CH6", "file", "TC=32 Acc=32", "TC=32 Acc=32", "TC:6 Acc:6",
     "", "6=Torque Lock-up", ""},
    {"file: line pressure cleared by a load", "+Line:7 file", "Park=64", "Park=64", "Park:7", "",
     "", ""},
    {"file: CH9 ticks and masks stay", "+D1:9 rebuild file", "Park=1 9A=2", "Park=1 9A=8",
     "Park:1 D1:9", "", "", ""},
    {"file: a dedication stays in force", "+Acc:3 file", "Park=4", "Park=4", "Park:3",
     "gear:3 TC:3 Line:3", "", ""},

    // Loading from the controller.
    {"chip: CH9 from its column masks", "+D1:9 chip", "9B=8", "9B=8", "TC:9", "", "9=Torque Lockup",
     ""},
    {"chip: captions before the closing rule", "chip", "TC=224 Acc=224 9B=56",
     "TC=224 Acc=224 9B=56", "TC:6 TC:7 TC:8 TC:9 Acc:6 Acc:7 Acc:8 Acc:9 Line:9", "",
     "6=Torque Lock-up; 7=Torque Lockup; 8=Torque Lockup; 9=Torque Lockup", ""},
    {"chip: the closing accumulator rule", "chip finish", "TC=224 Acc=224 9B=56",
     "TC=224 Acc=224 9B=56", "TC:7 TC:8 TC:9 Acc:6 Acc:9 Line:9", "gear:6 TC:6 Line:6",
     "6=Accumulator; 7=Torque Lockup; 8=Torque Lockup; 9=Torque Lockup", ""},
    {"chip: CH9 layout stays as it was", "+Line:9 chip", "", "", "", "gear:9 TC:9 Acc:9", "", "9"},
    {"closing rule after a load that ticked two accumulators", "file finish", "Acc=192", "Acc=192",
     "Acc:7", "gear:7 TC:7 Line:7", "7=Accumulator Pressure", ""},
};

// Plays each case on a new state and new masks, so cases cannot affect one another and may be
// moved or added freely. Ticks, enabled cells, masks, captions and layouts are all compared each
// time, which also catches a click that changes something it should leave alone.
TEST(SolenoidRules, ClickSequences) {
    for (const Case& c : kCases) {
        // Adds the case name and its steps to each failure below, as the comparisons themselves
        // show only the rendered texts.
        SCOPED_TRACE(std::string(c.name) + " [" + c.steps + "]");
        SolenoidTableState state;
        SolenoidTable masks;
        for (const std::string& step : words(c.steps)) runStep(step, c.loaded, state, masks);
        // The expected text is parsed and rendered again, which puts both sides in the same order
        // and drops zero masks.
        EXPECT_EQ(renderMasks(masks), renderMasks(parseMasks(c.masks)));
        EXPECT_EQ(cellsWhere(state, [](const SolenoidCell& x) { return x.ticked; }),
                  renderCells(parseCells(c.ticked)));
        // A new table has every cell enabled, so each cell listed here was disabled by one of the
        // steps.
        EXPECT_EQ(cellsWhere(state, [](const SolenoidCell& x) { return !x.enabled; }),
                  renderCells(parseCells(c.disabled)));
        EXPECT_EQ(renderCaptions(state), c.captions);
        EXPECT_EQ(renderLineLayouts(state), c.lineLayouts);
    }
}

// Pins down which rule a click on each cell follows, and the control name each cell maps to. The
// click cases above rest on these kinds: "Line Press"/CH4, for one, is the x cell whose tick
// changes no mask.
TEST(SolenoidRules, CellKindsAndNames) {
    // o ordinary, n no handler, s single choice, r single choice with refresh, d dedicating,
    // x no action, p PWM function; columns CH1 .. CH9.
    const std::string gear = "oooooooon";
    // One text per row in SolenoidRow order, one letter per channel. The three that differ from
    // the gear pattern are TC, Acc and Line, at rows 11 to 13; the EB rows after them follow the
    // gear pattern again.
    const std::string kinds[solenoidRowCount] = {
        gear, gear, gear,        gear,        gear,        gear, gear, gear, gear,
        gear, gear, "ssrrrpppp", "ssddspppp", "ssdxspppp", gear, gear, gear, gear,
    };
    // The value of the kind is used as an index here, so the letters must stand in the order of
    // the enum: 0 is o, 1 is n, up to 6 for p. A new kind needs its letter at the matching place.
    const std::string letters = "onsrdxp";
    for (int r = 0; r < solenoidRowCount; ++r) {
        std::string actual;
        for (int ch = 1; ch <= solenoidChannelCount; ++ch) {
            actual += letters[static_cast<int>(solenoidCellKind(static_cast<SolenoidRow>(r), ch))];
        }
        EXPECT_EQ(actual, kinds[r]) << kRowNames[r];
    }

    // The samples for CH1 to CH8 follow 2 + 18 * (channel - 1) + row: TC:6 is 2 + 90 + 11 = 103.
    // CH9 does not carry on from 145 but starts at 150, so D8:9 is 150 + 10 = 160.
    const std::pair<const char*, const char*> names[] = {
        {"Park:1", "ID_CHECKBOX2"},   {"EB4:8", "ID_CHECKBOX145"},  {"Park:9", "ID_CHECKBOX150"},
        {"TC:6", "ID_CHECKBOX103"},   {"Line:6", "ID_CHECKBOX105"}, {"Acc:7", "ID_CHECKBOX122"},
        {"Line:8", "ID_CHECKBOX141"}, {"D8:9", "ID_CHECKBOX160"},   {"Line:9", "ID_CHECKBOX163"},
    };
    for (const auto& [cell, name] : names) {
        const auto [r, ch] = *parseCells(cell).begin();
        EXPECT_EQ(solenoidCellName(static_cast<SolenoidRow>(r), ch), name) << cell;
    }
    // Channels end at 9 and PWM pages begin at 6, so both calls are one step outside the range and
    // must throw instead of returning a neighbour.
    EXPECT_THROW(solenoidCellName(SolenoidRow::Park, 10), std::out_of_range);
    EXPECT_THROW(SolenoidTableState().pwmPage(5), std::out_of_range);
}

// Checks samples of the placements for each page first, then compares the two layouts of a page as
// whole lists.
TEST(SolenoidRules, PwmPageLayouts) {
    const bool shown = true, hidden = false;
    struct Row {
        int channel;
        PwmLayout layout;
        const char* name;
        bool shown;
        // Independent of shown: a control can be hidden and still be moved, as ID_STATICTEXT387 is
        // in the normal layout. When it is false, x and y must be 0, because the whole placement
        // is compared.
        bool moves;
        int x, y;
    } rows[] = {
        {6, PwmLayout::LinePressure, "ID_PANEL29", hidden, false, 0, 0},
        {6, PwmLayout::LinePressure, "ID_PANEL30", shown, true, 250, 80},
        {6, PwmLayout::LinePressure, "ID_STATICTEXT261", shown, true, 230, 350},  // "10"
        {6, PwmLayout::LinePressure, "ID_STATICTEXT269", shown, true, 230, 110},  // "90"
        {6, PwmLayout::LinePressure, "ID_STATICTEXT270", shown, true, 225, 80},   // "100"
        {6, PwmLayout::LinePressure, "ID_PANEL60", shown, true, 230, 384},
        {6, PwmLayout::LinePressure, "ID_STATICTEXT386", shown, false, 0, 0},
        {6, PwmLayout::LinePressure, "ID_STATICTEXT387", shown, true, 195, 176},
        {6, PwmLayout::LinePressure, "ID_STATICTEXT251", hidden, false, 0, 0},
        {6, PwmLayout::LinePressure, "ID_STATICTEXT138", hidden, false, 0, 0},  // "Max"
        {6, PwmLayout::Normal, "ID_PANEL29", shown, false, 0, 0},
        {6, PwmLayout::Normal, "ID_PANEL30", shown, true, 380, 80},
        {6, PwmLayout::Normal, "ID_STATICTEXT270", shown, true, 355, 80},
        {6, PwmLayout::Normal, "ID_PANEL60", shown, true, 45, 384},
        {6, PwmLayout::Normal, "ID_STATICTEXT387", hidden, true, 288, 424},
        {6, PwmLayout::Normal, "ID_STATICTEXT138", shown, false, 0, 0},
        {7, PwmLayout::LinePressure, "ID_STATICTEXT300", shown, true, 225, 80},
        {7, PwmLayout::Normal, "ID_STATICTEXT385", hidden, true, 296, 432},
        {8, PwmLayout::LinePressure, "ID_STATICTEXT389", shown, true, 195, 176},
        {8, PwmLayout::LinePressure, "ID_STATICTEXT129", hidden, false, 0, 0},  // "mS"
        {9, PwmLayout::LinePressure, "ID_PANEL27", hidden, false, 0, 0},
        {9, PwmLayout::LinePressure, "ID_STATICTEXT230", shown, true, 230, 350},  // "10"
        {9, PwmLayout::LinePressure, "ID_STATICTEXT221", shown, true, 225, 80},   // "100"
        {9, PwmLayout::LinePressure, "ID_STATICTEXT205", hidden, false, 0, 0},    // "200"
        {9, PwmLayout::LinePressure, "ID_STATICTEXT220", hidden, false, 0, 0},
        {9, PwmLayout::Normal, "ID_PANEL57", shown, true, 45, 384},
    };
    for (const Row& r : rows) {
        const auto layout = pwmPageLayout(r.channel, r.layout);
        // Looked up by name, so the samples do not depend on where a control stands in the list.
        const auto found = std::find_if(layout.begin(), layout.end(),
                                        [&](const auto& p) { return p.name == r.name; });
        // Stops the test here if the control is missing, since found is dereferenced next.
        ASSERT_NE(found, layout.end()) << r.name;
        // The fields are written out by hand so that a failure shows the actual placement in
        // readable form.
        EXPECT_EQ(*found, (PwmControlPlacement{r.name, r.shown, r.moves, r.x, r.y}))
            << "channel " << r.channel << " " << r.name << ": shown " << found->shown << " moves "
            << found->moves << " at " << found->x << "," << found->y;
    }

    // Both layouts touch the same controls, so either one undoes the other; channel 9 has no
    // line-pressure captions.
    for (int ch = 6; ch <= 9; ++ch) {
        const auto normal = pwmPageLayout(ch, PwmLayout::Normal);
        const auto line = pwmPageLayout(ch, PwmLayout::LinePressure);
        // Has to stop the test on a difference, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(normal.size(), line.size()) << ch;
        EXPECT_EQ(normal.size(), ch == 9 ? 29u : 31u) << ch;
        for (size_t i = 0; i < normal.size(); ++i) {
            // Compared place by place, so the two lists must agree in order as well as in content.
            EXPECT_EQ(normal[i].name, line[i].name) << ch;
            // A control moved by one layout but not by the other would stay at the wrong place
            // after switching back.
            EXPECT_EQ(normal[i].moves, line[i].moves) << normal[i].name;
        }
    }
    EXPECT_EQ(pwmChannelControls(8).caption, "ID_STATICTEXT7");
    EXPECT_THROW(pwmPageLayout(5, PwmLayout::Normal), std::out_of_range);
}

}  // namespace
