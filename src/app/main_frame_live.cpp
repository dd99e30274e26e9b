// Live data in the window: "Read/Stop", the liveTimer that shows the live stream's newest
// frame (read-outs on the page shown, marks on every graph) and drives the Graph page and a
// replay, the end of a stream that lost its line, and the keyboard page shortcuts of the
// shortcutTimer.

#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>

#include "app/main_frame.h"
#include "app/page_table.h"
#include "graphs/oil_curve_panel.h"
#include "live/live_streams.h"
#include "pages/graph_page.h"
#include "pages/input_setup_page.h"
#include "pages/main_setup_page.h"
#include "pages/oil_compensation_page.h"
#include "pages/pwm_solenoids_page.h"
#include "pages/rpm_shift_page.h"
#include "pages/shift_map_page.h"
#include "pages/xrc_lookup.h"

namespace {

// Keys of the page shortcuts, in the order they are tested; of several keys held, the last
// one's page is shown.
const struct {
    char key;
    PageIndex page;
} kPageShortcuts[] = {
    {'S', kPageSportMap},   {'M', kPageMainSetup},       {'P', kPagePwm},        {'A', kPageA650e},
    {'I', kPageInputSetup}, {'O', kPageOilCompensation}, {'E', kPageEconomyMap},
};

wxColour toColour(const Rgb& c) {
    return wxColour(c.red, c.green, c.blue);
}

}  // namespace

void gearBoxControllerFrame::bindLiveEvents() {
    auto pageOf = [this](wxWindow* control) { return notebookPageOf(control); };
    for (const LiveTextControl& row : kLiveTextControls) {
        auto* field = findControl<wxTextCtrl>(m_notebook, row.control);
        m_liveTexts.push_back({field, row.readout, pageOf(field)});
    }
    for (const LiveGaugeControl& row : kLiveGaugeControls) {
        auto* gauge = findControl<wxGauge>(m_notebook, row.control);
        m_liveGauges.push_back({gauge, row.gauge, pageOf(gauge)});
    }
    for (const LiveColourControl& row : kLiveColourControls) {
        auto* field = findControl<wxTextCtrl>(m_notebook, row.control);
        m_liveColours.push_back({field, row.pair, pageOf(field)});
    }
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &gearBoxControllerFrame::onNotebookPageChanged,
                     this);
    auto readStop = [this] { onReadStop(); };
    m_mainSetup->onReadStop(readStop);
    m_economyMap->onReadStop(readStop);
    m_sportMap->onReadStop(readStop);
    m_rpmShift->onReadStop(readStop);
}

void gearBoxControllerFrame::unbindLiveEvents() {
    m_notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &gearBoxControllerFrame::onNotebookPageChanged,
                       this);
}

void gearBoxControllerFrame::onNotebookPageChanged(wxBookCtrlEvent& event) {
    // The channel notebook of the PWM page sends its page changes up through this one.
    if (event.GetEventObject() == m_notebook) showReadouts(event.GetSelection());
    event.Skip();
}

GraphPageLink gearBoxControllerFrame::graphPageLink() {
    GraphPageLink link;
    link.worker = &m_worker;
    link.takeOverLiveReading = [this] {
        const bool wasOn = m_liveReading;
        if (wasOn) setReadStopLabels("Start Reading");
        m_liveReading = false;
        m_live.reset();
        return wasOn;
    };
    link.notifier = [this]() -> Notifier& { return *m_notifier; };
    link.replay.open = [this] { onReplayLog(); };
    link.replay.pauseOrPlay = [this] { replayPauseOrPlay(); };
    link.replay.stop = [this] { stopReplay(); };
    link.replay.speed = [this](int factor) { replaySetSpeed(factor); };
    link.replay.seek = [this](double seconds) { replaySeek(seconds); };
    return link;
}

void gearBoxControllerFrame::onReadStop() {
    if (!m_liveReading) {
        // The fields show the vehicle again: a replay gives way.
        stopReplay();
        setReadStopLabels("Stop Reading");
        m_liveReading = true;
        // One stream at a time. A graph stream still running unplotted gives way without its
        // stop sequence: the start-live sequence switches the controller over.
        if (m_worker.streaming()) m_worker.stopStream(false);
        if (m_graph->streaming()) m_graph->streamEnded();
        m_live = std::make_shared<LiveStream>();
        m_liveSequence = 0;
        m_worker.startStream(m_live);
    } else {
        setReadStopLabels("Start Reading");
        m_liveReading = false;
        if (m_live) m_worker.stopStream();  // the stop-live sequence
        m_live.reset();
    }
}

bool gearBoxControllerFrame::endStreams() {
    const bool liveWasOn = m_liveReading;
    if (m_worker.streaming()) m_worker.stopStream(false);
    m_live.reset();
    m_liveReading = false;
    setReadStopLabels("Start Reading");
    if (m_graph->streaming()) m_graph->streamEnded();
    return liveWasOn;
}

