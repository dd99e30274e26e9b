// SPDX-License-Identifier: GPL-3.0-or-later
// The window while a controller operation runs: edits from keys and menus wait, a close waits
// for the end, and the status bar names the operation while it runs and follows the line.

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "link/connection.h"
#include "model/notifier.h"
#include "sim/pty_simulator.h"

namespace {

using namespace std::chrono_literals;

// One edit in the history: the first point of the economy map moved.
void makeEditStep(gearBoxControllerFrame* frame) {
    const CalibrationState before = frame->session().currentCalibration();
    frame->session().model().economyMap.at(0).at(0).y += 5;
    frame->history().recordStep("Test edit", before);
}

TEST(OperationWindow, UndoAndRedoWaitForTheOperation) {
    struct Command {
        const char* what;
        std::function<void()> act;
    };
    const Command commands[] = {
        {"menu Undo", [] { chooseMenu(wxID_UNDO); }},
        {"Ctrl+Z",
         [] {
             wxUIActionSimulator keys;
             keys.Char('z', wxMOD_CONTROL);
         }},
        {"Ctrl+Shift+Z after an undo",
         [] {
             wxUIActionSimulator keys;
             keys.Char('z', wxMOD_CONTROL | wxMOD_SHIFT);
         }},
    };
    for (const Command& command : commands) {
        gearBoxControllerFrame* frame = restartFrame();
        frame->Raise();
        frame->SetFocus();
        settle();
        makeEditStep(frame);
        const bool redo = std::string(command.what).find("Shift") != std::string::npos;
        if (redo) chooseMenu(wxID_UNDO, Then::Settle);
        const CalibrationState held = frame->session().currentCalibration();
        runWhile(frame, command.act);
        EXPECT_TRUE(frame->session().currentCalibration().model.economyMap == held.model.economyMap)
            << command.what << " changed the map while the operation ran";
    }
}

TEST(OperationWindow, ACloseWaitsForTheOperationThenCloses) {
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    bool runningAtClose = false;
    bool stillThereAfterClose = false;
    const LinkStatus status = runWhile(frame, [&] {
        runningAtClose = frame->runner().inputBlocked();
        frame->Close();
        stillThereAfterClose = !wxPendingDelete.Member(frame) && !frame->IsBeingDeleted();
    });
    EXPECT_TRUE(runningAtClose);
    EXPECT_TRUE(stillThereAfterClose) << "the window stays while the operation runs";
    EXPECT_EQ(status, LinkStatus::Done) << "the operation was left to finish";
    // The pump may delete the frame: it is watched through a weak reference from here on.
    wxWeakRef<wxFrame> window(frame);
    EXPECT_TRUE(pumpUntil([&] {
        return !window || wxPendingDelete.Member(window.get()) || window->IsBeingDeleted();
    })) << "the close goes ahead after the operation";
    EXPECT_TRUE(messages.messages.empty());
    settle();
}

TEST(OperationWindow, TheStatusBarNamesTheRunningOperationThenItsOutcome) {
    gearBoxControllerFrame* frame = restartFrame();
    frame->runner().showOutcome("Earlier: done");
    std::string during;
    runWhile(
        frame, [&] { during = statusText(1); }, 50, "Send Map To Chip");
    EXPECT_EQ(during.rfind("Send Map To Chip", 0), 0u) << during;
    EXPECT_EQ(during.find("done"), std::string::npos) << during;
    EXPECT_EQ(statusText(1), "Send Map To Chip: done");
}

TEST(OperationWindow, EscapeAndCancelStopTheOperation) {
    struct Way {
        const char* what;
        std::function<void()> act;
    };
    const Way ways[] = {
        {"Esc",
         [] {
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(testFrame());
             testFrame()->GetEventHandler()->ProcessEvent(key);
         }},
        {"Cancel", [] { clickButton("ID_BUTTON_CANCEL_OPERATION"); }},
    };
    for (const Way& way : ways) {
        gearBoxControllerFrame* frame = restartFrame();
        const LinkStatus status = runWhile(frame, way.act, 5000, "Send Map To Chip");
        EXPECT_EQ(status, LinkStatus::Stopped) << way.what;
        EXPECT_EQ(statusText(1).rfind("Send Map To Chip: cancelled", 0), 0u)
            << way.what << ": " << statusText(1);
    }
}

// What the window showed at one moment of a send.
struct Shown {
    std::string text;
    std::vector<int> shareGauges;  // the send's page gauges
    std::vector<int> readouts;     // Calibrate TPS and the selector readings
    std::size_t controllerHad;     // bytes the controller had received
};

const char* const kPageGauges[] = {"ID_GAUGE13", "ID_GAUGE2", "ID_GAUGE7", "ID_GAUGE3",
                                   "ID_GAUGE4",  "ID_GAUGE8", "ID_GAUGE5", "ID_GAUGE6"};
const char* const kReadoutGauges[] = {"ID_GAUGE1", "ID_GAUGE9", "ID_GAUGE10", "ID_GAUGE11",
                                      "ID_GAUGE12"};

template <std::size_t N>
std::vector<int> gaugeValues(const char* const (&names)[N]) {
    std::vector<int> values;
    for (const char* name : names) values.push_back(named<wxGauge>(name)->GetValue());
    return values;
}

// The share in a status text ("...: economy map, 42%, about 12 s left"), or 0 before any.
int shownPercent(const std::string& text) {
    std::smatch m;
    static const std::regex percent(R"(, (\d+)%|: (\d+)%)");
    if (!std::regex_search(text, m, percent)) return 0;
    return std::stoi(m[1].matched ? m[1].str() : m[2].str());
}

// A verified Send Map To Chip at the controller's own pace: the status bar follows the line,
// names a step once the bytes before it are gone, and every gauge the send moves shows the
// same share while the read-out gauges keep their readings.
TEST(OperationWindow, ASendShowsTheShareTheLineHasCarried) {
    tcusim::SimOptions paced;
    paced.baud = 9600;
    tcusim::PtySimulator sim(paced);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    std::remove(comPortFileName);
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    setText("ID_TEXTCTRL4", sim.devicePath());
    clickButton("ID_BUTTON3");
    ASSERT_TRUE(frame->runner().link().connected);
    frame->backups().setVerifyAfterSend(true);
    for (const char* name : kReadoutGauges) named<wxGauge>(name)->SetValue(5);

    std::vector<Shown> shown;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!frame->runner().inputBlocked()) return;
        shown.push_back({statusText(1), gaugeValues(kPageGauges), gaugeValues(kReadoutGauges),
                         sim.receivedCount()});
    });
    watch.Start(20);
    chooseMenu("idMenuSendToChip");
    watch.Stop();
    EXPECT_EQ(statusText(1), "Send Map To Chip: Sent and verified") << statusText(1);
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_GT(shown.size(), 100u);

    std::set<std::string> sportTexts;
    const Shown* readingBack = nullptr;
    for (const Shown& s : shown) {
        const int percent = shownPercent(s.text);
        EXPECT_EQ(s.shareGauges, std::vector<int>(std::size(kPageGauges), percent)) << s.text;
        EXPECT_EQ(s.readouts, std::vector<int>(5, 5)) << s.text;
        if (s.text.find(": sport map, ") != std::string::npos) sportTexts.insert(s.text);
        if (!readingBack && s.text.find(": reading back") != std::string::npos) readingBack = &s;
    }
    EXPECT_EQ(gaugeValues(kPageGauges), std::vector<int>(std::size(kPageGauges), 0))
        << "0 at the end";
    EXPECT_EQ(gaugeValues(kReadoutGauges), std::vector<int>(5, 5));
    // The sport map's frames take about six seconds of the line.
    EXPECT_GE(sportTexts.size(), 4u) << "the text follows the line within a step";

    // The read-back begins with the quit bytes; every byte of the send before them has reached
    // the controller once "reading back" shows, but for the few of the simulator's own pace.
    ASSERT_NE(readingBack, nullptr);
    const std::vector<uint8_t> received = sim.received();
    std::string quit;
    for (int i = 0; i < 20; ++i) quit += "QTQTQ";
    const auto readBackStart =
        std::find_end(received.begin(), received.end(), quit.begin(), quit.end());
    ASSERT_NE(readBackStart, received.end());
    const auto sendEnd = static_cast<std::size_t>(readBackStart - received.begin());
    EXPECT_GE(readingBack->controllerHad + 30, sendEnd) << readingBack->text;
    frame->setNotifier(nullptr);
    sim.stop();
    std::remove(comPortFileName);
}

}  // namespace
