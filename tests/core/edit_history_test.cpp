// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/edit_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/map_file.h"
#include "link/load_from_chip.h"
#include "link/memory_items.h"
#include "model/notifier.h"
#include "transfers/send_plan.h"

namespace {

// What the window holds: the model, the settings its controls show and the Solenoids page.
struct Window {
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
    SolenoidTableState table;

    CalibrationState capture() const { return captureCalibration(model, settings, table); }
    void restore(const CalibrationState& state) {
        restoreCalibration(state, model, settings, table);
    }
};

using Edit = std::function<void(Window&)>;

// A map file of a calibration unlike the start-up one, opened as Open Map from PC opens it.
void openEditedMapFile(Window& w) {
    TuningModel m = defaultTuningModel();
    m.gearCount = 5;
    m.economyMap[1][2] = {300, 100};
    m.solenoids.parkMask = 0x21;
    ControlSettings s;
    s.finalDriveRatio = "3.9";
    s.tyreWidthIndex = 7;
    const MapFileEncoding file = encodeMapFile(m, s);
    ASSERT_TRUE(file.ok) << file.message;
    const MapFileOpen opened = decodeMapFile(file.bytes, "edited.txt", w.model, w.settings);
    ASSERT_TRUE(opened.ok) << opened.error;
    applyOpenedMap(opened.map, w.model, w.settings, w.table);
}

// Load Map From Chip of a controller that holds another calibration.
void loadFromController(Window& w) {
    TuningModel m = defaultTuningModel();
    m.sportMap[0][1] = {200, 150};
    m.solenoids.driveMask2 = 0x06;
    m.solenoids.accPressMask = 0x20;
    ControlSettings s;
    s.gearRatios[2] = "1.5";
    s.a650eTicked = true;
    RecordingNotifier notifier;
    MemoryImage image{};
    for (const MemoryWrite& write : memoryWritesFor(m, s, notifier))
        image[write.address] = static_cast<uint8_t>(write.value);
    LoadedMap loaded = loadedMapFrom(image, w.model, w.settings, w.table);
    w.model = std::move(loaded.model);
    w.settings = std::move(loaded.settings);
    w.table = std::move(loaded.solenoids);
}

struct StepCase {
    const char* name;
    Edit edit;
};

const std::vector<StepCase>& stepCases() {
    static const std::vector<StepCase> cases = {
        // A drag moves several points between press and release: one step.
        {"drag on Economy Map",
         [](Window& w) {
             for (int x = 0; x < 5; ++x) w.model.economyMap[0][1].x += 10;
             w.model.economyMap[0][2].y -= 30;
         }},
        {"Set Curve",
         [](Window& w) { w.model.oilCompensationCurves[15] = w.model.oilCompensationCurves[0]; }},
        // "Acc Press" CH3 takes the channel out of every gear row: many cells and masks change.
        {"click on Solenoids",
         [](Window& w) {
             clickSolenoidCell(w.table, w.model.solenoids, SolenoidRow::Drive1, 3, true);
             clickSolenoidCell(w.table, w.model.solenoids, SolenoidRow::AccPress, 3, true);
         }},
        {"Open Map from PC", openEditedMapFile},
        {"Load Map From Chip", loadFromController},
    };
    return cases;
}

TEST(EditHistory, UndoAndRedoEachKindOfStep) {
    for (const StepCase& c : stepCases()) {
        SCOPED_TRACE(c.name);
        Window w;
        // An earlier step, so undo has to stop at the right one.
        EditHistory history;
        CalibrationState start = w.capture();
        w.model.rpmMap[0][0].y += 20;
        history.push("drag on RPM Shift", start, w.capture());

        const CalibrationState before = w.capture();
        c.edit(w);
        const CalibrationState after = w.capture();
        ASSERT_TRUE(history.push(c.name, before, after));
        EXPECT_EQ(history.undoLabel(), std::string("Undo ") + c.name);
        EXPECT_EQ(history.redoLabel(), "Redo");

        const auto undone = history.undo(w.capture());
        ASSERT_TRUE(undone);
        EXPECT_EQ(undone->name, c.name);
        w.restore(undone->state);
        EXPECT_TRUE(w.capture() == before);
        EXPECT_EQ(w.model.solenoids, before.model.solenoids);
        EXPECT_EQ(history.undoLabel(), "Undo drag on RPM Shift");
        EXPECT_EQ(history.redoLabel(), std::string("Redo ") + c.name);

        const auto redone = history.redo(w.capture());
        ASSERT_TRUE(redone);
        w.restore(redone->state);
        EXPECT_TRUE(w.capture() == after);
        EXPECT_EQ(w.model.solenoids, after.model.solenoids);
        EXPECT_FALSE(history.canRedo());
    }
}

// The text fields keep their own undo: a value typed after a step is not taken back with it,
// while what the step itself changed is.
TEST(EditHistory, UndoTakesBackOnlyWhatTheStepChanged) {
    Window w;
    EditHistory history;
    const CalibrationState beforeDrag = w.capture();
    w.model.economyMap[0][1].x += 25;
    history.push("drag on Economy Map", beforeDrag, w.capture());
    w.settings.gearRatios[1] = "2.5";  // typed
    w.model.gearCount = 4;             // a gear-count button

    w.restore(history.undo(w.capture())->state);
    EXPECT_EQ(w.model.economyMap, beforeDrag.model.economyMap);
    EXPECT_EQ(w.settings.gearRatios[1], "2.5");
    EXPECT_EQ(w.model.gearCount, 4);

    // An open replaced the ratio: undoing the open takes the ratio back, typed or not.
    Window o;
    const CalibrationState beforeOpen = o.capture();
    openEditedMapFile(o);
    history.push("Open Map from PC", beforeOpen, o.capture());
    o.settings.finalDriveRatio = "4.1";
    o.settings.a650eText(A650eField::Slope21) = "1400";  // no map file holds the slopes
    o.restore(history.undo(o.capture())->state);
    EXPECT_EQ(o.settings.finalDriveRatio, beforeOpen.settings.finalDriveRatio);
    EXPECT_EQ(o.settings.a650eText(A650eField::Slope21), "1400");
    EXPECT_EQ(o.model.gearCount, beforeOpen.model.gearCount);
}

TEST(EditHistory, KeepsTheNewestStepsAndDropsTheOldest) {
    constexpr int kSteps = static_cast<int>(kEditHistoryDepth) + 30;
    static_assert(kEditHistoryDepth >= 200, "at least 200 steps are kept");
    Window w;
    EditHistory history;
    std::vector<CalibrationState> states{w.capture()};
    for (int i = 1; i <= kSteps; ++i) {
        w.model.rpmMap[0][0].x = i;
        states.push_back(w.capture());
        history.push("step " + std::to_string(i), states[i - 1], states[i]);
    }
    EXPECT_EQ(history.undoCount(), kEditHistoryDepth);
    int undone = 0;
    while (auto r = history.undo(w.capture())) {
        w.restore(r->state);
        ++undone;
    }
    EXPECT_EQ(undone, static_cast<int>(kEditHistoryDepth));
    // The oldest 30 steps are gone: undo stops at the state after step 30.
    EXPECT_EQ(w.model.rpmMap[0][0].x, 30);
    EXPECT_EQ(history.undoLabel(), "Undo");
    EXPECT_EQ(history.redoLabel(), "Redo step 31");
    EXPECT_EQ(history.redoCount(), kEditHistoryDepth);
}

TEST(EditHistory, ANewStepDropsWhatCouldBeRedone) {
    Window w;
    EditHistory history;
    const CalibrationState s0 = w.capture();
    w.model.ch6DutyCurve[1].y = 100;
    const CalibrationState s1 = w.capture();
    history.push("drag on PWM Solenoids", s0, s1);
    w.model.ch6DutyCurve[2].y = 120;
    history.push("drag on PWM Solenoids", s1, w.capture());
    w.restore(history.undo(w.capture())->state);
    w.restore(history.undo(w.capture())->state);
    EXPECT_EQ(history.redoCount(), 2u);

    w.model.sportMap[0][0].x += 5;
    EXPECT_TRUE(history.push("drag on Sport Map", s0, w.capture()));
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.redo(w.capture()));
    EXPECT_EQ(history.redoLabel(), "Redo");
    w.restore(history.undo(w.capture())->state);
    EXPECT_TRUE(w.capture() == s0);
    EXPECT_FALSE(history.canUndo());
}