void gearBoxControllerFrame::onLiveTimer(wxTimerEvent&) {
    // A stream can lose the line between operations; the status bar follows. The state is the
    // worker's copy: reading it never touches the port.
    showConnection();
    onLiveTick();
}

void gearBoxControllerFrame::onLiveTick() {
    // The port belongs to the running operation. A message box below runs its own event loop,
    // in which further ticks must not start.
    if (m_worker.busy() || m_inLiveTick) return;
    m_inLiveTick = true;
    for (const auto& message : m_worker.takeStreamMessages()) {
        m_notifier->showMessage(message.text, message.caption);
    }
    // A stream ends by itself only when its line failed (its message was just shown). Switching
    // streams leaves "not streaming" visible for a moment between the two jobs on the worker,
    // so a stream counts as gone when two ticks in a row find none.
    const bool gone = !m_worker.streaming() && (m_live || m_graph->streaming());
    if (gone && m_streamGoneLastTick) {
        if (m_liveReading) setReadStopLabels("Start Reading");
        m_liveReading = false;
        m_live.reset();
        if (m_graph->streaming()) m_graph->streamEnded();
    }
    m_streamGoneLastTick = gone;
    if (m_live) showLiveFrame();
    m_graph->onTimer();
    replayTick();
    m_inLiveTick = false;
}

void gearBoxControllerFrame::showLiveFrame() {
    const auto latest = m_live->latest();
    if (!latest || latest->sequence == m_liveSequence) return;
    m_liveSequence = latest->sequence;
    showLiveValues(latest->frame);
    const double latencyMs =
        std::chrono::duration<double, std::milli>(StreamClock::now() - latest->receivedAt).count();
    ++m_liveDisplayStats.frames;
    m_liveDisplayStats.totalLatencyMs += latencyMs;
    m_liveDisplayStats.maxLatencyMs = std::max(m_liveDisplayStats.maxLatencyMs, latencyMs);
}

void gearBoxControllerFrame::showLiveValues(const LiveValues& v) {
    const LiveReadouts r =
        liveReadouts(v, LiveUnits{m_model.speedFactor, m_model.imperialUnits}, m_blink);

    // The page shown gets the read-outs now, the others when they come to the front.
    m_liveReadouts = r;
    showReadouts(m_notebook->GetSelection());

    // The graphs mark the operating point; each repaints itself when its mark moved.
    m_economyMap->setLive(v.liveSpeed, v.liveTps);
    m_sportMap->setLive(v.liveSpeed, v.liveTps);
    m_rpmShift->setLive(r.text(LiveReadout::Rpm), v.liveTps);
    m_pwmSolenoids->setLiveTps(v.liveTps);
    m_oilCompensation->setLive(OilLiveValues{v.oilSensorRaw, v.oilTemperature,
                                             v.converterCompensation, v.lineCompensation,
                                             v.accumulatorCompensation});
    for (int selector = 1; selector <= 4; ++selector) {
        m_inputSetup->setSelectorReading(selector, v.selectorReading[selector - 1]);
    }
}

void gearBoxControllerFrame::showReadouts(int page) {
    if (!m_liveReadouts) return;
    const LiveReadouts& r = *m_liveReadouts;
    // Only what changed is written: an unchanged field is not redrawn.
    for (const auto& t : m_liveTexts) {
        if (t.page != page) continue;
        const wxString text = wxString::FromUTF8(r.text(t.which));
        if (t.control->GetValue() != text) t.control->ChangeValue(text);
    }
    for (const auto& g : m_liveGauges) {
        if (g.page == page && g.control->GetValue() != r.gauge(g.which))
            g.control->SetValue(r.gauge(g.which));
    }
    for (const auto& c : m_liveColours) {
        const wxColour colour = toColour(r.colour(c.which));
        if (c.page == page && c.control->GetBackgroundColour() != colour) {
            c.control->SetBackgroundColour(colour);
            c.control->Refresh();
        }
    }
}

void gearBoxControllerFrame::onShortcutTimer(wxTimerEvent&) {
    onShortcutTick();
}

bool gearBoxControllerFrame::pageShortcutsEnabled() {
    // Keys typed into a field, into another program or while an operation holds the input
    // off are not page shortcuts.
    if (m_linkInputBlocked || !IsActive()) return false;
    return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) == nullptr;
}

void gearBoxControllerFrame::onShortcutTick() {
    if (!pageShortcutsEnabled()) return;
    int page = -1;
    for (const auto& shortcut : kPageShortcuts) {
        if (wxGetKeyState(static_cast<wxKeyCode>(shortcut.key))) page = shortcut.page;
    }
    // Selecting raises the page-change event, as a click on the tab does.
    if (page >= 0 && m_notebook->GetSelection() != page) m_notebook->SetSelection(page);
}
