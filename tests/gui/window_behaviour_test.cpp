// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a new user meets it: clicks during an operation, page shortcuts typed one after
// another, outcomes that stay readable, messages that never open a box, compare marks, saving
// and a window that fits a laptop screen. Clicks and keys are real X events where the fault came
// from them.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/message_log.h"
#include "files/map_file.h"
#include "gui_test_support.h"
#include "link/connection.h"
#include "model/solenoid_table_rules.h"
#include "sim/pty_simulator.h"

namespace {

using namespace std::chrono_literals;

// A point on screen inside tab `index` of the main notebook.
wxPoint tabPoint(wxNotebook* notebook, int index) {
    // Only the width of this rectangle is used for the scan, because HitTest takes coordinates
    // relative to the notebook. The scan covers the top 40 pixels in steps of 3 by 4, and the hit
    // is converted to screen coordinates for the mouse.
    const wxRect rect = notebook->GetScreenRect();
    for (int y = 4; y < 40; y += 4) {
        for (int x = 2; x < rect.width; x += 3) {
            if (notebook->HitTest(wxPoint(x, y)) == index) return notebook->ClientToScreen({x, y});
        }
    }
    // A non-fatal failure, so the function can still return a point: the test is marked as failed
    // and goes on with the notebook's corner.
    ADD_FAILURE() << "tab " << index << " not found";
    return rect.GetTopLeft();
}

// Takes screen coordinates. The pointer's move is handled before the button goes down, and the
// click's effects are handled before the caller looks at the window.
void realClick(const wxPoint& screen) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen);
    settle();
    mouse.MouseClick();
    settle();
}

// Simulated keys go to whichever window has the keyboard, so tests that type or click call this
// first. Activation is granted by the window manager some time after the request, hence the wait.
void activate(gearBoxControllerFrame* frame) {
    frame->Raise();
    frame->SetFocus();
    settle();
    pumpUntil([frame] { return frame->IsActive(); }, 2000);
}

TEST(WindowBehaviour, ClicksOnTabsAndPagesLeaveTheOperationRunning) {
    gearBoxControllerFrame* frame = restartFrame();
    activate(frame);
    wxNotebook* notebook = frame->notebook();
    const wxPoint economyTab = tabPoint(notebook, kPageEconomyMap);
    // Both points are worked out before the operation starts, while Main Setup is still the page
    // on show.
    wxWindow* page = named<wxWindow>("ID_PANEL6");
    // An empty part of Main Setup, away from every control.
    const wxPoint emptySpot = page->ClientToScreen({page->GetSize().x - 8, page->GetSize().y - 8});
    // No page has index -1, so the check below fails if the clicks were never made.
    int pageDuring = -1;
    const LinkStatus status = runWhile(
        frame,
        [&] {
            // The empty spot has to come first: once the tab is clicked, Main Setup is hidden and
            // the same point lies on another page.
            realClick(emptySpot);
            realClick(economyTab);
            // Read here and not after runWhile, so the value shows that the page changed while the
            // operation was still going.
            pageDuring = notebook->GetSelection();
        },
        600, "Send Map To Chip");
    EXPECT_EQ(status, LinkStatus::Done) << "a click that was not on Cancel stopped the operation";
    EXPECT_EQ(pageDuring, kPageEconomyMap) << "the tab did not change the page";
    EXPECT_EQ(statusText(kOutcomeField), "Send Map To Chip: done");
}

