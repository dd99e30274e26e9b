// SPDX-License-Identifier: GPL-3.0-or-later
// Input Setup's "Set" against a simulated controller, pressed with the mouse: it writes only a
// reading of the selector that arrived since the wizard's Start, and says why it wrote nothing
// otherwise.

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "gui_test_support.h"
#include "link/connection.h"
#include "model/notifier.h"
#include "pages/input_setup_page.h"
#include "sim/pty_simulator.h"

namespace {

class SelectorSet : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(comPortFileName);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        frame = restartFrame();
        frame->setNotifier(&messages);
        setText("ID_TEXTCTRL4", sim.devicePath());
        clickButton("ID_BUTTON3");
        ASSERT_TRUE(frame->runner().link().connected);
        frame->notebook()->SetSelection(kPageInputSetup);
        frame->Raise();
        settle();
        received = sim.receivedCount();
    }
    void TearDown() override {
        if (frame) frame->setNotifier(nullptr);
        restartFrame();  // ends the streams before the line goes
        sim.stop();
        std::remove(comPortFileName);
    }

    // A user's click on the named button.
    void click(const char* name) {
        const wxRect at = named<wxWindow>(name)->GetScreenRect();
        wxUIActionSimulator mouse;
        mouse.MouseMove(at.GetPosition() + wxPoint(at.width / 2, at.height / 2));
        settle();
        mouse.MouseClick();
        settle();
    }
    InputSetupPage& page() { return frame->page<InputSetupPage>(kPageInputSetup); }
    // Waits for `count` more live frames on the fields.
    void waitForFrames(unsigned long long count) {
        const auto shown = frame->live().liveDisplayStats().frames;
        ASSERT_TRUE(
            pumpUntil([&] { return frame->live().liveDisplayStats().frames >= shown + count; }));
    }
    std::string messageTexts() const {
        std::string out;
        for (const auto& m : messages.messages) out += "[" + m.caption + "] " + m.text + "\n";
        return out;
    }
    // "Set" wrote nothing: one message saying why, nothing on the line, the step where it was.
    void expectNothingWritten(const char* what, int selector, int step) {
        SCOPED_TRACE(what);
        ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
        EXPECT_NE(messages.messages[0].text.find(what), std::string::npos) << messageTexts();
        EXPECT_EQ(messages.messages[0].caption, "Message");
        EXPECT_EQ(sim.receivedCount(), received);
        EXPECT_EQ(page().selectorStep(selector), step);
        EXPECT_EQ(statusText(1), "Selector " + std::to_string(selector) + " Set: nothing written");
        messages.messages.clear();
    }

    tcusim::PtySimulator sim{tcusim::SimOptions{}};
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
    size_t received = 0;
};

// No live data ever came: Set on Selector 2 once wrote 2 and said "done".
TEST_F(SelectorSet, WithoutLiveDataNothingIsWritten) {
    click("ID_BUTTON23");  // Start
    ASSERT_EQ(page().selectorStep(2), 0);
    click("ID_BUTTON24");  // Set
    expectNothingWritten("no reading of the selector arrived since \"Start\"", 2, 0);
    EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT165")->GetLabel(), "Economy")
        << "the prompt still names the position to record";

    // Set before Start records nothing either (it once said "done").
    click("ID_BUTTON22");
    expectNothingWritten("the calibration has not started", 1, -1);
}

// Live data on, Start, a reading: Set writes it. Live data stopped: the last old reading is no
// measurement, and a reading from before Start is none either.
TEST_F(SelectorSet, OnlyAReadingSinceStartAndWhileLiveDataRunsIsWritten) {
    clickButton("ID_BUTTON1");  // Start Reading
    waitForFrames(1);
    click("ID_BUTTON21");  // Start
    waitForFrames(1);
    sim.setMemoryByte(600, 0);
    click("ID_BUTTON22");  // Set: Park
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
    EXPECT_EQ(statusText(1), "Selector 1 Set: done");
    ASSERT_TRUE(pumpUntil([&] { return sim.memory()[600] != 0; }));
    EXPECT_NEAR(sim.memory()[600], 150, 2) << "the simulated gear lever's reading";
    EXPECT_EQ(page().selectorStep(1), 1);

    ASSERT_TRUE(pumpUntil([&] { return sim.liveStreaming(); })) << "resumed after the Set";
    const size_t stopSequence = 38;  // c Y, Q T six times, fourteen 1s, Q T Q T, six 1s
    const size_t stopped = sim.receivedCount() + stopSequence;
    clickButton("ID_BUTTON1");  // Stop Reading
    ASSERT_TRUE(pumpUntil([&] { return sim.receivedCount() >= stopped; }));
    received = sim.receivedCount();
    click("ID_BUTTON22");  // Set: Reverse
    expectNothingWritten("no reading of the selector arrived since \"Start\"", 1, 1);
    EXPECT_EQ(sim.memory()[601], 0);

    // A live frame before Start does not count for the wizard started after it.
    frame->live().showLiveValues(LiveValues{});
    click("ID_BUTTON28");  // Start of selector 4
    click("ID_BUTTON27");  // Set
    expectNothingWritten("no reading of the selector arrived since \"Start\"", 4, 0);
}

}  // namespace
