// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/graph_page.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "graphs/graph_chart_panel.h"
#include "graphs/paint_window.h"
#include "graphs/wx_conversions.h"
#include "live/live_streams.h"
#include "live/log_replay.h"
#include "model/notifier.h"
#include "pages/xrc_lookup.h"

namespace {

// Check boxes of channels 0 to 11.
const char* const kChannelBoxes[kGraphChannelCount] = {
    "ID_CHECKBOX174", "ID_CHECKBOX175", "ID_CHECKBOX176", "ID_CHECKBOX177",
    "ID_CHECKBOX178", "ID_CHECKBOX179", "ID_CHECKBOX180", "ID_CHECKBOX181",
    "ID_CHECKBOX182", "ID_CHECKBOX183", "ID_CHECKBOX184", "ID_CHECKBOX185"};

// Graphs whose paint stops the plotting: both shift maps, the RPM map, channel 6's throttle
// graph and the compensation graph.
const char* const kGraphsThatStopPlotting[] = {"ID_PANEL2", "ID_PANEL8", "ID_PANEL20", "ID_PANEL29",
                                               "ID_PANEL40"};

using SteadyClock = std::chrono::steady_clock;

long long millisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

std::optional<std::string> askWithSaveDialog(wxWindow* parent, const std::string& folder,
                                             const std::string& name) {
    wxFileDialog dialog(parent, _("Save graph log"), wxString::FromUTF8(folder),
                        wxString::FromUTF8(name), "Graph logs (*.csv)|*.csv|All files|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
}

}  // namespace

GraphPage::GraphPage(wxWindow* page, GraphPageLink link)
    : Page(page),
      m_link(std::move(link)),
      m_page(page),
      m_notebook(notebookOf(page)),
      m_errLogPage(findControl<wxWindow>(m_notebook, "ID_PANEL49")),
      m_start(findControl<wxButton>(page, "ID_BUTTON16")),
      m_clear(findControl<wxButton>(page, "ID_BUTTON34")),
      m_save(findControl<wxButton>(page, "ID_BUTTON35")),
      m_spacing(findControl<wxSlider>(page, "ID_SLIDER1")),
      m_log(findControl<wxTextCtrl>(page, "ID_TEXTCTRL44")),
      m_fileName(findControl<wxTextCtrl>(page, "ID_TEXTCTRL81")),
      m_replayOpen(findControl<wxButton>(page, "ID_BUTTON_REPLAY_LOG")),
      m_replaySpeed(findControl<wxChoice>(page, "ID_CHOICE_REPLAY_SPEED")),
      m_replayPosition(findControl<wxSlider>(page, "ID_SLIDER_REPLAY_POSITION")),
      m_replayPause(findControl<wxButton>(page, "ID_BUTTON_REPLAY_PAUSE")),
      m_replayStop(findControl<wxButton>(page, "ID_BUTTON_REPLAY_STOP")) {
    for (int i = 0; i < kGraphChannelCount; ++i) {
        m_channels[i] = findControl<wxCheckBox>(page, kChannelBoxes[i]);
    }
    m_chart = std::make_unique<GraphChartPanel>(findControl<wxWindow>(page, "ID_PANEL54"));

    m_start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onStartStop(); });
    m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onClear(); });
    m_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSave(); });
    keepPaintAttributes(m_page);
    m_page->Bind(wxEVT_PAINT, &GraphPage::onPagePaint, this);

    // Replay controls: the window's actions, each run only when the window gave one.
    auto run = [](const std::function<void()>& action) {
        return [action](wxCommandEvent&) {
            if (action) action();
        };
    };
    m_replayOpen->Bind(wxEVT_BUTTON, run(m_link.replay.open));
    m_replayPause->Bind(wxEVT_BUTTON, run(m_link.replay.pauseOrPlay));
    m_replayStop->Bind(wxEVT_BUTTON, run(m_link.replay.stop));
    m_replaySpeed->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (m_link.replay.speed) m_link.replay.speed(replaySpeed());
    });
    m_replayPosition->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
        if (m_link.replay.seek) m_link.replay.seek(m_replayPosition->GetValue() / 10.0);
    });
    m_replayPosition->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) {
        m_replayThumbHeld = true;
        event.Skip();
    });
    m_replayPosition->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent& event) {
        m_replayThumbHeld = false;
        event.Skip();
    });
    showReplay({});

    // Handlers of other windows, unbound again in the destructor. A paint handler bound here
    // runs before the graph's own (handlers bound later run first) and passes the event on.
    m_errLogPage->Bind(wxEVT_ENTER_WINDOW, &GraphPage::onErrLogEnter, this);
    for (const char* name : kGraphsThatStopPlotting) {
        wxWindow* graph = findControl<wxWindow>(m_notebook, name);
        graph->Bind(wxEVT_PAINT, &GraphPage::onGraphPaint, this);
        m_watchedGraphs.push_back(graph);
    }
}

