#pragma once
// The one main window: notebook of eleven pages built from the page layouts, menus, timers.

#include <wx/frame.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>

#include "link/controller_link.h"
#include "link/link_worker.h"
#include "model/notifier.h"
#include "model/tuning_model.h"

class wxNotebook;
class wxTextCtrl;
class MainSetupPage;
class PortPicker;

/** Message boxes for the window; tests swap in a RecordingNotifier. */
class MessageBoxNotifier : public Notifier {
public:
    void showMessage(const std::string& text, const std::string& caption) override;
};

struct FrameOptions {
    /** Port name put into the port field after start-up (demo mode's simulator), if any. */
    std::string portOverride;
};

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
    PortPicker& portPicker() { return *m_portPicker; }
    MainSetupPage& mainSetup() { return *m_mainSetup; }
    bool frameReady() const { return m_frameReady; }

    /** Road-speed offset of the shift-map graphs in km/h (scrolled by "<<" and ">>"). */
    int speedOffset() const { return m_speedOffset; }
    void setSpeedOffset(int offset) { m_speedOffset = offset; }

    bool liveReading() const { return m_liveReading; }
    void setLiveReading(bool on) { m_liveReading = on; }

    // Handlers, public so tests can drive them as menu commands would.
    void onQuit();
    void connectToController();
    void disconnect();
    void onMetricUnits();
    void onImperialUnits();
    void onEnableTips(bool enable);
    void onWebsite();
    void onDisclaimer();

    /** Every tool tip the layouts give, whether tips are switched on or not. */
    const std::map<wxWindow*, wxString>& toolTips() const { return m_toolTips; }

    /**
     * Runs a controller operation on the link worker and returns when it is over. The window
     * keeps painting meanwhile; if the operation takes more than a moment its input is
     * disabled until the end. Messages the operation left are shown afterwards.
     */
    void runOnLink(LinkWorker::Operation operation);

    /** Relabels the four "Read/Stop" buttons. */
    void setReadStopLabels(const wxString& label);

private:
    void buildPages();
    void buildMenus();
    void bindEvents();
    void collectToolTips(wxWindow* window);
    void applyUnits(bool imperial);
    void onLiveTimer(wxTimerEvent& event);
    void onShortcutTimer(wxTimerEvent& event);

    TuningModel m_model;
    LinkWorker m_worker;
    MessageBoxNotifier m_messageBoxes;
    Notifier* m_notifier = &m_messageBoxes;

    wxNotebook* m_notebook = nullptr;
    wxTextCtrl* m_portField = nullptr;
    std::unique_ptr<MainSetupPage> m_mainSetup;
    std::unique_ptr<PortPicker> m_portPicker;
    wxTimer liveTimer;
    wxTimer shortcutTimer;

    /** Every tool tip of the layouts; tips are switched on by giving them back. */
    std::map<wxWindow*, wxString> m_toolTips;

    int m_speedOffset = 0;
    bool m_liveReading = false;
    bool m_frameReady = false;
};