TEST(EditHistory, AStepThatChangedNothingIsNotRecorded) {
    Window w;
    EditHistory history;
    const CalibrationState s = w.capture();
    // A click on a graph without a move, or one that only redrew.
    w.model.curveScratchCount = 77;
    EXPECT_FALSE(history.push("drag on Economy Map", s, w.capture()));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo(w.capture()));
}

// What counts as the calibration, and what is drawing, live or a unit choice.
TEST(CalibrationState, EqualityComparesTheCalibrationOnly) {
    struct Case {
        const char* what;
        Edit edit;
        bool differs;
    };
    const Case cases[] = {
        {"economyMap", [](Window& w) { w.model.economyMap[2][0].y += 1; }, true},
        {"sportMap", [](Window& w) { w.model.sportMap[0][3].x -= 1; }, true},
        {"rpmMap", [](Window& w) { w.model.rpmMap[1][1].y = 7; }, true},
        {"ch9TpsCurve", [](Window& w) { w.model.ch9TpsCurve[0].x = 3; }, true},
        {"ch7DutyCurve", [](Window& w) { w.model.ch7DutyCurve[1].y = 3; }, true},
        {"spareCurve", [](Window& w) { w.model.spareCurve[0].y = 3; }, true},
        {"oilCalibrationCurves", [](Window& w) { w.model.oilCalibrationCurves[4].x = 9; }, true},
        {"oilCompensationCurves", [](Window& w) { w.model.oilCompensationCurves[19].y = 9; }, true},
        {"gearCount", [](Window& w) { w.model.gearCount = 6; }, true},
        {"lockupEnabled", [](Window& w) { w.model.lockupEnabled = true; }, true},
        {"makeDigitalBits", [](Window& w) { w.model.makeDigitalBits = 4; }, true},
        {"a ratio field", [](Window& w) { w.settings.gearRatios[7] = "1.01"; }, true},
        {"an A650E field", [](Window& w) { w.settings.a650eText(A650eField::Slope32) = "251"; },
         true},
        {"a choice", [](Window& w) { w.settings.converterTeethIndex = 0; }, true},
        {"a solenoid cell", [](Window& w) { w.table.cell(SolenoidRow::Eb2, 9).ticked = true; },
         true},
        {"a PWM caption", [](Window& w) { w.table.pwmPage(7).caption = "Accumulator"; }, true},
        {"curveScratch", [](Window& w) { w.model.curveScratch[5].y = 1; }, false},
        {"curveScratchCount", [](Window& w) { w.model.curveScratchCount = 200; }, false},
        {"oilCurveScratch3", [](Window& w) { w.model.oilCurveScratch3[0].x = 1; }, false},
        {"speedMarker", [](Window& w) { w.model.speedMarker[0].x = 100; }, false},
        {"speedFactor", [](Window& w) { w.model.speedFactor = 0.621f; }, false},
        {"imperialUnits", [](Window& w) { w.model.imperialUnits = true; }, false},
        {"tyre values",
         [](Window& w) {
             w.model.tyreDiameter = 600;
             w.model.tyreWidth = 205;
             w.model.tyreSettingsChanged = false;
         },
         false},
        {"pulsesPerRevolution", [](Window& w) { w.model.pulsesPerRevolution = 9; }, false},
        // Rebuilt from the Solenoids page before every save and send.
        {"solenoid masks", [](Window& w) { w.model.solenoids.parkMask = 3; }, false},
    };
    const CalibrationState base = Window{}.capture();
    for (const Case& c : cases) {
        Window w;
        c.edit(w);
        EXPECT_EQ(w.capture() != base, c.differs) << c.what;
    }
}

