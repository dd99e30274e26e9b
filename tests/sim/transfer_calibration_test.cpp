// SPDX-License-Identifier: GPL-3.0-or-later
// Throttle commands, the selector wizards and Clear Codes, as the simulated controller receives
// them.

#include "transfer_test_support.h"
#include "transfers/selector_wizard.h"
#include "transfers/transfers.h"

using namespace transfertest;

namespace {

using B = WizardButton;

TEST_F(TransferSim, ThrottleCommandsSendFortyBytes) {
    struct Case {
        ThrottlePoint point;
        bool connected;
        const char* command;
    };
    const Case cases[] = {{ThrottlePoint::Zero, true, "C0"},
                          {ThrottlePoint::Full, true, "C1"},
                          {ThrottlePoint::Zero, false, "C0"}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::string(tc.command) + (tc.connected ? "" : ", not connected"));
        // A fresh simulator per case; with a shared one the calibration count checked below would
        // grow to 2 and 3.
        start(tcusim::SimOptions{});
        link.connected = tc.connected;
        LinkContext c = context();
        EXPECT_TRUE(sendThrottleCalibration(c, tc.point));
        Wire expected;
        expected.add(simtest::repeat(simtest::text(tc.command), 10))
            .add(simtest::repeat(simtest::text("XX"), 10));
        expectWire(expected);
        const auto calibration = sim().throttleCalibration();
        EXPECT_EQ(calibration.zeroCalibrations + calibration.fullCalibrations, 1);
    }
    EXPECT_TRUE(gauges.empty());
}

// What the Input Setup page shows of one wizard.
struct Page {
    // -1 means that the wizard is not running; a finished wizard returns to it.
    int step = -1;
    std::string prompt;
    std::string label = "Start";
    std::optional<int> reading;
    std::vector<std::string> messages;
};

struct Scenario {
    const char* name;
    int selector;
    SelectorInputs inputs;
    std::vector<B> presses;
    std::vector<std::string> prompts;  // after each press
    Wire wire;
    std::string label;           // at the end
    std::optional<int> reading;  // at the end
    std::vector<std::string> messages;
};

// One press is one programming session: enter, the writes, leave. Several writes can share a
// session, as Set does for selector 3 with addresses 1011, 1012 and 1013.
Wire pressBytes(std::vector<std::pair<unsigned, int>> writes) {
    Wire w;
    w.enter().writes(writes).leave();
    return w;
}

Wire concat(std::initializer_list<Wire> parts) {
    Wire w;
    for (const Wire& p : parts) w.add(p);
    return w;
}

// Set stores the reading at the step's address and SKIP stores 0: selector 1 uses 600 to 607,
// selector 2 uses 608 to 610, selector 4 uses 614 to 617. Selector 3 is different: Set works
// without Start, and with inputs {77, 3, true} it writes 77, 5 and 1 to 1011, 1012 and 1013. A
// reading of 0 is replaced by 2 for selector 2, which keeps it apart from the 0 of SKIP.
std::vector<Scenario> scenarios() {
    // Start and SKIP are the same button; the current step decides which one a press means. The
    // two names only make the press lists readable.
    const B kStart = B::StartSkip, kSkip = B::StartSkip, kSet = B::Set;
    const SelectorInputs r77{77, 2, false};
    const SelectorInputs noReading{std::nullopt, 2, false};
    // Start sends nothing. The first Set writes 77 to 600, SKIP writes 0 to 601, and the loop adds
    // the six Sets for 602 to 607, each in a session of its own.
    Wire selector1 = concat({pressBytes({{600, 77}}), pressBytes({{601, 0}})});
    for (unsigned a = 602; a <= 607; ++a) selector1.add(pressBytes({{a, 77}}));
    return {
        {"selector 1: Start, Set, SKIP, six times Set",
         1,
         r77,
         {kStart, kSet, kSkip, kSet, kSet, kSet, kSet, kSet, kSet},
         {"Park", "Reverse", "Neutral", "Drive", "D4", "D3", "D2", "D1", "Complete"},
         selector1,
         "START",
         77,
         {}},
        {"selector 1: Set before Start writes nothing, not even programming mode",
         1,
         r77,
         {kSet},
         {""},
         Wire{},
         "Start",
         77,
         {"Selector 1 (Gear Lever) on Input Setup: the calibration has not started, so \"Set\" "
          "wrote nothing. Press \"Start\", put the selector in the position shown and press "
          "\"Set\"."}},
        {"selector 4: Set without a reading since Start writes nothing; SKIP still works",
         4,
         noReading,
         {kStart, kSet, kSkip, kSkip, kSkip, kSkip},
         {"\n\n1 : Low Range", "\n\n1 : Low Range",
          "\n\n2 : Low Range \n      AND\n      Lock Gear", "\n\n3 : Lock Gear",
          "\n\n4 : Low Range OFF \n      AND\n      Lock Gear OFF", "\n\nComplete"},
         concat({pressBytes({{614, 0}}), pressBytes({{615, 0}}), pressBytes({{616, 0}}),
                 pressBytes({{617, 0}})}),
         "Start",
         std::nullopt,
         {"Selector 4 (Low Range / Lock up Gear) on Input Setup: no reading of the selector "
          "arrived since \"Start\", so \"Set\" wrote nothing. Start live data (\"Start "
          "Reading\" on Main Setup), put the selector in position 1 : Low Range and press "
          "\"Set\" again."}},
        {"selector 3: Set without a reading writes nothing",
         3,
         noReading,
         {kSet},
         {""},
         Wire{},
         "Start",
         std::nullopt,
         {"Selector 3 (Disable Overdrive) on Input Setup: no reading of the selector arrived "
          "since \"Start\", so \"Set\" wrote nothing. Start live data (\"Start Reading\" on "
          "Main Setup), put the selector in the position to record and press \"Set\" again."}},
        {"selector 2: a reading of 0 is written as 2",
         2,
         SelectorInputs{0, 2, false},
         {kStart, kSkip, kSet, kSet},
         {"Economy", "Sport", "Manual", "Complete"},
         concat({pressBytes({{608, 0}}), pressBytes({{609, 2}}), pressBytes({{610, 2}})}),
         "START",
         2,
         {}},
        {"selector 3: Start, then SKIP",
         3,
         r77,
         {kStart, kSkip},
         {"Overdrive", "Complete"},
         pressBytes({{1011, 0}}),
         "Start",
         77,
         {"Overdrive feature will be disabled."}},
        {"selector 3: Set with \"5\" and Momentary Signal",
         3,
         SelectorInputs{77, 3, true},
         {kSet},
         {"Complete"},
         pressBytes({{1011, 77}, {1012, 5}, {1013, 1}}),
         "Start",
         77,
         {}},
        {"selector 4: Start, Set, Set, SKIP, Set",
         4,
         r77,
         {kStart, kSet, kSet, kSkip, kSet},
         {"\n\n1 : Low Range", "\n\n2 : Low Range \n      AND\n     Lock Gear", "\n\n3 : Lock Gear",
          "\n\n4 : Low Range OFF \n      AND\n      Lock Gear OFF", "\n\nComplete"},
         concat({pressBytes({{614, 77}}), pressBytes({{615, 77}}), pressBytes({{616, 0}}),
                 pressBytes({{617, 77}})}),
         "Start",
         77,
         {}},
    };
}