TEST(WindowBehaviour, ARealClickOnCancelStopsTheOperation) {
    gearBoxControllerFrame* frame = restartFrame();
    activate(frame);
    const LinkStatus status = runWhile(
        frame,
        [] {
            wxWindow* cancel = named<wxWindow>("ID_BUTTON_CANCEL_OPERATION");
            // ASSERT leaves only this lambda. With the button hidden no click is made, and the
            // status check after runWhile still decides the test.
            ASSERT_TRUE(cancel->IsShownOnScreen());
            // The middle of the button: at (100, 200) with size 80 by 30 the click lands on (140,
            // 215).
            realClick(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
        },
        5000, "Send Map To Chip");
    EXPECT_EQ(status, LinkStatus::Stopped);
}

TEST(WindowBehaviour, TypingDuringAnOperationChangesNoField) {
    gearBoxControllerFrame* frame = restartFrame();
    activate(frame);
    wxTextCtrl* ratio = named<wxTextCtrl>("ID_TEXTCTRL10");
    const wxString before = ratio->GetValue();
    // The field has the focus before the operation starts, so a "9" that got through would land in
    // it and change its value.
    ratio->SetFocus();
    settle();
    runWhile(
        frame,
        [] {
            wxUIActionSimulator keys;
            keys.Text("9");
            settle();
        },
        600);
    EXPECT_EQ(ratio->GetValue(), before);
}

TEST(WindowBehaviour, PageShortcutsTypedOneAfterAnotherNeverTypeIntoAField) {
    struct Case {
        const char* keys;
        PageIndex page;
    };
    // The keys are sent in order and only the page reached by the last one is checked. In "ai",
    // the "i" would become text if "a" had left the focus in a field.
    const Case cases[] = {
        {"ai", kPageInputSetup}, {"se", kPageEconomyMap}, {"oaps", kPageSportMap}};
    for (const Case& c : cases) {
        // A fresh window for each case, so the page and the focus left by one key sequence cannot
        // affect the next.
        gearBoxControllerFrame* frame = restartFrame();
        activate(frame);
        const std::string a650eField = text("ID_TEXTCTRL61");
        for (const char* key = c.keys; *key; ++key) {
            wxUIActionSimulator keys;
            keys.Char(*key);
            // Each key is handled completely, with any page or focus change it causes, before the
            // next one is sent.
            settle();
        }
        EXPECT_EQ(frame->notebook()->GetSelection(), c.page) << c.keys;
        EXPECT_EQ(text("ID_TEXTCTRL61"), a650eField) << c.keys;
        // wxTextEntry is a base of text controls and of editable combo boxes, so the cast catches
        // both. With no focused window FindFocus gives null, which passes too.
        EXPECT_EQ(dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()), nullptr)
            << c.keys << ": the focus went into a field";
    }
}

// The counterpart of the shortcut test: the same "se" that opens the Economy Map there must stay
// plain text once the user has clicked into a field.
TEST(WindowBehaviour, AFieldClickedIntoKeepsTyping) {
    gearBoxControllerFrame* frame = restartFrame();
    activate(frame);
    wxTextCtrl* ratio = named<wxTextCtrl>("ID_TEXTCTRL10");
    realClick(ratio->GetScreenRect().GetPosition() + wxPoint(4, ratio->GetSize().y / 2));
    // With everything selected, the typed text replaces the old value, so the field must hold
    // exactly "se" afterwards.
    ratio->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("se");
    settle();
    EXPECT_EQ(frame->notebook()->GetSelection(), kPageMainSetup);
    EXPECT_EQ(ratio->GetValue(), "se");
}

// The window's own notifier: messages go to the list and the status bar, never into a box
// (a box would hold the test here).
class WindowMessages : public ::testing::Test {
protected:
    // Runs after each test of the fixture, also when an ASSERT ended it early. Most of these tests
    // start no simulator, so the pointer may be null. Removing the port file keeps one test's port
    // from reaching the next; if there is no such file, remove just returns an error.
    void TearDown() override {
        if (sim) sim->stop();
        std::remove(comPortFileName);
    }
    std::unique_ptr<tcusim::PtySimulator> sim;
};

TEST_F(WindowMessages, LoadWarningsFollowTheOutcomeWithoutABox) {
    sim = std::make_unique<tcusim::PtySimulator>();
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    gearBoxControllerFrame* frame = restartFrame();
    setText("ID_TEXTCTRL4", sim->devicePath());
    frame->session().loadMapFromChip();
    settle();
    // A controller whose memory is all zero holds values the pages cannot show.
    const std::string shown = statusText(kOutcomeField);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". Any other text gives npos.
    EXPECT_EQ(shown.rfind("Load Map From Chip: done", 0), 0u) << shown;
    const auto& entries = frame->messages().entries();
    // Fatal, because front and back need a non-empty list. The number of warnings is left open:
    // the outcome comes first and at least one warning follows.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front().text.rfind("Load Map From Chip: done", 0), 0u);
    EXPECT_NE(entries.back().text.find("address"), std::string::npos) << entries.back().text;
    EXPECT_EQ(frame->statusBar()->GetToolTipText().find("Load Map From Chip: done"), 0u);
}

TEST_F(WindowMessages, TheMessagesWindowListsTheSessionWithTimes) {
    gearBoxControllerFrame* frame = restartFrame();
    // The two calls take different routes, an outcome through the runner and a message through the
    // notifier, and both must end up in the same list.
    frame->runner().showOutcome("Save Map To PC: saved to /tmp/a.txt");
    frame->notifier().showMessage("The graph stream stopped", "Message");
    chooseMenu("idMenuMessages", Then::Settle);
    ASSERT_NE(frame->messages().window(), nullptr);
    const std::string listed = named<wxTextCtrl>("ID_TEXTCTRL_MESSAGES")->GetValue().utf8_string();
    EXPECT_NE(listed.find("Save Map To PC: saved to /tmp/a.txt"), std::string::npos) << listed;
    EXPECT_NE(listed.find("The graph stream stopped"), std::string::npos) << listed;
    // With a two-digit hour the first colon is at index 2, as in "13:05". Only the first line is
    // looked at.
    EXPECT_EQ(listed[2], ':') << "each line starts with its time: " << listed;
    frame->messages().window()->Close();
}