GraphPage::~GraphPage() {
    m_page->Unbind(wxEVT_PAINT, &GraphPage::onPagePaint, this);
    m_errLogPage->Unbind(wxEVT_ENTER_WINDOW, &GraphPage::onErrLogEnter, this);
    for (wxWindow* graph : m_watchedGraphs) {
        graph->Unbind(wxEVT_PAINT, &GraphPage::onGraphPaint, this);
    }
}

void GraphPage::onStartStop() {
    if (m_graphLogging) {
        endStream(GraphStreamEnd::Stop);
        m_start->SetLabel("Start");
        m_sweep.restartAtLeftEdge();
        return;
    }
    // The line is the controller's again: a replay gives way.
    if (m_link.replay.stop) m_link.replay.stop();
    startLog(kAllGraphChannels);
    m_start->SetLabel("Stop");

    // One stream at a time on the line. The live stream is ended without its stop sequence:
    // the graph start's prefix stops it. A graph stream still running unplotted simply gives
    // way to the new one.
    const bool liveWasOn = m_link.streams.takeOver();
    m_stream = std::make_shared<GraphStream>(liveWasOn);
    m_sequence = 0;
    m_lostCounted.reset();
    // Before the stream starts: no frame can arrive before the log began.
    m_sweepStart = m_logStart = SteadyClock::now();
    m_link.streams.start(m_stream);
    m_graphLogging = true;
}

void GraphPage::setStreamAside() {
    // A stream that only ran on (its plotting stopped) has nothing to resume.
    if (!m_graphLogging) {
        streamEnded();
        return;
    }
    m_stream.reset();
}

void GraphPage::resumeStream() {
    if (!streamAside()) return;
    m_stream = std::make_shared<GraphStream>(GraphStreamStart::Quiet);
    m_sequence = 0;
    m_lostCounted.reset();
    m_link.streams.start(m_stream);
}

void GraphPage::startLog(const GraphChannelMask& channels) {
    m_log->ChangeValue(wxString());
    m_logPending.clear();
    m_chart->erase();
    m_sweep.reset();
    m_held = channels;
    m_record.clear(channels);
}

void GraphPage::endStream(GraphStreamEnd end) {
    if (m_stream) {
        m_stream->endWith(end);
        m_link.streams.stop();
        m_stream.reset();
    }
    m_graphLogging = false;
}

void GraphPage::streamEnded() {
    m_stream.reset();
    m_graphLogging = false;
    m_start->SetLabel("Start");
}

void GraphPage::onClear() {
    m_chart->erase();
}

