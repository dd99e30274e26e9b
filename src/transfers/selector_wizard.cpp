// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfers/selector_wizard.h"

#include <array>
#include <stdexcept>

#include "link/memory_layout.h"
#include "transfers/transfer_run.h"

namespace {

using Id = MemoryItemId;

constexpr int kCommandRepeats = 10;

// clang-format off
constexpr std::array<SelectorControls, 4> kControls{{
    {"ID_BUTTON21", "ID_BUTTON22", "ID_GAUGE9",  "ID_STATICTEXT164"},
    {"ID_BUTTON23", "ID_BUTTON24", "ID_GAUGE10", "ID_STATICTEXT165"},
    {"ID_BUTTON25", "ID_BUTTON26", "ID_GAUGE11", "ID_STATICTEXT167"},
    {"ID_BUTTON28", "ID_BUTTON27", "ID_GAUGE12", "ID_STATICTEXT190"},
}};
// clang-format on

// A wizard that records one position per press (selectors 1, 2 and 4). The prompt of step k
// names the position that press k records; Set shows selector 4's second prompt its own way.
struct SequenceWizard {
    // The step is the index here and also goes to selectorCalibrationAddress, so reordering the
    // prompts changes which position each address receives.
    std::vector<std::string> prompts;
    // Left empty when Set shows the same texts as SKIP. Otherwise it needs as many entries as
    // prompts, because both are indexed with step + 1.
    std::vector<std::string> setPrompts;
    std::string complete;
    std::string endLabel;
};

// The wizards are function statics, so the returned reference stays valid between presses.
// Selector 3 must not get here, since the default branch would treat it as selector 4;
// pressSelectorButton sends it to pressOverdrive first.
const SequenceWizard& sequenceWizard(int selector) {
    static const SequenceWizard gearLever{
        {"Park", "Reverse", "Neutral", "Drive", "D4", "D3", "D2", "D1"}, {}, "Complete", "START"};
    static const SequenceWizard drivingMode{
        {"Economy", "Sport", "Manual"}, {}, "Complete", "START"};
    // The two lists differ only in the second prompt, where Set's text indents "Lock Gear" by five
    // spaces instead of six.
    static const SequenceWizard lowRange{
        {"\n\n1 : Low Range", "\n\n2 : Low Range \n      AND\n      Lock Gear", "\n\n3 : Lock Gear",
         "\n\n4 : Low Range OFF \n      AND\n      Lock Gear OFF"},
        {"\n\n1 : Low Range", "\n\n2 : Low Range \n      AND\n     Lock Gear", "\n\n3 : Lock Gear",
         "\n\n4 : Low Range OFF \n      AND\n      Lock Gear OFF"},
        "\n\nComplete",
        "Start"};
    switch (selector) {
        case 1:
            return gearLever;
        case 2:
            return drivingMode;
        default:
            return lowRange;
    }
}

constexpr const char* kSkipLabel = "SKIP";

// The selector as its heading on the page names it.
std::string selectorName(int selector) {
    // Indexed by selector - 1 without a check here, so the selector must already have passed
    // requireSelector.
    static const char* const names[] = {"Gear Lever", "Driving Mode", "Disable Overdrive",
                                        "Low Range / Lock up Gear"};
    return "Selector " + std::to_string(selector) + " (" + names[selector - 1] + ")";
}

// A prompt on one line: "2 : Low Range AND Lock Gear".
std::string oneLine(const std::string& prompt) {
    // Line breaks count as spaces, a run of them becomes one space, and leading ones are dropped
    // because text is still empty. "\n\n3 : Lock Gear" becomes "3 : Lock Gear".
    std::string text;
    for (char c : prompt) {
        const bool space = c == ' ' || c == '\n';
        if (space && (text.empty() || text.back() == ' ')) continue;
        text += space ? ' ' : c;
    }
    // The loop never stores two spaces in a row, so removing one character is enough to trim the
    // end.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Set without a reading since Start: a reading from before (or none at all) would go into the
// controller as the position's calibration.
WizardPress noReading(int selector, const std::string& position) {
    // Only the refusal is filled in. With no writes and programMode false, sends() is false, and
    // the default step of -1 is not to be stored because a refused press changes nothing on the
    // page.
    WizardPress press;
    press.refusal = selectorName(selector) +
                    " on Input Setup: no reading of the selector arrived since \"Start\", so "
                    "\"Set\" wrote nothing. Start live data (\"Start Reading\" on Main Setup), "
                    "put the selector in " +
                    position + " and press \"Set\" again.";
    return press;
}

// Works out one press of selectors 1, 2 and 4 without touching the link. A press is either a
// start, a refusal, or one byte for the current step followed by the move to the next prompt.
WizardPress pressSequence(int selector, int step, WizardButton button,
                          const std::optional<int>& reading) {
    const SequenceWizard& w = sequenceWizard(selector);
    const int last = static_cast<int>(w.prompts.size()) - 1;
    // A step outside 0..last counts as not running. Both branches for that case return early, so
    // the code below them can index prompts[step] without a further check.
    const bool running = step >= 0 && step <= last;
    WizardPress press;
    // Start only shows the first prompt and turns the button into SKIP. It writes nothing, so
    // calibration values already in the controller stay until a later press replaces them.
    if (button == WizardButton::StartSkip && !running) {
        press.step = 0;
        press.startLabel = kSkipLabel;
        press.prompt = w.prompts[0];
        return press;
    }
    const bool set = button == WizardButton::Set;
    if (set && !running) {
        press.refusal = selectorName(selector) +
                        " on Input Setup: the calibration has not started, so \"Set\" wrote "
                        "nothing. Press \"Start\", put the selector in the position shown and "
                        "press \"Set\".";
        return press;
    }
    // Only Set depends on a reading; SKIP goes on without one because it writes a fixed 0.
    if (set && !reading) return noReading(selector, "position " + oneLine(w.prompts[step]));
    press.programMode = true;
    // A skipped position is written as 0, so a real reading of 0 is recorded as 2 to stay distinct
    // from it. Other readings pass unchanged.
    if (set) press.reading = *reading == 0 ? 2 : *reading;

    // Picks the list for the next prompt only; the address and the step do not depend on it.
    const std::vector<std::string>& prompts =
        set && !w.setPrompts.empty() ? w.setPrompts : w.prompts;
    const int value = set ? *press.reading : 0;
    // The byte belongs to the position shown before this press, so it uses the old step. For
    // selector 1 at step 2, Set records Neutral and the prompt then moves on to Drive.
    press.writes.push_back({selectorCalibrationAddress(selector, step), value});
    // The gear lever has eight prompts, so last is 7: a press at step 6 shows "D1", and one at
    // step 7 shows "Complete", restores the START label and returns to step -1.
    if (step < last) {
        press.prompt = prompts[step + 1];
        press.step = step + 1;
    } else {
        press.prompt = w.complete;
        press.startLabel = w.endLabel;
        press.step = -1;
    }
    return press;
}

// Selector 3 records a single position, so its step is only tested for being negative (not
// started) or not (the button now means SKIP).
WizardPress pressOverdrive(int step, WizardButton button, const SelectorInputs& in) {
    WizardPress press;
    const unsigned address = selectorCalibrationAddress(3, 0);
    if (button == WizardButton::StartSkip) {
        // The first press only shows the prompt and arms SKIP. The second one, at step 0, goes
        // past this block and writes 0 to disable the feature.
        if (step < 0) {
            press.step = 0;
            press.startLabel = kSkipLabel;
            press.prompt = "Overdrive";
            return press;
        }
        press.programMode = true;
        press.step = -1;
        press.startLabel = "Start";
        press.prompt = "Complete";
        press.message = "Overdrive feature will be disabled.";
        press.writes.push_back({address, 0});
        return press;
    }
    // The step is not examined for Set, so a reading is the only condition and Set works at step
    // -1 as well as at step 0.
    if (!in.reading) return noReading(3, "the position to record");
    const MemoryItem& maxGear = memoryItem(Id::OverdriveMaxGear);
    press.programMode = true;
    press.startLabel = "Start";
    press.reading = *in.reading == 0 ? 2 : *in.reading;
    press.prompt = "Complete";
    // All three bytes go in one press, in this order. The gear byte is the zero-based choice plus
    // the item's bias, so index 2 is sent as 2 + bias.
    press.writes = {{address, *press.reading},
                    {maxGear.address, in.overdriveGearIndex + maxGear.bias},
                    {memoryItem(Id::MomentarySignal).address, in.momentarySignal ? 1 : 0}};
    press.step = -1;
    return press;
}

// Guards the tables indexed by selector - 1, which would otherwise be read out of bounds for 0 or
// 5.
void requireSelector(int selector) {
    if (selector < 1 || selector > 4) throw std::out_of_range("selector must be 1 to 4");
}

}  // namespace

// The reference points into a constant table that lives as long as the program, so callers may
// keep it.
const SelectorControls& selectorControls(int selector) {
    requireSelector(selector);
    return kControls[static_cast<std::size_t>(selector - 1)];
}

// The range check comes before the dispatch because both wizards rely on a valid selector for
// names and addresses. Nothing is sent here; the result goes to runWizardPress.
WizardPress pressSelectorButton(int selector, int step, WizardButton button,
                                const SelectorInputs& inputs) {
    requireSelector(selector);
    if (selector == 3) return pressOverdrive(step, button, inputs);
    return pressSequence(selector, step, button, inputs.reading);
}

// Sends exactly what the press holds, in vector order. A press that only starts a wizard, or is
// refused, has neither programMode nor writes, so no mode change or write is requested for it.
bool runWizardPress(LinkContext& context, int selector, const WizardPress& press) {
    TransferRun run(context, "the selector " + std::to_string(selector) + " calibration");
    if (press.programMode) run.enter();
    for (const MemoryWrite& w : press.writes) run.write(w);
    if (press.programMode) run.leave();
    return run.ok();
}

bool sendThrottleCalibration(LinkContext& context, ThrottlePoint point) {
    const bool zero = point == ThrottlePoint::Zero;
    TransferRun run(context, zero ? "the 0% TPS calibration" : "the 100% TPS calibration");
    // The second byte is the ASCII digit, not the number: 'C' '0' for the 0% point and 'C' '1' for
    // the 100% point.
    const uint8_t command[2] = {'C', static_cast<uint8_t>(zero ? '0' : '1')};
    const uint8_t end[2] = {'X', 'X'};
    // All the command pairs go out before the first end pair; the two loops are not interleaved.
    for (int i = 0; i < kCommandRepeats; ++i) run.send(command, 2);
    for (int i = 0; i < kCommandRepeats; ++i) run.send(end, 2);
    return run.ok();
}
