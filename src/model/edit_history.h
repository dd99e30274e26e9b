// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undo and redo of the calibration, and whether the calibration on screen is the one last opened,
// saved, loaded or sent.
//
// A step keeps the calibration before and after it. Only the calibration counts: the drawing
// buffers (curveScratch, the oil curve caches), the speed marker, the unit choice (speedFactor,
// imperialUnits) and the tyre values the shift maps work out from the Main Setup fields are not
// compared and never restored, so an undo neither flips the units nor touches a drawing. The row
// masks of model.solenoids are restored with the step but not compared: every save and every
// send rebuilds them from the Solenoids page, so the page's ticks decide what they hold. The
// error log and the firmware version are what the controller reported, not calibration.
//
// Window use:
//   press:    before = captureCalibration(model, readControlSettings(), table);
//   release:  history.push("drag on Economy Map", before, captureCalibration(...));
//   Undo:     if (auto r = history.undo(captureCalibration(...))) {
//                 restoreCalibration(r->state, model, settings, table);
//                 writeControlSettings(settings); showReplacedCalibration(); Refresh();
//             }
//   title:    windowTitle(base, tracker.fileName(), tracker.isModified(current))

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "model/control_settings.h"
#include "model/solenoid_table_rules.h"
#include "model/tuning_model.h"

/** The calibration the window shows: the model, the settings held in page controls and the
 *  Solenoids page with the PWM pages' functions. */
struct CalibrationState {
    /** Only the calibration is filled in: the drawing buffers and the speed marker are empty,
     *  so this is no model to draw from. restoreCalibration keeps the window's own. */
    TuningModel model;
    ControlSettings settings;
    SolenoidTableState solenoids;
};

/** A copy of the calibration parts of the window's data (the drawing buffers are not copied). */
CalibrationState captureCalibration(const TuningModel& model, const ControlSettings& settings,
                                    const SolenoidTableState& solenoids);

/** True when both hold the same calibration (see the top of this header for what counts). */
bool sameCalibration(const CalibrationState& a, const CalibrationState& b);
inline bool operator==(const CalibrationState& a, const CalibrationState& b) {
    return sameCalibration(a, b);
}
inline bool operator!=(const CalibrationState& a, const CalibrationState& b) {
    return !sameCalibration(a, b);
}

/** Puts `state`'s calibration in place: every calibration field and the solenoid masks of the
 *  model, the settings and the Solenoids page. The drawing buffers, the speed marker and the
 *  unit choice stay; tyreSettingsChanged is set so the shift maps work out the tyre again. The
 *  caller then writes the settings into the controls and refreshes the pages. */
void restoreCalibration(const CalibrationState& state, TuningModel& model,
                        ControlSettings& settings, SolenoidTableState& solenoids);

/** The most steps EditHistory keeps; the oldest go first. */
constexpr std::size_t kEditHistoryDepth = 250;

/** What an undo or redo puts on screen. */
struct EditRestore {
    std::string name;        ///< the step, e.g. "drag on Economy Map"
    CalibrationState state;  ///< to hand to restoreCalibration
};

/**
 * The undo and redo stacks. A step records the calibration before and after one edit (a whole
 * drag, a "Set Curve", a solenoid-table click with what its rules changed, an open or a load).
 *
 * An undo puts back what the step changed and nothing else: a field the step left alone keeps
 * its current value, so a ratio typed after a drag (the text field keeps its own undo) survives
 * undoing the drag. Each field of the settings, each graph and each scalar counts on its own;
 * the Solenoids page counts as one. Redo does the same the other way.
 */
class EditHistory {
public:
    explicit EditHistory(std::size_t depth = kEditHistoryDepth);

    /** Records a step and drops what could be redone. A step that changed no calibration is
     *  not recorded: returns false and leaves the stacks as they were. */
    bool push(std::string name, CalibrationState before, CalibrationState after);

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    /** "Undo " + the step's name, or "Undo" when there is nothing to undo. */
    std::string undoLabel() const;
    /** "Redo " + the step's name, or "Redo" when there is nothing to redo. */
    std::string redoLabel() const;