TEST_F(TransferSim, SelectorWizards) {
    for (const Scenario& sc : scenarios()) {
        SCOPED_TRACE(sc.name);
        start(tcusim::SimOptions{});
        Page page;
        page.reading = sc.inputs.reading;
        std::vector<std::string> prompts;
        for (B button : sc.presses) {
            SelectorInputs inputs = sc.inputs;
            // The reading on the page replaces the scenario's, because a press can change it:
            // selector 2 turns a reading of 0 into 2, and the page shows 2 from then on.
            inputs.reading = page.reading;
            const WizardPress press = pressSelectorButton(sc.selector, page.step, button, inputs);
            // A refused press leaves step, prompt and label as they were. The old prompt is still
            // recorded, so that `prompts` keeps one entry per press.
            if (press.refusal) {
                page.messages.push_back(*press.refusal);
                prompts.push_back(page.prompt);
                EXPECT_FALSE(press.sends());
                continue;
            }
            page.step = press.step;
            // An empty optional means that the press leaves this part of the page alone, so only
            // the fields that are set are copied.
            if (press.prompt) page.prompt = *press.prompt;
            if (press.startLabel) page.label = *press.startLabel;
            if (press.reading) page.reading = *press.reading;
            if (press.message) page.messages.push_back(*press.message);
            prompts.push_back(page.prompt);
            if (press.sends()) {
                LinkContext c = context();
                EXPECT_TRUE(runWizardPress(c, sc.selector, press));
            }
        }
        expectWire(sc.wire);
        EXPECT_EQ(prompts, sc.prompts);
        EXPECT_EQ(page.step, -1);
        EXPECT_EQ(page.label, sc.label);
        EXPECT_EQ(page.reading, sc.reading);
        EXPECT_EQ(page.messages, sc.messages);
        EXPECT_FALSE(sim().inProgramMode());
    }
}

TEST_F(TransferSim, ClearCodesZeroesTheFiveFlags) {
    // The flags are raised first, so that zeros found afterwards come from the command and not
    // from an empty memory.
    for (int code = 1; code <= 5; ++code) sim().setErrorFlag(code, true);
    LinkContext c = context();
    EXPECT_TRUE(clearErrorCodes(c));
    Wire expected;
    // The five codes occupy 994 to 998, and all are cleared within one programming session.
    expected.enter().block(994, {0, 0, 0, 0, 0}).leave();
    expectWire(expected);
    const Bytes m = sim().memory();
    EXPECT_EQ((std::vector<int>(m.begin() + 994, m.begin() + 999)), std::vector<int>(5, 0));

    start(tcusim::SimOptions{});
    link.connected = false;
    LinkContext offline = context();
    // Unlike the throttle command, this one sends nothing without a connection, yet still returns
    // true.
    EXPECT_TRUE(clearErrorCodes(offline));
    // The wait is expected to run out, so this check takes the full 300 ms when it passes.
    EXPECT_FALSE(sim().waitForReceived(1, 300)) << "nothing is sent while not connected";
}

}  // namespace
