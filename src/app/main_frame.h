#pragma once
// The one main window: notebook of eleven pages built from the page layouts, menus, timers.

#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/backups.h"
#include "graphs/graph_edit_state.h"
#include "graphs/shift_map_editor.h"
#include "link/controller_link.h"
#include "link/link_worker.h"
#include "live/live_frame.h"
#include "model/control_settings.h"
#include "model/edit_history.h"
#include "model/notifier.h"
#include "model/solenoid_table_rules.h"
#include "model/tuning_model.h"
#include "pages/link_access.h"

class wxNotebook;
class wxPanel;
class wxStatusBar;
class A650ePage;
class ErrLogPage;
class GraphPage;
class LiveStream;
class wxGauge;
class wxTextCtrl;
class wxBookCtrlEvent;
class wxEventFilter;
class wxMenuItem;
struct GraphPageLink;
class InputSetupPage;
class MainSetupPage;
class OilCompensationPage;
class PortPicker;
class PwmSolenoidsPage;
class RpmShiftPage;
class ShiftMapPage;
class SolenoidsPage;
struct NotebookPage;

/** Message boxes for the window; tests swap in a RecordingNotifier. */
class MessageBoxNotifier : public Notifier {
public:
    void showMessage(const std::string& text, const std::string& caption) override;
};

struct FrameOptions {
    /** Port name put into the port field after start-up and offered first by the port
     *  drop-down (demo mode's simulator), if any. */
    std::string portOverride;
};

/** Loads a page's layout into `notebook`. A layout that does not load is a broken build: the
 *  program stops with a message naming the page rather than show an empty page. */
wxPanel* loadPageLayout(wxWindow* notebook, const NotebookPage& page);

class gearBoxControllerFrame : public wxFrame, public EditListener {
public:
    gearBoxControllerFrame(wxWindow* parent, wxWindowID id, const FrameOptions& options = {});
    ~gearBoxControllerFrame() override;

    TuningModel& model() { return m_model; }
    /** The link, for inspection while no controller operation runs. */
    const ControllerLink& link() const { return m_worker.link(); }
    Notifier& notifier() { return *m_notifier; }
    /** Replaces where messages go (tests record them instead of showing boxes). */
    void setNotifier(Notifier* notifier) { m_notifier = notifier ? notifier : &m_messageBoxes; }
    wxNotebook* notebook() const { return m_notebook; }
    wxStatusBar* statusBar() const { return m_statusBar; }
    MainSetupPage& mainSetup() { return *m_mainSetup; }
    SolenoidsPage& solenoids() { return *m_solenoids; }
    /** Ticks and enable states of the Solenoids page, captions and layouts of the PWM pages. */
    SolenoidTableState& solenoidTable() { return m_solenoidTable; }
    ShiftMapPage& economyMap() { return *m_economyMap; }
    ShiftMapPage& sportMap() { return *m_sportMap; }
    A650ePage& a650e() { return *m_a650e; }
    InputSetupPage& inputSetup() { return *m_inputSetup; }
    OilCompensationPage& oilCompensation() { return *m_oilCompensation; }
    PortPicker& portPicker();
    bool frameReady() const { return m_frameReady; }

    /** The settings that live in page controls, read from Main Setup, A650E and Input Setup. */
    ControlSettings readControlSettings() const;
    /** Writes them back into those pages' controls without raising control events. */
    void writeControlSettings(const ControlSettings& settings);

    bool liveReading() const { return m_liveReading; }
    void setLiveReading(bool on) { m_liveReading = on; }
    /** The live stream while live reading is on (its counters outlive it). */
    std::shared_ptr<const LiveStream> liveStream() const { return m_live; }
    GraphPage& graph() { return *m_graph; }