    /** Takes back the newest step; `current` is the calibration on screen now. Nothing when
     *  there is no step. */
    std::optional<EditRestore> undo(const CalibrationState& current);
    /** Makes the newest undone step again. Nothing when there is none. */
    std::optional<EditRestore> redo(const CalibrationState& current);

    std::size_t undoCount() const { return m_done.size(); }
    std::size_t redoCount() const { return m_undone.size(); }
    void clear();

private:
    struct Step {
        std::string name;
        CalibrationState before;
        CalibrationState after;
    };
    std::size_t m_depth;
    std::deque<Step> m_done;    // newest at the back
    std::deque<Step> m_undone;  // newest undo at the back
};

/**
 * The calibration last opened from or saved to a map file, loaded from or sent to the
 * controller, and the map file it belongs to. At start-up the start-up calibration counts as
 * saved, without a file.
 */
class SavedStateTracker {
public:
    explicit SavedStateTracker(CalibrationState startUp);

    /** Open Map from PC and Save Map To PC: `state` is the file's; the title names `path`. */
    void opened(const CalibrationState& state, const std::string& path);
    void saved(const CalibrationState& state, const std::string& path);
    /** A restored backup: `state` is shown untitled, so Save asks for a name; it counts as
     *  saved, as the backup holds it. The title shows `name` ("from backup ..."). */
    void openedCopy(const CalibrationState& state, const std::string& name);
    /** Load Map From Chip: the controller's calibration; no map file holds it. */
    void loaded(const CalibrationState& state);
    /** Send Map To Chip finished: the controller holds `state`. The map file is as it was, so
     *  the saved state does not change. */
    void sent(const CalibrationState& state);
    /** A send that did not finish: what the controller holds is not known. */
    void controllerUnknown();
    /** Part of `current` was written into the controller (a page's transfer, done or not).
     *  Unless the controller was known to hold `current`, it now holds a mix of the two. */
    void partWritten(const CalibrationState& current);

    /** Whether `current` differs from the calibration last opened or saved (or loaded). */
    bool isModified(const CalibrationState& current) const;
    /** Path of the map file the calibration was last opened from or saved to; empty after a
     *  load, a restored backup and at start-up. */
    const std::string& filePath() const { return m_path; }
    /** What the title names: the map file, or what an untitled copy came from. */
    const std::string& titleName() const { return m_path.empty() ? m_untitled : m_path; }

    /** Whether the controller holds the calibration on screen, as of the last send or load:
     *  in step when `current` is the calibration it holds, or one the controller match cannot
     *  tell from it (a dot within the step its bytes keep, "3.260" for "3.26"). */
    enum class Controller { NotKnown, InStep, Differs };
    Controller controller(const CalibrationState& current) const;
    /** Tells whether the controller, holding the first calibration, holds the second as well;
     *  without it only the same calibration counts. */
    using ControllerMatch = std::function<bool(const CalibrationState&, const CalibrationState&)>;
    void setControllerMatch(ControllerMatch match) { m_match = std::move(match); }

private:
    CalibrationState m_reference;
    std::string m_path;
    std::string m_untitled;
    std::optional<CalibrationState> m_controller;
    ControllerMatch m_match;
};

/** "Controller: in step", "Controller: differs" or "Controller: not known". */
std::string controllerStateText(SavedStateTracker::Controller state);

/** Told when an edit in the window begins and when it is over, so that the window records the
 *  whole edit (a drag from press to release, a typed value, a key step) as one step. */
class EditListener {
public:
    virtual ~EditListener() = default;
    /** Before the first change of the edit. A second call before editFinished is ignored. */
    virtual void editStarted() = 0;
    /** After the edit; `step` names it, e.g. "drag on Economy Map". */
    virtual void editFinished(const std::string& step) = 0;
};

/** The window title: `title`, then " - " and the file name (without its folder) when there is
 *  a file, then " *" while the calibration differs from the saved one:
 *  "Quorvex Transmission Controller V1.06 - economy.txt *". */
std::string windowTitle(const std::string& title, const std::string& filePath, bool modified);