TEST(CalibrationState, RestoreKeepsDrawingAndUnits) {
    Window w;
    const CalibrationState metric = w.capture();
    w.model.economyMap[0][0].x += 40;
    w.model.imperialUnits = true;
    w.model.speedFactor = 0.621f;
    w.model.curveScratch[3] = {1, 2};
    w.model.tyreSettingsChanged = false;
    w.restore(metric);
    EXPECT_EQ(w.model.economyMap, metric.model.economyMap);
    EXPECT_TRUE(w.model.imperialUnits);
    EXPECT_FLOAT_EQ(w.model.speedFactor, 0.621f);
    EXPECT_EQ(w.model.curveScratch.size(), static_cast<size_t>(curveScratchLength));
    EXPECT_EQ(w.model.curveScratch[3], (Point{1, 2}));
    EXPECT_TRUE(w.model.tyreSettingsChanged);
}

TEST(SavedStateTracker, ModifiedFollowsTheStateNotTheHandlers) {
    Window w;
    SavedStateTracker tracker(w.capture());
    EditHistory history;
    EXPECT_FALSE(tracker.isModified(w.capture()));

    const CalibrationState before = w.capture();
    w.model.economyMap[0][1].x += 10;
    history.push("drag on Economy Map", before, w.capture());
    EXPECT_TRUE(tracker.isModified(w.capture()));
    w.restore(history.undo(w.capture())->state);
    EXPECT_FALSE(tracker.isModified(w.capture())) << "undone back to the saved state";
    w.restore(history.redo(w.capture())->state);
    EXPECT_TRUE(tracker.isModified(w.capture()));

    tracker.saved(w.capture(), "/home/tech/maps/economy.txt");
    EXPECT_FALSE(tracker.isModified(w.capture()));
    EXPECT_EQ(tracker.filePath(), "/home/tech/maps/economy.txt");
    // Undoing past the save differs from the file.
    w.restore(history.undo(w.capture())->state);
    EXPECT_TRUE(tracker.isModified(w.capture()));

    // A send leaves the file's state alone; the controller holds what was sent.
    using Controller = SavedStateTracker::Controller;
    EXPECT_EQ(tracker.controller(w.capture()), Controller::NotKnown);
    tracker.sent(w.capture());
    EXPECT_TRUE(tracker.isModified(w.capture()));
    EXPECT_EQ(tracker.controller(w.capture()), Controller::InStep);
    EXPECT_EQ(tracker.filePath(), "/home/tech/maps/economy.txt");
    loadFromController(w);
    EXPECT_EQ(tracker.controller(w.capture()), Controller::Differs);
    tracker.controllerUnknown();
    EXPECT_EQ(tracker.controller(w.capture()), Controller::NotKnown);
    // A page's transfer writes part of what is on screen: in step stays in step; a controller
    // that differed holds a mix afterwards, so an undo must not bring "in step" back.
    tracker.sent(w.capture());
    tracker.partWritten(w.capture());
    EXPECT_EQ(tracker.controller(w.capture()), Controller::InStep);
    const CalibrationState inController = w.capture();
    w.model.economyMap[0][1].x += 10;
    tracker.partWritten(w.capture());
    EXPECT_EQ(tracker.controller(w.capture()), Controller::NotKnown);
    w.restore(inController);
    EXPECT_EQ(tracker.controller(w.capture()), Controller::NotKnown);
    tracker.loaded(w.capture());
    EXPECT_FALSE(tracker.isModified(w.capture()));
    EXPECT_EQ(tracker.controller(w.capture()), Controller::InStep);
    EXPECT_EQ(tracker.filePath(), "");
    tracker.opened(w.capture(), "sport.txt");
    EXPECT_EQ(tracker.filePath(), "sport.txt");
}

