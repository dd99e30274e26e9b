// SPDX-License-Identifier: GPL-3.0-or-later
// The window while a controller operation runs: edits from keys and menus wait, a close waits
// for the end, and the status bar names the operation while it runs.

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "gui_test_support.h"
#include "model/notifier.h"

namespace {

using namespace std::chrono_literals;

// Runs `during` inside a controller operation that lasts until `during` has finished and the
// window has had `afterMs` to handle what it caused.
LinkStatus runWhile(gearBoxControllerFrame* frame, const std::function<void()>& during,
                    int afterMs = 300, const std::string& what = "Test operation") {
    std::atomic<bool> release{false};
    wxTimer later;
    later.Bind(wxEVT_TIMER, [&release](wxTimerEvent&) { release = true; });
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        during();
        later.StartOnce(afterMs);
    });
    timer.StartOnce(50);
    const auto result = frame->runner().runOnLink(
        [&release](LinkContext& c) {
            while (!release && !c.stopRequested()) c.sleepFor(5ms);
        },
        what);
    return result.status;
}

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

}  // namespace