TEST_F(WindowMessages, WhatIsAddedToAnOutcomeStaysWithItAfterWarnings) {
    gearBoxControllerFrame* frame = restartFrame();
    frame->runner().showOutcome("Send Map To Chip: Sent and verified");
    frame->notifier().showMessage("a warning", "Message");
    // The warning is now the newest entry, yet the addition must join the outcome before it. The
    // list therefore stays at two entries, and the tooltip shows the longer outcome, a line break
    // and then the warning.
    frame->runner().addToOutcome(" - backup 2026-12-18_13-00-00.txt");
    const std::string tip = frame->statusBar()->GetToolTipText().utf8_string();
    EXPECT_EQ(tip,
              "Send Map To Chip: Sent and verified - backup 2026-12-18_13-00-00.txt\na warning");
    const auto& entries = frame->messages().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text,
              "Send Map To Chip: Sent and verified - backup 2026-12-18_13-00-00.txt");
    EXPECT_EQ(entries[1].text, "a warning");
}

TEST_F(WindowMessages, ARefusedSendSaysSoFirstThenNamesTheField) {
    gearBoxControllerFrame* frame = restartFrame();
    // An earlier success is on show, so the check below also proves that the refusal replaces it.
    frame->runner().showOutcome("Load Map From Chip: done");
    // An empty ratio is what makes the send refuse. The message must name the field by its label
    // on the page, not by its ID.
    setText("ID_TEXTCTRL10", "");
    chooseMenu("idMenuSendToChip", Then::Settle);
    const std::string shown = statusText(kOutcomeField);
    EXPECT_EQ(shown.rfind("Send Map To Chip: not sent - ", 0), 0u) << shown;
    EXPECT_NE(shown.find("Final Drive Ratio"), std::string::npos) << shown;
}

TEST(WindowOutcome, ComparingNeverReplacesTheOutcome) {
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    const std::string other = workingDirectory() + "/compared.txt";
    // Saved from the window's own calibration, so the comparison has a valid file to read.
    ASSERT_TRUE(frame->session().saveMapToPc(other));
    frame->runner().showOutcome("Send Map To Chip: sent and verified");
    ASSERT_TRUE(frame->comparison().compareWithMapFile(other));
    EXPECT_EQ(statusText(kOutcomeField), "Send Map To Chip: sent and verified");
    EXPECT_EQ(statusText(kExtraField).rfind("Comparing with compared.txt", 0), 0u);
    frame->comparison().stopComparing();
    // Three fields remain once the comparison ends: the extra field is taken away, not just
    // emptied.
    EXPECT_EQ(frame->statusBar()->GetFieldsCount(), 3) << "the comparison's text stayed";
    EXPECT_EQ(statusText(kOutcomeField), "Send Map To Chip: sent and verified");
    // The frame holds a pointer to a local object, so it is detached before that object goes out
    // of scope.
    frame->setNotifier(nullptr);
}

TEST(WindowOutcome, CompareMarksEverySolenoidCellItCountsWithTheOtherValue) {
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    const std::string other = workingDirectory() + "/compared-cells.txt";
    // Saved before the cells are changed, so the file keeps the old values and the two clicks
    // below are the only differences.
    ASSERT_TRUE(frame->session().saveMapToPc(other));
    // CH9 and CH2 cells ticked here only.
    for (const auto& cell :
         {solenoidCellName(SolenoidRow::Park, 9), solenoidCellName(SolenoidRow::Reverse, 2)}) {
        // Sets the opposite of the current value, so the cell differs from the file whatever it
        // held at the start.
        clickCheckBox(cell, !named<wxCheckBox>(cell)->GetValue(), Then::Settle);
    }
    ASSERT_TRUE(frame->comparison().compareWithMapFile(other));
    EXPECT_NE(statusText(kExtraField).find("2 items differ"), std::string::npos)
        << statusText(kExtraField);
    for (const auto& cell :
         {solenoidCellName(SolenoidRow::Park, 9), solenoidCellName(SolenoidRow::Reverse, 2)}) {
        auto* box = named<wxCheckBox>(cell);
        // UseBgCol is true only when a background colour was set on the control itself, which is
        // how a mark is recognised.
        EXPECT_TRUE(box->UseBgCol()) << cell << " is not marked";
        EXPECT_EQ(box->GetToolTipText().rfind("Compared file: ", 0), 0u) << cell;
    }
    frame->comparison().stopComparing();
    EXPECT_EQ(named<wxCheckBox>(solenoidCellName(SolenoidRow::Park, 9))->GetToolTipText(), "");
    frame->setNotifier(nullptr);
}