TEST(SavedStateTracker, WindowTitle) {
    const std::string base = "Quorvex Transmission Controller V1.06";
    struct Case {
        std::string path;
        bool modified;
        std::string title;
    };
    const Case cases[] = {
        {"", false, base},
        {"", true, base + " *"},
        {"/home/tech/maps/economy.txt", false, base + " - economy.txt"},
        {"/home/tech/maps/economy.txt", true, base + " - economy.txt *"},
        {"C:\\maps\\sport.txt", true, base + " - sport.txt *"},
        {"plain.txt", false, base + " - plain.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowTitle(base, c.path, c.modified), c.title)
            << c.path << (c.modified ? " modified" : "");
    }
}

}  // namespace

// "In step" means the controller holds what a send of the screen writes: dots within the step
// their bytes keep and a ratio typed with a trailing zero are the same calibration to it; a
// fitted curve's dot is not, nor is a field it refuses.
TEST(SavedStateTracker, InStepWithWhatTheControllerCannotTellApart) {
    using Controller = SavedStateTracker::Controller;
    Window w;
    w.model.economyMap[0][1].x = 712;
    w.settings.gearRatios[1] = "2.10";
    SavedStateTracker tracker(w.capture());
    tracker.setControllerMatch(ControllerMatchCache());
    tracker.sent(w.capture());
    const CalibrationState sent = w.capture();

    struct Case {
        const char* what;
        std::function<void(Window&)> change;
        Controller expected;
    };
    const Case cases[] = {
        {"shift dot within its step", [](Window& x) { x.model.economyMap[0][1].x = 710; },
         Controller::InStep},
        {"ratio as a file gives it back", [](Window& x) { x.settings.gearRatios[1] = "2.1"; },
         Controller::InStep},
        {"reference oil curve", [](Window& x) { x.model.oilCompensationCurves[17].y += 10; },
         Controller::InStep},
        {"shift dot a step away", [](Window& x) { x.model.economyMap[0][1].x = 705; },
         Controller::Differs},
        {"duty dot within its step", [](Window& x) { x.model.ch8DutyCurve[1].x = 2; },
         Controller::Differs},
        {"a ratio it refuses", [](Window& x) { x.settings.gearRatios[1] = "2,1"; },
         Controller::Differs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.restore(sent);
        c.change(w);
        EXPECT_EQ(tracker.controller(w.capture()), c.expected);
    }
    // A page's transfer into a controller that holds the screen's equal keeps it in step.
    w.restore(sent);
    w.model.economyMap[0][1].x = 714;
    tracker.partWritten(w.capture());
    EXPECT_EQ(tracker.controller(w.capture()), Controller::InStep);
}
