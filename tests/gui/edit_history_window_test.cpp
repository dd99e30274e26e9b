// SPDX-License-Identifier: GPL-3.0-or-later
// Never losing a calibration in the window: undo and redo of each kind of step, the title's
// modified mark, the question before Quit, the close box, Open Map from PC and Load Map From
// Chip, and the backup Send Map To Chip takes of what it overwrites.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "curve_drag.h"
#include "files/backups.h"
#include "files/map_file.h"
#include "gui_test_support.h"
#include "model/notifier.h"
#include "model/solenoid_table_rules.h"
#include "sim/pty_simulator.h"

namespace {

using Answer = CalibrationSession::SaveChangesAnswer;

// Typing: the field raises its text event as a keystroke would.
void typeText(const std::string& name, const std::string& text) {
    // SetValue raises the text event that the window listens to. ChangeValue, which the fixture
    // uses for the port field, raises none.
    named<wxTextCtrl>(name)->SetValue(wxString::FromUTF8(text));
    settle();
}

// Needs a live frame: it dereferences testFrame() without a check, so call it only while a window
// is open, not after Quit or the close box has taken it away.
std::string title() {
    return testFrame()->GetTitle().utf8_string();
}

bool markedModified() {
    const std::string t = title();
    // The length test comes first because size() is unsigned: for a title shorter than two
    // characters, size() - 2 would wrap round and compare would throw.
    return t.size() > 2 && t.compare(t.size() - 2, 2, " *") == 0;
}

// Every graph point and the scalars a drag or a click can change.
std::string graphs(const TuningModel& m) {
    // The result is one string, so two models can be compared with a single EXPECT_EQ and a
    // failure prints both. The solenoid table and the text fields are not part of it.
    std::ostringstream out;
    for (const LineSet* map : {&m.economyMap, &m.sportMap, &m.rpmMap}) {
        for (const PointList& line : *map) {
            for (const Point& p : line) out << p.x << "," << p.y << " ";
            // The line break keeps the lines apart, so a point that left the end of one line for
            // the start of the next would still show as a difference.
            out << "\n";
        }
    }
    for (const PointList* curve : {&m.ch6TpsCurve, &m.ch6DutyCurve, &m.ch7TpsCurve, &m.ch7DutyCurve,
                                   &m.oilCalibrationCurves, &m.oilCompensationCurves}) {
        for (const Point& p : *curve) out << p.x << "," << p.y << " ";
        out << "\n";
    }
    out << "gears " << m.gearCount << " digital " << m.makeDigitalBits;
    return out.str();
}

// Counts positions whose points differ, over the part both sets have in common. A line or point
// present in only one of them is not counted, so sets of different size can still give 0.
int differingPoints(const LineSet& a, const LineSet& b) {
    int count = 0;
    for (size_t l = 0; l < a.size() && l < b.size(); ++l) {
        // The comparison binds tighter than +=, so each differing pair adds 1 and each equal pair
        // adds 0.
        for (size_t p = 0; p < a[l].size() && p < b[l].size(); ++p) count += a[l][p] != b[l][p];
    }
    return count;
}

// Opens a fresh window for each test and answers its questions from the members below. A test sets
// `answer` or `path`, starts an action, then reads `questions` and `fileDialogs` to see what was
// asked.
class EditHistoryWindow : public ::testing::Test {
protected:
    void SetUp() override { startWindow(); }
    void TearDown() override {
        // The frame was given a pointer to `messages`, which dies with the fixture, so it is taken
        // back here. There may be no frame left when the test itself closed it.
        if (testFrame()) testFrame()->setNotifier(nullptr);
        if (sim) sim->stop();
        // The result is ignored on purpose: a test that never caused these files to be written has
        // nothing to remove.
        std::remove("COMPORT.txt");
        std::remove(kMapListingFileName);
    }
    // Some tests call this again to start over with an empty history. The askers, the notifier and
    // the folder belong to the frame, so they are set again on each new one; the simulator, if
    // running, is left alone.
    void startWindow() {
        frame = restartFrame();
        frame->setNotifier(&messages);
        // Captures the fixture, not the values, so `answer` is read when the question comes up. A
        // test can therefore change it after the window has started. The same holds for `path`
        // below.
        frame->session().setSaveChangesAsker([this] {
            ++questions;
            return answer;
        });
        frame->session().setMapPathAsker([this](CalibrationSession::MapFileDialog) {
            ++fileDialogs;
            return path;
        });
        // The folder carries the test's name, so the backups one test counts are not mixed with
        // those of another. A second startWindow in the same test gets the same folder again.
        frame->backups().setBackupsFolder(workingDirectory() + "/backups-" + testName());
    }
    void startController(tcusim::SimOptions options = {}) {
        sim = std::make_unique<tcusim::PtySimulator>(options);
        std::string error;
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // without a port in the field.
        ASSERT_TRUE(sim->start(&error)) << error;
        named<wxTextCtrl>("ID_TEXTCTRL4")->ChangeValue(sim->devicePath());
    }
    static std::string testName() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // The test name in front keeps the files of different tests apart. Tests that check the title
    // rely on this form, since the title shows the name without its folder.
    static std::string file(const std::string& name) {
        return workingDirectory() + "/" + testName() + "-" + name;
    }
    // A drag on the Economy Map that pushes the points after the dragged one.
    void dragEconomyPoint() {
        wxWindow* graph = named<wxWindow>("ID_PANEL2");
        showPageOf(graph);
        // Read from the model at each call, so a second drag in the same test starts where the
        // first one left the point. Model points serve directly as mouse positions on the panel.
        const Point at = frame->session().model().economyMap[0][1];
        // Two moves between press and release, so a history that recorded each mouse move would
        // show more than one step. Only x changes: the point goes 300 pixels to the right, past
        // its neighbours.
        dragOnPanel(graph, at, {{at.x + 150, at.y}, {at.x + 300, at.y}});
        settle();
    }

