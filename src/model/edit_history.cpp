// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/edit_history.h"

#include <utility>

#include "model/field_table.h"

namespace {

// The calibration fields of the model. A calibration field added to TuningModel belongs here.
template <class F, class... M>
void forEachModelField(F&& f, M&... m) {
    // Each line expands to one call of `f` with that field from every model passed, in the order
    // passed: two models for copying or comparing, three for laying a step over the current state.
    // The same list serves all three uses, so a field left out here would be neither copied,
    // compared nor undone.
    f(m.economyMap...);
    f(m.sportMap...);
    f(m.rpmMap...);
    f(m.ch6TpsCurve...);
    f(m.ch7TpsCurve...);
    f(m.ch8TpsCurve...);
    f(m.ch9TpsCurve...);
    f(m.ch6DutyCurve...);
    f(m.ch7DutyCurve...);
    f(m.ch8DutyCurve...);
    f(m.ch9DutyCurve...);
    f(m.spareCurve...);
    f(m.oilCalibrationCurves...);
    f(m.oilCompensationCurves...);
    f(m.gearCount...);
    f(m.lockupEnabled...);
    f(m.makeDigitalBits...);
}

// Restored with the calibration but not compared: the masks follow the Solenoids page at every
// save and send, and pulsesPerRevolution mirrors the speed-pulses choice.
template <class F, class... M>
void forEachModelCompanion(F&& f, M&... m) {
    // Kept apart from the list above so that sameCalibration can skip these two while copying and
    // undoing still carry them.
    f(m.solenoids...);
    f(m.pulsesPerRevolution...);
}

// The settings setting by setting, so a step's undo leaves the ones it did not change alone.
void takeChangedSettings(ControlSettings& out, const ControlSettings& from,
                         const ControlSettings& to) {
    for (const FieldRow& row : fieldTable()) {
        // Compares the step's two ends, not `out`: if the step changed only one gear ratio, only
        // that ratio is written and a final drive typed later stays.
        if (!sameSetting(row, from, to)) copySetting(row, to, out);
    }
}

void copyModelCalibration(const TuningModel& from, TuningModel& to) {
    // The target comes first, so the calls below must pass `to` before `from`.
    const auto assign = [](auto& target, const auto& source) { target = source; };
    forEachModelField(assign, to, from);
    forEachModelCompanion(assign, to, from);
    // The flag is raised in captured models as well; it is not among the compared fields, so it
    // does not make two states differ.
    to.tyreSettingsChanged = true;
}

// `current` with every field that differs between `from` and `to` set to its value in `to`:
// the change of one step, laid over whatever else changed since.
CalibrationState applyChange(const CalibrationState& current, const CalibrationState& from,
                             const CalibrationState& to) {
    // Nothing else changed since: the step's own end state, whole.
    if (current == from) return to;
    // Start from the current state, so whatever the step did not touch is carried through.
    CalibrationState out = current;
    const auto take = [](auto& target, const auto& a, const auto& b) {
        // The value is taken whole. If a step moved one dot of a curve and another dot of the same
        // curve changed since, undoing the step replaces both with the old curve.
        if (!(a == b)) target = b;
    };
    forEachModelField(take, out.model, from.model, to.model);
    // Compared between the step's two ends here, although a difference in these alone would not
    // have made push record the step.
    forEachModelCompanion(take, out.model, from.model, to.model);
    takeChangedSettings(out.settings, from.settings, to.settings);
    // The Solenoids page goes as one value: one changed tick brings back the whole table of that
    // moment.
    take(out.solenoids, from.solenoids, to.solenoids);
    return out;
}

}  // namespace

CalibrationState captureCalibration(const TuningModel& model, const ControlSettings& settings,
                                    const SolenoidTableState& solenoids) {
    // Only the calibration is copied: the drawing buffers hold thousands of points.
    CalibrationState state;
    // Starts from a default model, so members outside the two field lists keep their default
    // values.
    copyModelCalibration(model, state.model);
    state.settings = settings;
    state.solenoids = solenoids;
    return state;
}

bool sameCalibration(const CalibrationState& a, const CalibrationState& b) {
    bool same = true;
    // Once a difference is found, the remaining fields are still visited but `&&` skips their
    // comparison.
    forEachModelField([&same](const auto& x, const auto& y) { same = same && x == y; }, a.model,
                      b.model);
    return same && a.settings == b.settings && a.solenoids == b.solenoids;
}

void restoreCalibration(const CalibrationState& state, TuningModel& model,
                        ControlSettings& settings, SolenoidTableState& solenoids) {
    // Writes field by field into the window's own model, rather than assigning the whole model,
    // which would overwrite its drawing buffers with the empty ones of the state.
    copyModelCalibration(state.model, model);
    settings = state.settings;
    solenoids = state.solenoids;
}

// ---------------------------------------------------------------------------------------------

EditHistory::EditHistory(std::size_t depth) : m_depth(depth == 0 ? 1 : depth) {}

