// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calibration of the throttle pedal and of the four selector inputs. The throttle commands
// are link operations of their own. A selector wizard is a small state machine on the page: each
// press of "Start"/"SKIP" or "Set" gives, from the step and the reading, the texts to show and
// the bytes to write; the page applies the texts and submits the writes as one operation, so
// every press stands alone on the link and nothing waits for the user inside an operation.
// SKIP writes its 0 inside programming mode, as Set does: outside it the controller ignores the
// write and the position would keep its old reading.

#include <optional>
#include <string>
#include <vector>

#include "link/link_worker.h"
#include "link/memory_items.h"

/** "0% TPS" (C 0) or "100% TPS" (C 1). */
enum class ThrottlePoint { Zero, Full };
/** The command ten times, then X X ten times (40 bytes), on an open port whether or not the
 *  link counts as connected; no programming mode. */
bool sendThrottleCalibration(LinkContext& context, ThrottlePoint point);

/** The controls of one selector's wizard on the Input Setup page. */
struct SelectorControls {
    const char* startButton;  ///< "Start" / "SKIP"
    const char* setButton;    ///< "Set"
    const char* gauge;        ///< the raw reading, range 255
    const char* prompt;       ///< names the position the next press records
};
/** Selector 1 (gear lever), 2 (driving mode), 3 (disable overdrive), 4 (low range / lock gear). */
const SelectorControls& selectorControls(int selector);

enum class WizardButton { StartSkip, Set };

/** What a press reads besides the step. */
struct SelectorInputs {
    /** The selector's reading (0 to 255) from live data that arrived since its wizard's Start
     *  and since live data last started; none when no such reading came. Set writes only this. */
    std::optional<int> reading;
    int overdriveGearIndex = 2;    ///< ID_CHOICE7 selection (selector 3's Set)
    bool momentarySignal = false;  ///< ID_CHECKBOX173 (selector 3's Set)
};

/** What one press does. When `refusal` is set the press did nothing: the page shows it (caption
 *  "Message") and changes nothing else. Otherwise the page sets the texts, stores `step` (and
 *  `reading`), shows `message` (caption "Message") and then, when sends() holds, submits
 *  runWizardPress. */
struct WizardPress {
    std::optional<std::string> refusal;     ///< why nothing was recorded or written
    int step = -1;                          ///< the wizard's step afterwards (-1: not running)
    std::optional<std::string> prompt;      ///< new text of the prompt
    std::optional<std::string> startLabel;  ///< new label of the Start/SKIP button
    std::optional<std::string> message;     ///< a box to show before the writes
    std::optional<int> reading;             ///< the selector reading after Set (0 becomes 2)
    bool programMode = false;               ///< enter programming mode before, leave after
    std::vector<MemoryWrite> writes;        ///< in order

    bool sends() const { return programMode || !writes.empty(); }
};

/** The press of a button of selector 1..4 at `step`. Set records nothing before Start
 *  (selector 3's Set needs no Start) and nothing without a reading in `inputs`: it is refused,
 *  saying what to do. */
WizardPress pressSelectorButton(int selector, int step, WizardButton button,
                                const SelectorInputs& inputs);
/** Sends a press's bytes: enter, writes, leave. */
bool runWizardPress(LinkContext& context, int selector, const WizardPress& press);