    // Not owned here. Tests that close the window set it to nullptr before the pending delete
    // runs.
    gearBoxControllerFrame* frame = nullptr;
    std::unique_ptr<tcusim::PtySimulator> sim;
    RecordingNotifier messages;
    // Cancel is the cautious default: an action that asks when a test did not expect it is
    // stopped, and its later checks fail.
    Answer answer = Answer::Cancel;
    int questions = 0;
    // Empty until a test sets it, which hands the window no file at all.
    std::optional<std::string> path;
    int fileDialogs = 0;
};

TEST_F(EditHistoryWindow, ADragIsOneStepAndUndoRestoresEveryPointItPushed) {
    // A copy, not a reference: the drag changes the session's model in place, and the comparison
    // needs the state before it.
    const TuningModel start = frame->session().model();
    dragEconomyPoint();
    const TuningModel dragged = frame->session().model();
    // Two is the least that proves a push: the dragged point itself and one neighbour. With only
    // one, the undo check would not show that pushed points come back.
    ASSERT_GE(differingPoints(start.economyMap, dragged.economyMap), 2) << "the drag pushes";
    EXPECT_EQ(frame->history().editHistory().undoCount(), 1u) << "press to release is one step";
    EXPECT_EQ(frame->history().editHistory().undoLabel(), "Undo drag on Economy Map");
    EXPECT_TRUE(markedModified()) << title();

    chooseMenu(wxID_UNDO, Then::Settle);
    EXPECT_EQ(graphs(frame->session().model()), graphs(start));
    EXPECT_FALSE(markedModified()) << "undone back to the saved state: " << title();
    chooseMenu(wxID_REDO, Then::Settle);
    EXPECT_EQ(graphs(frame->session().model()), graphs(dragged));
    EXPECT_TRUE(markedModified()) << title();
}

TEST_F(EditHistoryWindow, APressThatMovesNothingIsNoStep) {
    wxWindow* graph = named<wxWindow>("ID_PANEL2");
    showPageOf(graph);
    const Point at = frame->session().model().economyMap[0][1];
    // With no moves in the list, this is a press and a release on the same spot, which selects the
    // point but leaves the map as it was.
    dragOnPanel(graph, at, {});
    settle();
    EXPECT_FALSE(frame->history().editHistory().canUndo());
    EXPECT_FALSE(markedModified()) << title();
}

TEST_F(EditHistoryWindow, ASolenoidClickUndoesWithEverythingItsRulesChanged) {
    const SolenoidTableState start = frame->session().solenoidTable();
    const std::string cell = solenoidCellName(SolenoidRow::LinePress, 6);
    clickCheckBox(cell, true, Then::Settle);
    // Guards the rest of the test: if the click had no effect, the undo comparison would pass
    // without proving anything.
    ASSERT_FALSE(start == frame->session().solenoidTable()) << "the click changed the table";
    EXPECT_EQ(frame->history().editHistory().undoCount(), 1u);

    chooseMenu(wxID_UNDO, Then::Settle);
    // Compares the whole table, not just the clicked cell, so changes the rules made to other
    // cells must be undone as well.
    EXPECT_TRUE(start == frame->session().solenoidTable());
    EXPECT_FALSE(named<wxCheckBox>(cell)->GetValue()) << "the box shows the restored state";
    EXPECT_FALSE(markedModified()) << title();
    chooseMenu(wxID_REDO, Then::Settle);
    EXPECT_TRUE(named<wxCheckBox>(cell)->GetValue());
}

TEST_F(EditHistoryWindow, SetCurveIsOneStep) {
    // Writes the dot straight into the model, past the mouse handling, so that Set Curve has
    // something to move. The undo below must come back to this edited curve, not to the curve the
    // window started with.
    frame->session().model().oilCalibrationCurves[2] = Point{40, 40};
    frame->history().refreshEditState();
    const PointList moved = frame->session().model().oilCalibrationCurves;
    clickButton("ID_BUTTON37", Then::Settle);
    ASSERT_NE(frame->session().model().oilCalibrationCurves, moved) << "Set Curve moved the dots";
    EXPECT_EQ(frame->history().editHistory().undoLabel(), "Undo Set Curve on Oil Compensation");
    chooseMenu(wxID_UNDO, Then::Settle);
    EXPECT_EQ(frame->session().model().oilCalibrationCurves, moved);
}

TEST_F(EditHistoryWindow, UndoTakesBackOnlyWhatItsStepChanged) {
    dragEconomyPoint();
    // The field never loses focus and gets no Enter, so this text is not committed and adds no
    // step. The one undo therefore takes back the drag, and afterwards nothing is left to undo
    // although the text still differs from the saved map.
    typeText("ID_TEXTCTRL10", "3.21");  // typed after the drag: the field keeps its own undo
    chooseMenu(wxID_UNDO, Then::Settle);
    EXPECT_EQ(text("ID_TEXTCTRL10"), "3.21");
    EXPECT_FALSE(frame->history().editHistory().canUndo());
    EXPECT_TRUE(markedModified()) << "the typed ratio is still unsaved: " << title();
}

// Focus leaving a field, or Enter, commits what was typed: one step named after the setting,
// and Redo is cleared.
TEST_F(EditHistoryWindow, ACommittedTextChangeIsOneStepNamedAfterItsSetting) {
    const struct {
        const char* name;
        wxEventType commit;
    } cases[] = {{"focus leaves", wxEVT_KILL_FOCUS}, {"Enter", wxEVT_TEXT_ENTER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty history, otherwise the step count of the first case would carry
        // over into the second.
        startWindow();
        const std::string field = gearRatioControl(2);
        const std::string start = text(field);
        // Dragging and undoing leaves a step on the redo side. Without it, the later check that a
        // commit clears Redo would pass even if nothing had been cleared.
        dragEconomyPoint();
        chooseMenu(wxID_UNDO, Then::Settle);
        ASSERT_TRUE(frame->history().editHistory().canRedo());

        // Two text events before one commit. They must end as one step, so undo goes from 2.25
        // directly to the starting text and does not stop at 2.2.
        typeText(field, "2.2");
        typeText(field, "2.25");
        wxWindow* window = named<wxWindow>(field);
        if (c.commit == wxEVT_KILL_FOCUS) {
            // The event is built by hand and given straight to the field, so the case does not
            // depend on the desktop granting real keyboard focus.
            wxFocusEvent event(wxEVT_KILL_FOCUS, window->GetId());
            event.SetEventObject(window);
            window->HandleWindowEvent(event);
        } else {
            sendCommand(window, wxEVT_TEXT_ENTER, 0);
        }
        settle();
        EXPECT_EQ(frame->history().editHistory().undoCount(), 1u);
        EXPECT_EQ(frame->history().editHistory().undoLabel(), "Undo Gear ratio 2nd");
        EXPECT_FALSE(frame->history().editHistory().canRedo());

        chooseMenu(wxID_UNDO, Then::Settle);
        EXPECT_EQ(text(field), start);
        chooseMenu(wxID_REDO, Then::Settle);
        EXPECT_EQ(text(field), "2.25");
    }
}

TEST_F(EditHistoryWindow, TheTitleNamesTheFileAndMarksChanges) {
    EXPECT_FALSE(markedModified()) << title();
    typeText("ID_TEXTCTRL10", "3.21");
    EXPECT_TRUE(markedModified()) << title();
    path = file("saved.txt");
    chooseMenu("idMenuSaveMap", Then::Settle);
    // The whole title is compared, so this also proves that the save removed the mark.
    EXPECT_EQ(title(), "Quorvex Transmission Controller V1.06 - " + testName() + "-saved.txt");
    typeText("ID_TEXTCTRL10", "3.22");
    EXPECT_TRUE(markedModified()) << title();
    // The mark depends on comparing values with the saved state, not on counting edits: 3.21 was
    // saved, 3.22 sets the mark, and 3.21 again clears it without another save.
    typeText("ID_TEXTCTRL10", "3.21");
    EXPECT_FALSE(markedModified()) << "typed back to the saved value: " << title();
}

TEST_F(EditHistoryWindow, AnOpenIsAStepThatUndoes) {
    dragEconomyPoint();
    path = file("other.txt");
    const std::vector<uint8_t> before = windowAsMapFile();
    // Saved through the session, so no file dialog is involved. The file holds the dragged map
    // without the ratio typed next, which gives the open something to overwrite.
    ASSERT_TRUE(frame->session().saveMapToPc(*path));
    typeText("ID_TEXTCTRL10", "3.21");
    const std::vector<uint8_t> edited = windowAsMapFile();

    // Discard lets the open go ahead without saving. The undo at the end shows that work dropped
    // this way can still be brought back.
    answer = Answer::Discard;
    chooseMenu("idMenuOpenMap", Then::Settle);
    EXPECT_EQ(windowAsMapFile(), before);
    EXPECT_EQ(frame->history().editHistory().undoLabel(), "Undo Open Map from PC");
    EXPECT_FALSE(markedModified()) << title();
    chooseMenu(wxID_UNDO, Then::Settle);
    EXPECT_EQ(windowAsMapFile(), edited) << "the overwritten work is back";
    EXPECT_EQ(text("ID_TEXTCTRL10"), "3.21");
}

// The four actions that replace or drop the calibration ask first; the three answers each.
TEST_F(EditHistoryWindow, TheGuardAsksBeforeEachActionAndHonoursEachAnswer) {
    enum class Action { Quit, CloseBox, OpenMap, LoadMap };
    const struct {
        const char* name;
        Action action;
    } actions[] = {{"Quit", Action::Quit},
                   {"close box", Action::CloseBox},
                   {"Open Map from PC", Action::OpenMap},
                   {"Load Map From Chip", Action::LoadMap}};
    const Answer answers[] = {Answer::Save, Answer::Discard, Answer::Cancel};
    // One simulator serves all twelve rounds (four actions, three answers each), while every round
    // gets its own window.
    startController();
    chooseMenu("idMenuSendToChip", Then::Settle);  // the controller holds the start-up map
    const std::string other = file("other.txt");
    // Saved before any drag, so opening this file, like loading from the controller, visibly
    // changes a window that holds a dragged map.
    ASSERT_TRUE(frame->session().saveMapToPc(other));

    for (const auto& a : actions) {
        for (Answer given : answers) {
            const std::string answerName = given == Answer::Save      ? "Save"
                                           : given == Answer::Discard ? "Discard"
                                                                      : "Cancel";
            SCOPED_TRACE(std::string(a.name) + ", answered " + answerName);
            // Quit and the close box may have destroyed the previous frame, and the other actions
            // leave a used history, so each round starts with a new window and has to be given the
            // port again.
            startWindow();
            named<wxTextCtrl>("ID_TEXTCTRL4")->ChangeValue(sim->devicePath());
            dragEconomyPoint();
            const std::vector<uint8_t> edited = windowAsMapFile();
            const std::string savedTo = file("answer.txt");
            // The rounds share this file name. A file left by a Save round would make a later
            // Discard or Cancel look as if it had written one.
            std::remove(savedTo.c_str());
            answer = given;
            questions = 0;
            // Taken just before the action, so any growth of the count means that this action
            // talked to the controller.
            const size_t received = sim->receivedCount();
            bool gone = false;
            switch (a.action) {
                case Action::Quit:
                    path = savedTo;
                    frame->onQuit();
                    // A closed top-level window is not deleted at once: wxWidgets puts it in this
                    // list and deletes it later from the event loop. Membership therefore tells
                    // whether the close was accepted while the pointer is still valid.
                    gone = wxPendingDelete.Member(frame);
                    break;
                case Action::CloseBox:
                    path = savedTo;
                    frame->Close();
                    gone = wxPendingDelete.Member(frame);
                    break;
                case Action::OpenMap:
                    // Save asks for a file first, then Open asks for the map to open.
                    fileDialogs = 0;
                    // Replaces the fixture's asker, because one action may need two different
                    // files. It refers to locals of this round, which is enough as the next
                    // startWindow installs the fixture's asker on a new frame.
                    frame->session().setMapPathAsker([&](CalibrationSession::MapFileDialog kind) {
                        ++fileDialogs;
                        return std::optional<std::string>(
                            kind == CalibrationSession::MapFileDialog::Save ? savedTo : other);
                    });
                    chooseMenu("idMenuOpenMap", Then::Settle);
                    break;
                case Action::LoadMap:
                    path = savedTo;
                    chooseMenu("idMenuLoadFromChip", Then::Settle);
                    break;
            }
            EXPECT_EQ(questions, 1);
            // An empty vector stands for a file that was not written, so one comparison covers all
            // three answers.
            EXPECT_EQ(fileBytes(savedTo), given == Answer::Save ? edited : std::vector<uint8_t>{})
                << "Save writes the edited map; the others write nothing";
            const bool proceeds = given != Answer::Cancel;
            if (a.action == Action::Quit || a.action == Action::CloseBox) {
                EXPECT_EQ(gone, proceeds);
                if (gone) {
                    // Cleared before settle(), which lets the event loop carry out the pending
                    // delete; after that the old pointer must not be used.
                    frame = nullptr;
                    settle();
                }
            } else if (a.action == Action::OpenMap) {
                // Save needs two dialogs, one to store the edited map and one to pick the map to
                // open. Discard needs only the second, and Cancel stops before either.
                EXPECT_EQ(fileDialogs, given == Answer::Save ? 2 : proceeds ? 1 : 0);
                EXPECT_EQ(windowAsMapFile() != edited, proceeds);
            } else {
                EXPECT_EQ(sim->receivedCount() > received, proceeds) << "the load ran";
                EXPECT_EQ(windowAsMapFile() != edited, proceeds);
            }
            if (!proceeds) {
                // After Cancel the window is still open with its drag unsaved, so the mark must
                // still be there.
                EXPECT_TRUE(markedModified()) << title();
            }
        }
    }
}

// Follows two separate comparisons: the title's mark is about the saved map, the status field
// about what the controller holds. A send can bring the second into step while the first still
// shows unsaved work.
TEST_F(EditHistoryWindow, NothingUnsavedMeansNoQuestion) {
    startController();
    chooseMenu("idMenuSendToChip", Then::Settle);
    chooseMenu("idMenuLoadFromChip", Then::Settle);
    EXPECT_EQ(questions, 0);
    // What was loaded counts as saved, and the controller holds it.
    EXPECT_FALSE(markedModified()) << title();
    EXPECT_EQ(statusText(kControllerStateField), "Controller: in step");
    dragEconomyPoint();
    EXPECT_EQ(statusText(kControllerStateField), "Controller: differs");
    // What was sent is in the controller, not in a map file: the mark stays and Quit asks.
    chooseMenu("idMenuSendToChip", Then::Settle);
    EXPECT_TRUE(markedModified()) << title();
    EXPECT_EQ(statusText(kControllerStateField), "Controller: in step");
    // The page's Transfer sends the edited map alone: what else differs is not known, and
    // undoing the edit does not make the controller "in step" again.
    dragEconomyPoint();
    clickButton("ID_BUTTON2");  // the Economy Map's "Transfer"
    settle();
    EXPECT_EQ(statusText(kControllerStateField), "Controller: not known");
    chooseMenu(wxID_UNDO, Then::Settle);
    EXPECT_EQ(statusText(kControllerStateField), "Controller: not known");
    answer = Answer::Discard;
    frame->onQuit();
    // The counter is not reset in this test, so 1 also proves that none of the earlier sends,
    // loads and transfers asked.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    frame = nullptr;
    settle();
}

TEST_F(EditHistoryWindow, ALoadUndoesBackToTheControlsAndGraphsItOverwrote) {
    startController();
    // Gives the controller the start-up map, so the later load has to overwrite all three edits
    // that follow: a drag, a typed ratio and a solenoid click.
    chooseMenu("idMenuSendToChip", Then::Settle);
    dragEconomyPoint();
    typeText("ID_TEXTCTRL10", "3.21");
    clickCheckBox(solenoidCellName(SolenoidRow::Park, 1), true, Then::Settle);
    const std::string beforeGraphs = graphs(frame->session().model());
    const std::vector<uint8_t> before = windowAsMapFile();

    // The edits are unsaved, so the load asks first; with the fixture's default of Cancel it would
    // not run.
    answer = Answer::Discard;
    chooseMenu("idMenuLoadFromChip", Then::Settle);
    ASSERT_NE(windowAsMapFile(), before);
    EXPECT_EQ(frame->history().editHistory().undoLabel(), "Undo Load Map From Chip");
    chooseMenu(wxID_UNDO, Then::Settle);
    EXPECT_EQ(windowAsMapFile(), before);
    EXPECT_EQ(graphs(frame->session().model()), beforeGraphs);
    EXPECT_EQ(text("ID_TEXTCTRL10"), "3.21");
    EXPECT_TRUE(named<wxCheckBox>(solenoidCellName(SolenoidRow::Park, 1))->GetValue());
    EXPECT_TRUE(markedModified()) << title();
}

TEST_F(EditHistoryWindow, SendMapToChipBacksUpWhatItOverwrites) {
    startController();
    // The controller holds map A; the window then sends map B over it.
    typeText("ID_TEXTCTRL10", "2.01");
    // The backup setting is turned on only further down, after this send, so the single backup
    // expected later belongs to the second send.
    chooseMenu("idMenuSendToChip", Then::Settle);
    // What `tcu-cli read` writes for the controller as it holds map A.
    MemoryImage memoryA{};
    const std::vector<uint8_t> memory = sim->memory();
    // std::copy does not check the target, so the simulator's memory must be no larger than
    // MemoryImage. Bytes it does not cover stay zero.
    std::copy(memory.begin(), memory.end(), memoryA.begin());
    // Written to a folder of its own, so it does not add to the listed backups. Its time is a
    // fixed 0, which is why only the contents of the two files are compared below.
    const BackupResult expected = backupMemoryImage(file("expected"), memoryA, 0);
    ASSERT_TRUE(expected.ok) << expected.reason;
    dragEconomyPoint();
    typeText("ID_TEXTCTRL10", "3.21");

    frame->backups().setBackupBeforeSend(true);
    chooseMenu("idMenuSendToChip", Then::Settle);
    const std::vector<BackupEntry> backups = listBackups(frame->backups().backupsFolderPath());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(frame->backups().lastBackupPath(), backups[0].path);
    // The backup matches map A although the controller now holds map B, which shows that the read
    // came before the write.
    EXPECT_EQ(fileBytes(backups[0].path), fileBytes(expected.path));
    const std::string status = testFrame()->statusBar()->GetStatusText(1).utf8_string();
    // The controller's first map left one setting unset; the backup notes it.
    EXPECT_EQ(status, "Send Map To Chip: done - backup " + backups[0].fileName +
                          "; 1 value the pages cannot show, noted in backups.log");
    EXPECT_NE(sim->memory(), memory) << "map B was sent after the backup";

    // Restore a backup opens a copy of it; the sent map is in no map file, so it asks first.
    answer = Answer::Discard;
    frame->backups().setBackupChooser([](const std::vector<BackupEntry>& listed) {
        // Takes the first entry, which is the newest. front() needs a list that is not empty,
        // which the size check above makes certain here.
        return std::optional<std::string>(listed.front().path);
    });
    chooseMenu("idMenuRestoreBackup", Then::Settle);
    EXPECT_EQ(windowAsMapFile(), fileBytes(backups[0].path));
    EXPECT_EQ(frame->history().editHistory().undoLabel(), "Undo Restore a backup");
}

TEST_F(EditHistoryWindow, ARestoredBackupOpensAsAnUntitledCopy) {
    const std::string folder = frame->backups().backupsFolderPath();
    LoadedMap read;
    read.model = defaultTuningModel();
    read.model.gearCount = 5;
    const BackupResult taken = writeBackup(folder, read, 1000000000);
    ASSERT_TRUE(taken.ok) << taken.reason;
    const std::vector<uint8_t> backupBytes = fileBytes(taken.path);
    // The title shows only the first 19 characters of the backup's file name. The ASSERT above
    // matters here, since front() on an empty list is undefined.
    const std::string stem = listBackups(folder).front().fileName.substr(0, 19);
    frame->backups().setBackupChooser([](const std::vector<BackupEntry>& listed) {
        return std::optional<std::string>(listed.front().path);
    });
    chooseMenu("idMenuRestoreBackup", Then::Settle);
    EXPECT_EQ(windowAsMapFile(), backupBytes);
    EXPECT_EQ(title(), "Quorvex Transmission Controller V1.06 - from backup " + stem);
    // An empty path is what makes the copy untitled: the next save has to ask for a name and
    // cannot write over the backup it came from.
    EXPECT_EQ(frame->session().filePath(), "");

    // Save after an edit asks for a name; the backups folder is left as the backup wrote it.
    typeText("ID_TEXTCTRL10", "3.21");
    path = file("copy.txt");
    fileDialogs = 0;
    chooseMenu("idMenuSaveMap", Then::Settle);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(title(), "Quorvex Transmission Controller V1.06 - " + testName() + "-copy.txt");
    EXPECT_EQ(fileBytes(taken.path), backupBytes);
    EXPECT_EQ(listBackups(folder).size(), 1u);
    answer = Answer::Save;
    typeText("ID_TEXTCTRL10", "3.22");
    // Answering Save to the guard's question is the other way to a save. It must report that the
    // action may go on, and it too must leave the backup's bytes alone.
    EXPECT_TRUE(frame->session().confirmDiscardChanges());
    EXPECT_EQ(fileBytes(taken.path), backupBytes);
}

TEST_F(EditHistoryWindow, TheBackupsFolderKeepsTheNewest) {
    startController();
    const std::string folder = frame->backups().backupsFolderPath();
    MemoryImage image{};
    // Fills the folder exactly to its limit, with times 86400 seconds, one day, apart so that the
    // order by age is clear. The send then adds one more, and one has to go.
    for (int day = 1; day <= static_cast<int>(kBackupsKept); ++day) {
        ASSERT_TRUE(backupMemoryImage(folder, image, 1000000000 + day * 86400).ok);
    }
    // The list runs from newest to oldest, so back() is the entry from day 1. Its name is noted
    // before the send, because the file should be gone afterwards.
    const std::string oldest = listBackups(folder).back().fileName;
    frame->backups().setBackupBeforeSend(true);
    chooseMenu("idMenuSendToChip", Then::Settle);
    const std::vector<BackupEntry> kept = listBackups(folder);
    EXPECT_EQ(kept.size(), kBackupsKept);
    EXPECT_EQ(kept.front().path, frame->backups().lastBackupPath());
    for (const BackupEntry& b : kept) EXPECT_NE(b.fileName, oldest);
}

TEST_F(EditHistoryWindow, AFailedBackupReadAsksWhetherToSendWithoutOne) {
    tcusim::SimOptions options;
    options.dumpLength = 500;  // the controller answers a dump with too few bytes
    startController(options);
    frame->backups().setBackupBeforeSend(true);
    typeText("ID_TEXTCTRL10", "3.21");
    // The order matters. Declining first leaves the controller's memory untouched, so the second
    // round still has a changed map to send; after a completed send, repeating it would not show
    // as a change in memory.
    for (bool sendAnyway : {false, true}) {
        SCOPED_TRACE(sendAnyway ? "send anyway" : "do not send");
        std::string asked;
        frame->backups().setQuestionAsker([&](const std::string& question, const std::string&) {
            asked = question;
            return sendAnyway;
        });
        const std::vector<uint8_t> memory = sim->memory();
        chooseMenu("idMenuSendToChip", Then::Settle);
        EXPECT_NE(asked.find("could not be read for a backup"), std::string::npos) << asked;
        EXPECT_EQ(sim->memory() != memory, sendAnyway) << "the controller was written";
        // Holds in both rounds: a dump that came back too short must not leave a backup file, even
        // when the user sends anyway.
        EXPECT_TRUE(listBackups(frame->backups().backupsFolderPath()).empty());
        EXPECT_TRUE(markedModified()) << "a send saves no map file: " << title();
        EXPECT_EQ(statusText(kControllerStateField),
                  sendAnyway ? "Controller: in step" : "Controller: not known");
    }
}

// Only a port that cannot be opened goes on without a backup; a backup that fails in any
// other way asks, as a failed read does.
TEST_F(EditHistoryWindow, OnlyAnUnusablePortSkipsTheBackupQuestion) {
    // The case without a port has to come first, while no simulator has been started; the second
    // case starts one and puts its path in the field.
    const struct {
        const char* name;
        bool portOpens;
        bool asks;
    } cases[] = {{"port cannot be opened", false, false}, {"backup throws", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.portOpens) {
            startController();
        } else {
            named<wxTextCtrl>("ID_TEXTCTRL4")->ChangeValue(file("no-such-port"));
        }
        frame->backups().setBackupBeforeSend(true);
        // Runs the real backup before throwing, so in the second case the failure comes after the
        // port has opened and has nothing to do with the connection.
        frame->backups().setBackupReader([](LinkContext& context, const std::string& folder) {
            BackupResult read = backupControllerCalibration(context, folder);
            throw std::runtime_error("the disk went away");
            return read;
        });
        std::string asked;
        frame->backups().setQuestionAsker([&](const std::string& question, const std::string&) {
            asked = question;
            return false;
        });
        // The first case has no simulator, so an empty vector takes the place of its memory; it is
        // compared only in the case that asks.
        const std::vector<uint8_t> memory = sim ? sim->memory() : std::vector<uint8_t>{};
        chooseMenu("idMenuSendToChip", Then::Settle);
        // `asked` stays empty unless the question was put, so it serves as both the flag and the
        // text.
        EXPECT_EQ(!asked.empty(), c.asks) << asked;
        if (c.asks) {
            EXPECT_NE(asked.find("the disk went away"), std::string::npos) << asked;
            EXPECT_EQ(sim->memory(), memory) << "declined: nothing was sent";
        } else {
            EXPECT_NE(statusText(1).find("Send Map To Chip"), std::string::npos) << statusText(1);
        }
    }
}

// A fresh controller holds values the pages cannot show: the backup notes them in the status
// bar and its log line, and no box stops the send.
TEST_F(EditHistoryWindow, AFreshControllersBackupNotesItsUnsetValuesWithoutABox) {
    startController();
    frame->backups().setBackupBeforeSend(true);
    const std::vector<uint8_t> fresh = sim->memory();
    chooseMenu("idMenuSendToChip", Then::Settle);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
    EXPECT_NE(sim->memory(), fresh) << "the map was sent";
    const std::vector<BackupEntry> backups = listBackups(frame->backups().backupsFolderPath());
    ASSERT_EQ(backups.size(), 1u);
    // Three values here, against one in the test that sends a map first: this controller has not
    // received a map before its backup is taken. The wording must also change from "value" to
    // "values".
    EXPECT_EQ(statusText(1), "Send Map To Chip: done - backup " + backups[0].fileName + "; 3 " +
                                 "values the pages cannot show, noted in backups.log");
    const std::vector<uint8_t> log =
        fileBytes(frame->backups().backupsFolderPath() + "/" + kBackupLogFileName);
    const std::string line(log.begin(), log.end());
    // Searching backwards from position 0 can match only at the start, so this checks that the log
    // begins with the backup's name.
    EXPECT_EQ(line.rfind(backups[0].fileName + ": ", 0), 0u) << line;
    EXPECT_NE(line.find("is not set on the controller"), std::string::npos) << line;
    EXPECT_NE(line.find("kept as shown"), std::string::npos) << line;
    // Control names begin with "ID_"; the note is meant for the user and must describe the setting
    // in words instead.
    EXPECT_EQ(line.find("ID_"), std::string::npos) << line;
}

TEST_F(EditHistoryWindow, TheBackupSettingIsKept) {
    frame->backups().setBackupBeforeSend(true);
    // Reads the settings file again from disk rather than asking the frame, which shows that the
    // change is written at once and not only when the window closes.
    EXPECT_EQ(SettingsFile::load(settingsFilePath()).value(kBackupBeforeSendKey), "true");
    // The menu item switches the setting over: it was just turned on, so choosing it once turns it
    // off, and the file must follow.
    chooseMenu("idMenuBackupBeforeSend", Then::Settle);
    EXPECT_FALSE(frame->backups().backupBeforeSend());
    EXPECT_EQ(SettingsFile::load(settingsFilePath()).value(kBackupBeforeSendKey), "false");
}

}  // namespace
