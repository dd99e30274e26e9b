// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calibration the window edits: the model, the Solenoids page's table and the settings
// that live in the page controls, whether it differs from the one last opened, saved, loaded
// or sent, and the handlers that replace or keep it whole: Load Map From Chip, Open Map from
// PC, Save Map To PC, Send Map To Chip and the question before unsaved changes are lost.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/control_settings.h"
#include "model/edit_history.h"
#include "model/solenoid_table_rules.h"
#include "model/tuning_model.h"
#include "pages/link_access.h"
#include "pages/page.h"
#include "transfers/verified_send.h"

class wxFrame;
class BackupController;
class LinkRunner;
class Notifier;

/** Caption of the messages about files that cannot be read or written. */
inline constexpr char kFileErrorCaption[] = "Error";

class CalibrationSession {
public:
    /** What the session reports; the window wires them to the edit history and the pages. */
    struct Events {
        /** A load or an open replaced the calibration: one undo step from `before`. */
        std::function<void(const std::string& step, const CalibrationState& before)> stepTaken;
        /** The calibration or its saved state changed: title, Undo / Redo, compare marks. */
        std::function<void()> changed;
        /** A load or an open is on screen: the window repaints and runs its page change. */
        std::function<void()> replaced;
    };

    /** `pages` are read and written as they are built; `link` runs the transfers. */
    CalibrationSession(wxFrame* frame, LinkRunner& runner, const PageList& pages, LinkAccess link);
    ~CalibrationSession();

    void setEvents(Events events) { m_events = std::move(events); }
    /** Where messages go. */
    Notifier& notifier() { return m_link.notifier(); }
    /** The start-up calibration counts as saved; from now on changes are tracked. */
    void startTracking();
    /** True once the start-up calibration is in place. */
    bool tracking() const { return m_saved != nullptr; }

    TuningModel& model() { return m_model; }
    const TuningModel& model() const { return m_model; }
    /** Ticks and enable states of the Solenoids page, captions and layouts of the PWM pages. */
    SolenoidTableState& solenoidTable() { return m_solenoidTable; }
    /** The settings that live in page controls, read from every page that holds some. */
    ControlSettings readControlSettings() const;
    /** Writes them back into those pages' controls without raising control events. */
    void writeControlSettings(const ControlSettings& settings);
    /** The calibration the window shows now: the model, the settings in the page controls and
     *  the Solenoids page. */
    CalibrationState currentCalibration() const;
    /** Puts an undone or redone calibration on screen. */
    void restore(const CalibrationState& state);
    /** Whether the calibration differs from the one last opened, saved or loaded. */
    bool calibrationModified() const { return isModified(currentCalibration()); }
    /** Whether `state` differs from the calibration last opened, saved or loaded. */
    bool isModified(const CalibrationState& state) const {
        return m_saved && m_saved->isModified(state);
    }
    /** Whether the controller holds the calibration on screen, as of the last send or load.
     *  Not known while the link is not connected; a link seen down forgets what the controller
     *  held, since the controller connected next may be another or may have been changed. */
    SavedStateTracker::Controller controllerState(const CalibrationState& current);
    /** Whether the link is connected and its line not lost (the worker's copy of its state). */
    bool linkUp();
    /** Path of the map file the calibration came from or went to; empty when none. */
    std::string filePath() const;

    /** The unit choice: the model's speed factor and every page's unit labels. */
    void selectUnits(bool imperial);

    /** What a map-file dialog asks for. */
    enum class MapFileDialog { Open, Save, Compare };
    /** Asks for a map file's path; nothing when the user cancels. */
    using MapPathAsker = std::function<std::optional<std::string>(MapFileDialog)>;
    /** Replaces the file dialogs (tests answer them); an empty function restores them. */
    void setMapPathAsker(MapPathAsker asker) { m_askMapPath = std::move(asker); }
    /** The file dialog, or the test's answer. */
    std::optional<std::string> askMapPath(MapFileDialog kind);

    enum class SaveChangesAnswer { Save, Discard, Cancel };
    /** Asks "Save the changes to the calibration?"; tests answer instead of a dialog. */
    using SaveChangesAsker = std::function<SaveChangesAnswer()>;
    void setSaveChangesAsker(SaveChangesAsker asker) { m_askSaveChanges = std::move(asker); }
    /** Before an action that replaces the calibration on screen: true when nothing unsaved
     *  would be lost, or the user saved it or chose to discard it; false for Cancel (or a save
     *  that did not happen), and nothing changed. */
    bool confirmDiscardChanges();

    /** The File menu's and the Main Setup button's "Load Map From Chip": asks about unsaved
     *  changes, then loadMapFromChip. */
    void onLoadMapFromChip();
    /** "Load Map From Chip" and "Load Map": connects first if needed, reads the controller's
     *  memory and puts it into the model and every control; the closing steps run even when
     *  no complete memory image came back. */
    void loadMapFromChip();
    /** "Open Map from PC": asks about unsaved changes and for a file, then openMapFromPc. */
    void onOpenMapFromPc();
    /** Opens the map file at `path` and puts it into the model and every control, writes
     *  "PC MAP.txt" and runs the page-change routine. A file that cannot be used is reported
     *  with its name and changes nothing; false then. */
    bool openMapFromPc(const std::string& path);
    /** "Restore a backup...": opens the backup at `path` as openMapFromPc does, but untitled
     *  ("from backup NAME"), so Save asks for a name and the backup is never written. */
    bool openBackupCopy(const std::string& path, const std::string& name);
    /** What the title names: the map file, or where an untitled copy came from. */
    std::string titleName() const { return m_saved ? m_saved->titleName() : std::string(); }
    /** "Save Map To PC As...": asks for a file, then saveMapToPc. */
    void onSaveMapToPc();
    /** "Save Map To PC" (Ctrl+S): writes the map file the calibration came from, or asks for
     *  one when it is untitled. */
    void onSaveMap();
    /** Rebuilds the solenoid masks, checks every field and writes the map file at `path`
     *  (".txt" added when the name has no extension); nothing is written when a field cannot
     *  be stored. The status bar says where the file went. False when nothing was saved. */
    bool saveMapToPc(const std::string& path);
    /** "Send Map To Chip": checks every field it sends, rebuilds the solenoid masks, takes a
     *  backup when `backups` says so, connects first if needed, then runs every page transfer
     *  in turn and, when `backups` says so, reads the controller back to verify and repair.
     *  "Send Changes To Chip" (Changes) writes only the bytes the controller does not hold. */
    void sendMapToChip(BackupController& backups, SendScope scope = SendScope::Everything);
    /** A page's transfer wrote part of the calibration into the controller. */
    void controllerWritten();

private:
    /** After a load, an open or an undo: the controls that follow the model and the solenoid
     *  table. */
    void showReplacedCalibration();
    /** Opens a map file; `copyName` empty opens it as the map file, else as an untitled copy
     *  that the title names so. */
    bool openMap(const std::string& path, const std::string& step, const std::string& copyName);

    wxFrame* m_frame;
    LinkRunner& m_runner;
    const PageList& m_pages;
    LinkAccess m_link;
    Events m_events;
    TuningModel m_model;
    SolenoidTableState m_solenoidTable;
    std::unique_ptr<SavedStateTracker> m_saved;
    MapPathAsker m_askMapPath;
    SaveChangesAsker m_askSaveChanges;
};