bool EditHistory::push(std::string name, CalibrationState before, CalibrationState after) {
    // Tested before the redo stack is cleared, so a click that changes nothing does not cost the
    // user the steps that could be redone.
    if (before == after) return false;
    m_undone.clear();
    // Added at the back and trimmed from the front: with a depth of 250, the 251st step pushes out
    // the oldest.
    m_done.push_back(Step{std::move(name), std::move(before), std::move(after)});
    while (m_done.size() > m_depth) m_done.pop_front();
    return true;
}

std::string EditHistory::undoLabel() const {
    return m_done.empty() ? "Undo" : "Undo " + m_done.back().name;
}

std::string EditHistory::redoLabel() const {
    return m_undone.empty() ? "Redo" : "Redo " + m_undone.back().name;
}

std::optional<EditRestore> EditHistory::undo(const CalibrationState& current) {
    if (m_done.empty()) return std::nullopt;
    Step step = std::move(m_done.back());
    m_done.pop_back();
    // Runs the step backwards, from `after` to `before`. The name is copied, not moved, because
    // the step goes on to the redo stack whole on the next line.
    EditRestore restore{step.name, applyChange(current, step.after, step.before)};
    m_undone.push_back(std::move(step));
    return restore;
}

std::optional<EditRestore> EditHistory::redo(const CalibrationState& current) {
    if (m_undone.empty()) return std::nullopt;
    Step step = std::move(m_undone.back());
    m_undone.pop_back();
    // The same step run forwards, from `before` to `after`.
    EditRestore restore{step.name, applyChange(current, step.before, step.after)};
    // No trimming is needed: push empties the redo stack, and undo and redo only move steps
    // across, so both stacks together never exceed the depth.
    m_done.push_back(std::move(step));
    return restore;
}

void EditHistory::clear() {
    m_done.clear();
    m_undone.clear();
}

// ---------------------------------------------------------------------------------------------

SavedStateTracker::SavedStateTracker(CalibrationState startUp) : m_reference(std::move(startUp)) {}

void SavedStateTracker::opened(const CalibrationState& state, const std::string& path) {
    // Sets the reference, path and untitled name together. m_controller is left alone, since
    // opening a file does not change what the controller holds.
    m_reference = state;
    m_path = path;
    m_untitled.clear();
}

void SavedStateTracker::saved(const CalibrationState& state, const std::string& path) {
    opened(state, path);
}

void SavedStateTracker::openedCopy(const CalibrationState& state, const std::string& name) {
    opened(state, "");
    // Must follow the call above, which clears the untitled name.
    m_untitled = name;
}

void SavedStateTracker::loaded(const CalibrationState& state) {
    m_reference = state;
    m_path.clear();
    m_untitled.clear();
    // A load settles both questions at once: the state is the reference for the modified mark and
    // the known content of the controller.
    m_controller = state;
}

void SavedStateTracker::sent(const CalibrationState& state) {
    // The reference stays, so a map with unsaved edits is still marked as modified after a send.
    m_controller = state;
}

void SavedStateTracker::controllerUnknown() {
    m_controller.reset();
}

void SavedStateTracker::partWritten(const CalibrationState& current) {
    // When the controller already matches `current`, writing part of it changes nothing and the
    // knowledge is kept. Otherwise the result is a mix that neither state describes, so it is
    // forgotten.
    if (m_controller && controller(current) != Controller::InStep) m_controller.reset();
}

bool SavedStateTracker::isModified(const CalibrationState& current) const {
    return current != m_reference;
}

SavedStateTracker::Controller SavedStateTracker::controller(const CalibrationState& current) const {
    if (!m_controller) return Controller::NotKnown;
    if (current == *m_controller) return Controller::InStep;
    // Reached only when the exact comparison fails. The controller's state goes first, as
    // ControllerMatch expects; with no match function set, the answer is Differs.
    return m_match && m_match(*m_controller, current) ? Controller::InStep : Controller::Differs;
}

std::string controllerStateText(SavedStateTracker::Controller state) {
    switch (state) {
        case SavedStateTracker::Controller::InStep:
            return "Controller: in step";
        case SavedStateTracker::Controller::Differs:
            return "Controller: differs";
        case SavedStateTracker::Controller::NotKnown:
            // Leaves the switch for the shared return below, which also covers a value outside the
            // enumeration.
            break;
    }
    return "Controller: not known";
}

std::string windowTitle(const std::string& title, const std::string& filePath, bool modified) {
    std::string text = title;
    if (!filePath.empty()) {
        // Either separator: a path typed on Windows may use both.
        const std::size_t cut = filePath.find_last_of("/\\");
        // For "maps/economy.txt" the cut is at 4 and the name starts at 5, giving "economy.txt"; a
        // path without a separator is shown whole.
        text += " - " + (cut == std::string::npos ? filePath : filePath.substr(cut + 1));
    }
    if (modified) text += " *";
    return text;
}
