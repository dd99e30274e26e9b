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

#include "graphs/graph_edit_state.h"
#include "graphs/shift_map_editor.h"
#include "link/controller_link.h"
#include "link/link_worker.h"
#include "live/live_frame.h"
#include "model/control_settings.h"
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

class gearBoxControllerFrame : public wxFrame {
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
    enum class MapFileDialog { Open, Save };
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
};