void GraphPage::onSave() {
    if (m_record.samples() == 0) {
        showStatus("Graph log: nothing logged yet to save");
        return;
    }
    const wxDateTime now = wxDateTime::Now();
    const std::string folder = m_link.logFolder.last ? m_link.logFolder.last() : std::string();
    const std::string name = graphLogFileName(now.Format("%Y-%m-%d_%H-%M-%S").utf8_string());
    const auto path =
        m_askLogPath ? m_askLogPath(folder, name) : askWithSaveDialog(m_page, folder, name);
    if (!path) return;
    const std::string savedAt = now.Format("%Y-%m-%d %H:%M:%S").utf8_string();
    const FileResult result = saveGraphLog(*path, m_record.fileText(savedAt));
    if (!result.ok) {
        m_link.notifier().showMessage(logSaveFailedMessage(*path, result), "Error");
        return;
    }
    // The name and what went missing first: the status bar cuts a long text at its end. The
    // name field shows the whole path, scrolled to the name.
    const wxFileName saved(wxString::FromUTF8(*path));
    std::string status = "Saved " + saved.GetFullName().utf8_string() + ": " + m_record.summary() +
                         " (in " + saved.GetPath().utf8_string() + ")";
    if (m_link.logFolder.remember) {
        const std::string kept = m_link.logFolder.remember(saved.GetPath().utf8_string());
        if (!kept.empty()) status += "; the folder is not remembered: " + kept;
    }
    m_fileName->ChangeValue(wxString::FromUTF8(*path));
    m_fileName->SetInsertionPointEnd();
    showStatus(status);
}

void GraphPage::showStatus(const std::string& text) {
    if (auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(m_page)))
        frame->SetStatusText(wxString::FromUTF8(text), 1);
}

void GraphPage::showReplayPosition() {
    if (!m_replayThumbHeld && m_replayPosition->GetValue() != m_replayAt)
        m_replayPosition->SetValue(m_replayAt);
}

void GraphPage::onPageChanged(int page) {
    const GraphPageChange change = graphPageChange(m_graphLogging, page);
    if (change.clearChart) m_chart->erase();
    showReplayPosition();
    flushLog();
    if (change.leave) {
        endStream(GraphStreamEnd::Leave);
        m_start->SetLabel("Start");
    }
}

void GraphPage::onTimer() {
    if (!m_stream || !m_graphLogging) return;
    // Every frame since the last tick, each at the time it arrived: the stream delivers more
    // than one frame a tick, and a log of the newest only would leave out the rest.
    const auto frames = m_stream->framesAfter(m_sequence);
    const unsigned long long lost = m_stream->counters().skippedFrames;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        // Losses since the last tick are noted before its first frame.
        const unsigned long long lostBefore =
            i == 0 && m_lostCounted && lost > *m_lostCounted ? lost - *m_lostCounted : 0;
        noteGap(lostBefore, f.sequence - m_sequence - 1);
        m_lostCounted = lost;
        m_sequence = f.sequence;
        if (sweepRestartDue(millisecondsBetween(m_sweepStart, f.receivedAt), spacing())) {
            m_sweepStart = f.receivedAt;
            m_sweep.restartAtLeftEdge();
        }
        const long long sinceStart = std::max(0LL, millisecondsBetween(m_logStart, f.receivedAt));
        plot(f.frame, millisecondsBetween(m_sweepStart, f.receivedAt), sinceStart / 1000.0);
    }
    flushLog();
    const auto now = SteadyClock::now();
    if (sweepRestartDue(millisecondsBetween(m_sweepStart, now), spacing())) {
        m_sweepStart = now;
        m_sweep.restartAtLeftEdge();
    }
}

void GraphPage::noteGap(unsigned long long lostOnLine, unsigned long long notTaken) {
    m_logPending += m_record.addGap(lostOnLine, notTaken);
}

bool GraphPage::inFront() const {
    const auto* book = dynamic_cast<wxBookCtrlBase*>(m_notebook);
    return !book || book->GetCurrentPage() == notebookPageOf(m_page);
}

void GraphPage::flushLog() {
    // One append a tick: each append lays out the text control and, through its scroll bar,
    // the whole window again. Behind other pages the lines wait until the page is shown.
    if (m_logPending.empty() || !inFront()) return;
    m_log->AppendText(wxString::FromUTF8(m_logPending));
    m_logPending.clear();
}