    /** "Read/Stop" (Main Setup, Economy, Sport, RPM Shift): switches the live stream on (start-live
     *  sequence, buttons "Stop Reading") or off (stop-live sequence, "Start Reading"). */
    void onReadStop();
    /** Ends the live or graph stream without its stop sequence, for the operations that send
     *  their own quit bytes or close the port (Disconnect, Quit); the buttons say "Start Reading"
     *  and "Start". Returns whether live reading was on. */
    bool endStreams();
    /** One liveTimer tick: shows the live stream's newest frame, drives the Graph page and notices
     *  a stream that ended by itself. Does nothing while an operation runs. */
    void onLiveTick();
    /** One shortcutTimer tick: a held S, M, P, A, I, O or E key brings its page to the front. */
    void onShortcutTick();
    /** The page shortcuts act only while the window is active, no operation holds the input off
     *  and the keyboard focus is not in a text field. */
    bool pageShortcutsEnabled();
    /** How soon shown live frames reached the fields: from the read that completed a frame to
     *  its values written into the fields. */
    struct LiveDisplayStats {
        unsigned long long frames = 0;  ///< frames shown
        double totalLatencyMs = 0;
        double maxLatencyMs = 0;
    };
    const LiveDisplayStats& liveDisplayStats() const { return m_liveDisplayStats; }
    void resetLiveDisplayStats() { m_liveDisplayStats = {}; }

    // Handlers, public so tests can drive them as menu commands would.
    void onQuit();
    void connectToController();
    void disconnect();
    void onMetricUnits();
    void onImperialUnits();
    void onEnableTips(bool enable);
    void onWebsite();
    void onDisclaimer();
    /** "Transfer" of the Economy or Sport Map page: connects first if needed, then sends the
     *  map. */
    void transferShiftMap(ShiftMapKind kind);
    /** "Transfer" of the RPM Shift page: connects first if needed, then sends the table. */
    void transferRpmMap();
    /** "Send Map To Chip": checks every field it sends, rebuilds the solenoid masks, connects
     *  first if needed, then runs every page transfer in turn. */
    void sendMapToChip();

    /** The notebook's page-change routine for the page shown; a load and an open run it too. */
    void onPageChanged();
    /** "Load Map From Chip" and "Load Map": connects first if needed, reads the controller's
     *  memory and puts it into the model and every control; the closing steps run even when
     *  no complete memory image came back. */
    void loadMapFromChip();
    /** What a map-file dialog asks for. */
    enum class MapFileDialog { Open, Save, Compare };
    /** Asks for a map file's path; nothing when the user cancels. */
    using MapPathAsker = std::function<std::optional<std::string>(MapFileDialog)>;
    /** Replaces the file dialogs (tests answer them); an empty function restores them. */
    void setMapPathAsker(MapPathAsker asker);
    /** "Open Map from PC": asks for a file, then openMapFromPc. */
    void onOpenMapFromPc();
    /** Opens the map file at `path` and puts it into the model and every control, writes
     *  "PC MAP.txt" and runs the page-change routine. A file that cannot be used is reported
     *  with its name and changes nothing; false then. */
    bool openMapFromPc(const std::string& path);
    /** "Save Map To PC": asks for a file, then saveMapToPc. */
    void onSaveMapToPc();
    /** Rebuilds the solenoid masks, checks every field and writes the map file at `path`;
     *  nothing is written when a field cannot be stored. False when nothing was saved. */
    bool saveMapToPc(const std::string& path);

    /** Every tool tip the layouts give, whether tips are switched on or not. */
    const std::map<wxWindow*, wxString>& toolTips() const { return m_toolTips; }

