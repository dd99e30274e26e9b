// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/replay_controller.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/live_session.h"
#include "live/log_replay.h"
#include "model/notifier.h"
#include "pages/graph_page.h"

namespace {

using WallClock = std::chrono::steady_clock;

// Longest wall time one tick counts. A window held up for longer (an operation running, a
// message box open) goes on where it was rather than jumping ahead.
constexpr std::chrono::microseconds kLongestReplayStep = std::chrono::milliseconds(500);

std::optional<std::string> askWithFileDialog(wxWindow* parent) {
    wxFileDialog dialog(parent, _("Replay log"), "", "",
                        "Logs (*.csv;*.txt)|*.csv;*.txt|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
}

}  // namespace

struct ReplayController::Session {
    Session(ReplayLog rows, std::string name)
        : log(std::move(rows)), clock(log.times), fileName(std::move(name)) {}

    ReplayLog log;
    ReplayClock clock;
    std::string fileName;  ///< without its folder, for the status bar
    /** What the replay last put in the status bar: it is written again only when it changes,
     *  so an outcome shown meanwhile (a saved log) stays until the position moves on. */
    wxString status;
    WallClock::time_point lastTick;
};

ReplayController::ReplayController(wxFrame* frame, LiveSession& live, GraphPage& graph,
                                   std::function<Notifier&()> notifier)
    : m_frame(frame), m_live(live), m_graph(graph), m_notifier(std::move(notifier)) {}

ReplayController::~ReplayController() = default;

WallClock::time_point ReplayController::now() const {
    return m_replayNow ? m_replayNow() : WallClock::now();
}

void ReplayController::setReplayWallClock(ReplayWallClock clock) {
    m_replayNow = std::move(clock);
    if (m_replay) m_replay->lastTick = now();
}

// The fields and the chart show one source at a time, and a replay must not pass for the
// vehicle: a running stream is stopped by the user.
const char* ReplayController::refusal() const {
    if (m_live.liveReading())
        return "A log cannot be replayed while live data is read: press \"Stop Reading\" first.";
    if (m_graph.streaming()) {
        return "A log cannot be replayed while the Graph page reads the controller: press "
               "\"Stop\" first.";
    }
    return nullptr;
}

void ReplayController::onReplayLog() {
    // Refused before the dialog: choosing a file that cannot be played wastes the user's time.
    if (const char* refused = refusal()) {
        m_notifier().showMessage(refused, "Message");
        return;
    }
    const auto path = m_askReplayPath ? m_askReplayPath() : askWithFileDialog(m_frame);
    if (path) startReplay(*path);
}

bool ReplayController::startReplay(const std::string& path) {
    if (const char* refused = refusal()) {
        m_notifier().showMessage(refused, "Message");
        return false;
    }
    ReplayLoad load = loadReplayLog(path);
    if (!load.ok) {
        m_notifier().showMessage(load.error, "Message");
        return false;
    }
    const std::string name = wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
    m_replay = std::make_unique<Session>(std::move(load.log), name);
    m_replay->clock.setSpeed(m_graph.replaySpeed());
    m_replay->lastTick = now();
    m_live.replayChanged(true);
    // The chart and its log show this replay alone, whatever kind of log it is.
    m_graph.startReplayChart(m_replay->log.graphChannels);
    // Rows logged at 0 s show at once.
    showStep(m_replay->clock.advance({}), false);
    return true;
}

void ReplayController::stopReplay() {
    if (!m_replay) return;
    const std::string name = m_replay->fileName;
    const bool liveRows = m_replay->log.kind == ReplayKind::Live;
    m_replay.reset();
    m_graph.showReplay({});
    // The fields showed the log, not the vehicle.
    if (liveRows) m_live.clearLiveData();
    m_live.replayChanged(false);
    m_frame->SetStatusText(wxString::FromUTF8("Replay of " + name + " stopped"), 1);
}

void ReplayController::tick() {
    if (!m_replay) return;
    Session& r = *m_replay;
    const WallClock::time_point at = now();
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(at - r.lastTick);
    r.lastTick = at;
    showStep(r.clock.advance(std::clamp(wall, {}, kLongestReplayStep)), false);
}

void ReplayController::pauseOrPlay() {
    if (!m_replay) return;
    ReplayClock& clock = m_replay->clock;
    if (!clock.paused()) {
        tick();  // the time played so far counts
        clock.pause();
        showStep({}, false);
        return;
    }
    // Play at the end starts again from the beginning.
    const bool fromStart = clock.finished() && clock.position() >= clock.duration();
    clock.resume();
    m_replay->lastTick = now();
    showStep(clock.advance({}), fromStart);
}

void ReplayController::seek(double seconds) {
    if (!m_replay) return;
    m_replay->clock.seek(seconds);
    m_replay->lastTick = now();
    showStep(m_replay->clock.advance({}), true);
}

void ReplayController::setSpeed(int factor) {
    if (!m_replay) return;
    tick();  // the time played so far counts at the old speed
    m_replay->clock.setSpeed(factor);
    showStep({}, false);
}

void ReplayController::showStep(ReplayRows due, bool sought) {
    Session& r = *m_replay;
    if (r.log.kind == ReplayKind::Live && !due.empty())
        m_live.showLiveValues(r.log.live[due.newest()]);
    const long long positionMs = std::llround(r.clock.position() * 1000);
    if (sought) m_graph.replaySought(positionMs);
    std::vector<GraphReplayRow> rows;
    for (size_t row = due.begin; row < due.end; ++row)
        rows.push_back({replayGraphSample(r.log, row), std::llround(r.log.times[row] * 1000)});
    m_graph.plotReplay(rows, positionMs);
    // At the end the replay waits there: the slider can still go back.
    if (r.clock.finished() && !r.clock.paused()) r.clock.pause();
    m_graph.showReplay({true, r.clock.paused(), r.clock.position(), r.clock.duration()});
    const wxString status = wxString::FromUTF8(replayStatusText(r.fileName, r.clock));
    if (r.status != status) {
        r.status = status;
        m_frame->SetStatusText(status, 1);
    }
}