void GraphPage::plot(const GraphSample& sample, long long sweepMs, double seconds) {
    GraphChannelMask shown = tickedChannels();
    for (int i = 0; i < kGraphChannelCount; ++i) shown[i] = shown[i] && m_held[i];
    const int x = sweepX(sweepMs, spacing());
    const GraphPaint paint = m_sweep.paint(x, sample, shown);
    // Coming to the front clears the chart: behind other pages (a replay) it is not drawn.
    if (inFront()) m_chart->draw(paint);
    m_logPending += paint.logLine;
    m_record.addSample(seconds, x, sample);
}

void GraphPage::startReplayChart(const GraphChannelMask& channels) {
    startLog(channels);
    m_replaySweepStartMs = 0;
}

void GraphPage::replaySought(long long positionMs) {
    // A log's times never go back: moved back, the record (what Save writes) starts again
    // there, while the log text keeps what was played.
    if (positionMs / 1000.0 < m_record.lastSeconds()) m_record.clear(m_held);
    m_chart->erase();
    m_sweep.restartAtLeftEdge();
    m_replaySweepStartMs = positionMs;
}

void GraphPage::plotReplay(const std::vector<GraphReplayRow>& rows, long long positionMs) {
    auto restartWhenDue = [this](long long atMs) {
        if (sweepRestartDue(atMs - m_replaySweepStartMs, spacing())) {
            m_replaySweepStartMs = atMs;
            m_sweep.restartAtLeftEdge();
        }
    };
    for (const GraphReplayRow& row : rows) {
        restartWhenDue(row.atMs);
        plot(row.sample, row.atMs - m_replaySweepStartMs, row.atMs / 1000.0);
    }
    restartWhenDue(positionMs);
    flushLog();
}

void GraphPage::showReplay(const GraphReplayView& view) {
    // Tenths of a second: fine enough to find a shift, coarse enough for an hour's log.
    const int end = std::max(1, static_cast<int>(std::ceil(view.duration * 10)));
    const int at = std::clamp(static_cast<int>(view.position * 10), 0, end);
    if (m_replayPosition->GetMax() != end) m_replayPosition->SetRange(0, end);
    m_replayAt = at;
    // Moving a slider lays out and repaints the whole window: behind other pages it moves
    // when its page comes to the front.
    if (inFront()) showReplayPosition();
    const wxString pauseLabel = view.paused ? "Play" : "Pause";
    if (m_replayPause->GetLabel() != pauseLabel) m_replayPause->SetLabel(pauseLabel);
    for (wxWindow* control :
         {static_cast<wxWindow*>(m_replayPosition), static_cast<wxWindow*>(m_replayPause),
          static_cast<wxWindow*>(m_replayStop)}) {
        if (control->IsThisEnabled() != view.active) control->Enable(view.active);
    }
    if (!view.active) m_replayThumbHeld = false;
}

int GraphPage::replaySpeed() const {
    const int index = m_replaySpeed->GetSelection();
    constexpr int count = static_cast<int>(std::size(kReplaySpeeds));
    return index >= 0 && index < count ? kReplaySpeeds[index] : 1;
}

void GraphPage::onPagePaint(wxPaintEvent&) {
    // Each channel's colour, a rounded square just above its check box.
    wxPaintDC dc(m_page);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < kGraphChannelCount; ++i) {
        dc.SetBrush(wxBrush(toWxColour(kGraphChannels[i].colour)));
        dc.DrawRoundedRectangle(90 + 60 * i, 345, 10, 10, 2);
    }
}

void GraphPage::onErrLogEnter(wxMouseEvent& event) {
    stopPlotting();
    event.Skip();
}

void GraphPage::onGraphPaint(wxPaintEvent& event) {
    stopPlotting();
    event.Skip();
}

int GraphPage::spacing() const {
    return m_spacing->GetValue();
}

GraphChannelMask GraphPage::tickedChannels() const {
    GraphChannelMask ticked{};
    for (int i = 0; i < kGraphChannelCount; ++i) ticked[i] = m_channels[i]->GetValue();
    return ticked;
}