    /**
     * Runs a controller operation on the link worker and returns its result when it is over.
     * The window keeps painting meanwhile and progress reaches the gauges; if the operation
     * takes more than a moment the frame's input is disabled until the end. Messages the
     * operation left are shown afterwards and the status bar tells the outcome; `what` names
     * the operation there ("Connect", "Transfer").
     */
    template <class F>
    auto runOnLink(F operation, const std::string& what = "") {
        auto future = m_worker.submit(std::move(operation), linkSubmitOptions());
        waitForLink([&future] {
            return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        auto result = future.get();
        finishLinkOperation(what, result.status, result.messages);
        return result;
    }
    /** True while a controller operation runs and the user's input is held off. */
    bool linkInputBlocked() const { return m_linkInputBlocked; }
    /** The link worker (streams, stop requests, state). */
    LinkWorker& linkWorker() { return m_worker; }

    /** Relabels the four "Read/Stop" buttons. */
    void setReadStopLabels(const wxString& label);

    // Undo and redo, the unsaved-changes guard and backups (main_frame_history.cpp).

    /** The calibration the window shows now: the model, the settings in the page controls and
     *  the Solenoids page. */
    CalibrationState currentCalibration() const;
    /** A graph edit begins: the calibration before it is kept for its undo step. */
    void editStarted() override;
    /** The graph edit is over: recorded as one undo step when it changed the calibration. */
    void editFinished(const std::string& step) override;
    const EditHistory& editHistory() const { return m_history; }
    /** Edit / Undo and Edit / Redo. A text field with its own undo takes Undo first. */
    void onUndo();
    void onRedo();
    /** Whether the calibration differs from the one last opened, saved, loaded or sent. */
    bool calibrationModified() const;
    /** Writes the title (file name, modified mark) and the Undo / Redo items afresh. */
    void refreshEditState();

    enum class SaveChangesAnswer { Save, Discard, Cancel };
    /** Asks "Save the changes to the calibration?"; tests answer instead of a dialog. */
    using SaveChangesAsker = std::function<SaveChangesAnswer()>;
    void setSaveChangesAsker(SaveChangesAsker asker);
    /** A yes/no question (text, caption); true for yes. Tests answer instead of a dialog. */
    using QuestionAsker = std::function<bool(const std::string&, const std::string&)>;
    void setQuestionAsker(QuestionAsker asker);
    /** Before an action that replaces the calibration on screen: true when nothing unsaved
     *  would be lost, or the user saved it or chose to discard it; false for Cancel (or a save
     *  that did not happen), and nothing changed. */
    bool confirmDiscardChanges();
    /** The File menu's and the Main Setup button's "Load Map From Chip": asks about unsaved
     *  changes, then loadMapFromChip. */
    void onLoadMapFromChip();
    /** Quits without asking (the review modes, or after the question was answered). */
    void quitWithoutAsking();

    /** "Restore a backup...": asks about unsaved changes, lists the backups and opens the one
     *  chosen as Open Map from PC would. */
    void onRestoreBackup();
    /** Picks one of the listed backups (newest first); nothing when the user cancels. */
    using BackupChooser =
        std::function<std::optional<std::string>(const std::vector<BackupEntry>&)>;
    void setBackupChooser(BackupChooser chooser);
    /** Where backups go; the XDG data folder unless a test puts them elsewhere. */
    void setBackupsFolder(std::string folder) { m_backupsFolder = std::move(folder); }
    const std::string& backupsFolderPath() const { return m_backupsFolder; }
    /** Settings / "Back up the controller before sending": kept in the settings file. */
    bool backupBeforeSend() const { return m_backupBeforeSend; }
    void setBackupBeforeSend(bool on);
    /** The backup the last Send Map To Chip took, if any. */
    const std::string& lastBackupPath() const { return m_lastBackupPath; }

private:
    // Link plumbing (main_frame_link.cpp).
    SubmitOptions linkSubmitOptions();
    void waitForLink(const std::function<bool()>& ready);
    void finishLinkOperation(const std::string& what, LinkStatus status,
                             const LinkMessages& messages);
    /** Sets a gauge named by an operation's progress, clamped to the gauge's range. */
    void setGaugeFromLink(const Progress& progress);
    /** Shows the connection state and, when not empty, the last operation's outcome. */
    void refreshStatusBar(const std::string& outcome);

    void buildPages(const FrameOptions& options);
    void buildMenus();
    void buildStatusBar();
    void bindEvents();
    /** What the pages get for their controller operations. */
    LinkAccess linkAccess();
    void collectToolTips(wxWindow* window);
    void applyUnits(bool imperial);
    /** Shows the link's state in the status bar's first field. */
    void showConnection();
    void onLiveTimer(wxTimerEvent& event);
    void onShortcutTimer(wxTimerEvent& event);
    // Live data (main_frame_live.cpp).
    void bindLiveEvents();
    void unbindLiveEvents();
    GraphPageLink graphPageLink();
    void showLiveFrame();
    /** Writes the read-outs of the frame shown last into the controls of notebook page `page`:
     *  the read-outs of pages not shown wait until their page comes to the front. */
    void showReadouts(int page);
    void onNotebookPageChanged(wxBookCtrlEvent& event);
    // Map files and loads (main_frame_maps.cpp).
    /** After a load or an open replaced the calibration: the controls that follow the model
     *  and the solenoid table (gear count, Solenoids and PWM pages, oil curve fits). */
    void showReplacedCalibration();
    /** The file dialog, or the test's answer. */
    std::optional<std::string> askMapPath(MapFileDialog kind);
    // Undo and backups (main_frame_history.cpp).
    void buildEditMenus(wxMenuBar* bar);
    /** The main notebook's page that holds `window`, or wxNOT_FOUND. */
    int notebookPageOf(wxWindow* window) const;
    void bindEditEvents();
    /** A page control changed (any control event inside the notebook, seen before its
     *  handlers run): records its step, or refreshes the title for typed text, once the
     *  handlers are done. */
    void noticeControlEvent(wxEvent& event);
    /** Records a step from `before` to the calibration on screen now. */
    void recordStep(const std::string& name, const CalibrationState& before);
    /** Puts an undone or redone state on screen. */
    void showRestored(const EditRestore& restored, const std::string& verb);
    /** On the link before Send Map To Chip: reads the controller into a backup. False when the
     *  send must not go ahead (no connection, or the user declined to send without one). */
    bool backupBeforeSending();

    TuningModel m_model;
    /** What the Solenoids page shows; clicks, map-file opens and loads all change it. */
    SolenoidTableState m_solenoidTable;
    /** Selection and drag state shared by every graph panel, as the graphs share one pick. */
    GraphEditState m_graphEdit;
    bool m_linkInputBlocked = false;
    LinkWorker m_worker;
    MessageBoxNotifier m_messageBoxes;
    Notifier* m_notifier = &m_messageBoxes;

    wxNotebook* m_notebook = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    std::unique_ptr<MainSetupPage> m_mainSetup;
    std::unique_ptr<SolenoidsPage> m_solenoids;
    std::unique_ptr<ShiftMapPage> m_economyMap;
    std::unique_ptr<ShiftMapPage> m_sportMap;
    std::unique_ptr<PwmSolenoidsPage> m_pwmSolenoids;
    std::unique_ptr<RpmShiftPage> m_rpmShift;
    std::unique_ptr<A650ePage> m_a650e;
    std::unique_ptr<InputSetupPage> m_inputSetup;
    std::unique_ptr<OilCompensationPage> m_oilCompensation;
    std::unique_ptr<ErrLogPage> m_errLog;
    std::unique_ptr<GraphPage> m_graph;
    wxTimer liveTimer;
    wxTimer shortcutTimer;

    /** Asks for map-file paths: the file dialogs, or what a test put in their place. */
    MapPathAsker m_askMapPath;

    /** Every tool tip of the layouts; tips are switched on by giving them back. */
    std::map<wxWindow*, wxString> m_toolTips;

    bool m_liveReading = false;
    std::shared_ptr<LiveStream> m_live;
    LiveBlinkState m_blink;
    unsigned long long m_liveSequence = 0;  ///< of the live frame shown last
    /** A control that shows a live read-out, and the notebook page it stands on. */
    template <class Control, class Which>
    struct LiveControl {
        Control* control;
        Which which;
        int page;
    };
    std::vector<LiveControl<wxTextCtrl, LiveReadout>> m_liveTexts;
    std::vector<LiveControl<wxGauge, LiveGauge>> m_liveGauges;
    std::vector<LiveControl<wxTextCtrl, LiveBlink>> m_liveColours;
    std::optional<LiveReadouts> m_liveReadouts;  ///< of the live frame shown last
    bool m_streamGoneLastTick = false;
    bool m_inLiveTick = false;
    LiveDisplayStats m_liveDisplayStats;
    bool m_frameReady = false;

    EditHistory m_history;
    std::unique_ptr<SavedStateTracker> m_saved;
    /** The calibration when the running graph edit began. */
    std::optional<CalibrationState> m_editBefore;
    /** The calibration as of the last step, undo, open, load or typed text: what a control
     *  change is measured against. */
    CalibrationState m_lastSeen;
    bool m_titleRefreshPending = false;
    std::unique_ptr<wxEventFilter> m_controlWatcher;
    wxMenuItem* m_undoItem = nullptr;
    wxMenuItem* m_redoItem = nullptr;
    wxMenuItem* m_backupItem = nullptr;
    SaveChangesAsker m_askSaveChanges;
    QuestionAsker m_askQuestion;
    BackupChooser m_chooseBackup;
    std::string m_backupsFolder;
    std::string m_settingsPath;
    bool m_backupBeforeSend = true;
    std::string m_lastBackupPath;

    // Replaying a log written by tcu-cli log (main_frame_replay.cpp). The rows take the path
    // live frames take (read-outs, gauges, colours, live dots, Graph page chart); nothing of a
    // replay touches the link.
public:
    /** Asks for the log to replay; nothing when the user cancels. */
    using ReplayPathAsker = std::function<std::optional<std::string>()>;
    /** Replaces the file dialog (tests answer it); an empty function restores it. */
    void setReplayPathAsker(ReplayPathAsker asker);
    /** The clock that paces a replay; tests set their own. An empty function restores it. */
    using ReplayWallClock = std::function<std::chrono::steady_clock::time_point()>;
    void setReplayWallClock(ReplayWallClock clock);
    /** "Replay log...": asks for a file, then startReplay. */
    void onReplayLog();
    /** Replays the log at `path` from its start at the Graph page's speed. Refused with a
     *  message while live reading or the graph stream runs, or when the file is not such a
     *  log; a replay already running then goes on. Starting live reading or the graph stream
     *  ends a replay. */
    bool startReplay(const std::string& path);
    /** Ends the replay; the read-outs and dots keep the last row shown. */
    void stopReplay();
    bool replaying() const { return m_replay != nullptr; }

private:
    struct ReplaySession;
    /** A liveTimer tick of the replay: the clock moves by the wall time since the last tick
     *  and the newest due row is shown. */
    void replayTick();
    /** Shows row `row` of the replay when one became due (after a seek the Graph page chart
     *  starts again at the left edge), then the replay controls and the status bar. */
    void showReplayStep(std::optional<size_t> row, bool sought);
    void replayPauseOrPlay();
    void replaySeek(double seconds);
    void replaySetSpeed(int factor);
    /** Shows one live frame's values: read-outs of the page shown, every live dot, the oil and
     *  selector values. Frames of the live stream and rows of a replay both come here. */
    void showLiveValues(const LiveValues& values);
    std::shared_ptr<ReplaySession> m_replay;
    ReplayPathAsker m_askReplayPath;
    ReplayWallClock m_replayNow;

    // Comparing with another map file (main_frame_compare.cpp). The file is opened read-only:
    // every graph draws its lines in grey under the current ones, and the Main Setup and A650E
    // fields whose value differs are tinted, with the other value in their tool tip.
public:
    /** "Compare with map file...": asks for a file, then compareWithMapFile. */
    void onCompareWithMapFile();
    /** Compares the calibration on screen with the map file at `path`; nothing of the
     *  calibration changes. A file that cannot be used is reported with its name and any
     *  comparison shown before stays; false then. */
    bool compareWithMapFile(const std::string& path);
    /** "Stop comparing": the graphs lose the grey lines, the fields their tint and tool tip. */
    void stopComparing();
    /** Tints the fields that differ now; refreshEditState runs it after every edit, step,
     *  undo, open and load. */
    void refreshComparison();
    /** The compared file's calibration, or nullptr while not comparing. */
    const TuningModel* comparedModel() const;

private:
    struct Comparison;
    /** Appends "Compare with map file..." and "Stop comparing" and binds them. */
    void addCompareMenuItems(wxMenu* file);
    /** Sets the calibration every graph draws in grey (nullptr for none). */
    void setComparisonOnGraphs(const TuningModel* other);
    /** Gives the tinted fields back their colours and the layout's tool tips. */
    void clearComparisonTints();
    std::shared_ptr<Comparison> m_comparison;
};