TEST(WindowSave, ANameWithoutExtensionGetsTxtAndTheSaveIsConfirmed) {
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    const std::string typed = workingDirectory() + "/customer map";
    // The asker stands in for the file dialog and returns the name as a user would type it,
    // without an extension.
    frame->session().setMapPathAsker([&](CalibrationSession::MapFileDialog) { return typed; });
    chooseMenu("idMenuSaveMap", Then::Settle);
    EXPECT_TRUE(fileExists(typed + ".txt"));
    EXPECT_FALSE(fileExists(typed));
    EXPECT_EQ(statusText(kOutcomeField), "Save Map To PC: saved to " + typed + ".txt");
    // Ctrl+S writes to the file the calibration is in now, without asking.
    int asked = 0;
    frame->session().setMapPathAsker([&](CalibrationSession::MapFileDialog) {
        ++asked;
        // An empty optional means no file was chosen. The counter shows whether the question was
        // asked at all.
        return std::optional<std::string>();
    });
    chooseMenu("idMenuSave", Then::Settle);
    EXPECT_EQ(asked, 0);
    // The asker refers to local variables of this test, so it must not stay in the session after
    // they are gone.
    frame->session().setMapPathAsker(nullptr);
    frame->setNotifier(nullptr);
}

// Only a dot inside the file name counts. The one in the folder "t.d" is ignored, and a leading
// dot as in ".map" belongs to the name, so both get ".txt", while ".bin" is kept.
TEST(WindowSave, MapFileSavePathAddsTxtOnlyWithoutAnExtension) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"/home/t/map", "/home/t/map.txt"},
                 {"/home/t/map.txt", "/home/t/map.txt"},
                 {"/home/t/map.bin", "/home/t/map.bin"},
                 {"/home/t.d/map", "/home/t.d/map.txt"},
                 {"/home/t/.map", "/home/t/.map.txt"}};
    for (const auto& c : cases) EXPECT_EQ(mapFileSavePath(c.typed), c.saved) << c.typed;
}

TEST(WindowMenus, FileCommandsHaveTheirUsualShortcuts) {
    gearBoxControllerFrame* frame = restartFrame();
    const struct {
        const char* item;
        const char* accel;
    } items[] = {{"idMenuOpenMap", "Ctrl+O"},
                 {"idMenuSave", "Ctrl+S"},
                 {"idMenuSaveMap", "Ctrl+Shift+S"},
                 {"idMenuQuit", "Ctrl+Q"}};
    for (const auto& i : items) {
        wxMenuItem* item = frame->GetMenuBar()->FindItem(XRCID(i.item));
        ASSERT_NE(item, nullptr) << i.item;
        // A menu label holds its text, a tab and then the shortcut, so "Save\tCtrl+S" gives
        // "Ctrl+S". Without a tab AfterFirst gives an empty string and the check fails.
        EXPECT_EQ(item->GetItemLabel().AfterFirst('\t'), i.accel) << i.item;
    }
}

TEST(WindowSize, TheWindowFitsALaptopScreenAndPagesScroll) {
    gearBoxControllerFrame* frame = restartFrame();
    // At most 668 pixels, which leaves 100 of a 768-pixel screen height free.
    EXPECT_LE(frame->GetMinSize().y, 768 - 100);
    EXPECT_LE(frame->GetMinSize().x, 1366);
    auto* scroller = dynamic_cast<wxScrolledWindow*>(frame->notebook()->GetPage(kPageMainSetup));
    ASSERT_NE(scroller, nullptr);
    frame->SetClientSize(800, 520);
    // The new size reaches the page only after layout. The tabs take part of the 520 pixels, so a
    // smaller page height shows that layout has happened.
    pumpUntil([scroller] { return scroller->GetClientSize().y < 520; }, 3000);
    // Scrolling is possible in a direction when the virtual size, the whole content, is larger
    // than the visible client area.
    EXPECT_GT(scroller->GetVirtualSize().y, scroller->GetClientSize().y);
    EXPECT_GT(scroller->GetVirtualSize().x, scroller->GetClientSize().x);
    // At the design's size the page shows whole, without scroll bars.
    frame->SetClientSize(973, 750);
    // The page was below 520 pixels high before, so a height over 600 can only come from the new
    // size.
    pumpUntil([scroller] { return scroller->GetClientSize().y > 600; }, 3000);
    EXPECT_LE(scroller->GetVirtualSize().y, scroller->GetClientSize().y);
    EXPECT_LE(scroller->GetVirtualSize().x, scroller->GetClientSize().x);
}

}  // namespace
