// Replaying a log written by tcu-cli log: "Replay log..." and the replay controls of the Graph
// page, the replay clock paced by the liveTimer, and each due row shown through the path live
// frames take. A replay never touches the link worker: nothing is sent, the port stays as it
// was.

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/main_frame.h"
#include "live/log_replay.h"
#include "pages/graph_page.h"

namespace {

using WallClock = std::chrono::steady_clock;

// Longest wall time one tick counts. A window held up for longer (an operation running, a
// message box open) goes on where it was rather than jumping ahead.
constexpr std::chrono::microseconds kLongestReplayStep = std::chrono::milliseconds(500);

WallClock::time_point wallNow(const gearBoxControllerFrame::ReplayWallClock& clock) {
    return clock ? clock() : WallClock::now();
}

std::optional<std::string> askWithFileDialog(wxWindow* parent) {
    wxFileDialog dialog(parent, _("Replay log"), "", "", "CSV logs (*.csv)|*.csv|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
}

// Why a replay cannot start now, or nothing. The fields and the chart show one source at a
// time, and a replay must not pass for the vehicle: a running stream is stopped by the user.
const char* replayRefusal(gearBoxControllerFrame& frame) {
    if (frame.liveReading())
        return "A log cannot be replayed while live data is read: press \"Stop Reading\" first.";
    if (frame.graph().streaming()) {
        return "A log cannot be replayed while the Graph page reads the controller: press "
               "\"Stop\" first.";
    }
    return nullptr;
}

std::optional<size_t> newestOf(const ReplayRows& due) {
    if (due.empty()) return std::nullopt;
    return due.newest();
}

}  // namespace

struct gearBoxControllerFrame::ReplaySession {
    ReplaySession(ReplayLog rows, std::string name)
        : log(std::move(rows)), clock(log.times), fileName(std::move(name)) {}

    ReplayLog log;
    ReplayClock clock;
    std::string fileName;  ///< without its folder, for the status bar
    WallClock::time_point lastTick;
};

void gearBoxControllerFrame::setReplayPathAsker(ReplayPathAsker asker) {
    m_askReplayPath = std::move(asker);
}

void gearBoxControllerFrame::setReplayWallClock(ReplayWallClock clock) {
    m_replayNow = std::move(clock);
    if (m_replay) m_replay->lastTick = wallNow(m_replayNow);
}

void gearBoxControllerFrame::onReplayLog() {
    // Refused before the dialog: choosing a file that cannot be played wastes the user's time.
    if (const char* refusal = replayRefusal(*this)) {
        m_notifier->showMessage(refusal, "Message");
        return;
    }
    const auto path = m_askReplayPath ? m_askReplayPath() : askWithFileDialog(this);
    if (path) startReplay(*path);
}

bool gearBoxControllerFrame::startReplay(const std::string& path) {
    if (const char* refusal = replayRefusal(*this)) {
        m_notifier->showMessage(refusal, "Message");
        return false;
    }
    ReplayLoad load = loadReplayLog(path);
    if (!load.ok) {
        m_notifier->showMessage(load.error, "Message");
        return false;
    }
    const std::string name = wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
    m_replay = std::make_shared<ReplaySession>(std::move(load.log), name);
    m_replay->clock.setSpeed(m_graph->replaySpeed());
    m_replay->lastTick = wallNow(m_replayNow);
    if (m_replay->log.kind == ReplayKind::Graph) m_graph->startReplayChart();
    // Rows logged at 0 s show at once.
    showReplayStep(newestOf(m_replay->clock.advance({})), false);
    return true;
}

void gearBoxControllerFrame::stopReplay() {
    if (!m_replay) return;
    const std::string name = m_replay->fileName;
    m_replay.reset();
    m_graph->showReplay({});
    m_statusBar->SetStatusText(wxString::FromUTF8("Replay of " + name + " stopped"), 1);
}

void gearBoxControllerFrame::replayTick() {
    if (!m_replay) return;
    ReplaySession& r = *m_replay;
    const WallClock::time_point now = wallNow(m_replayNow);
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(now - r.lastTick);
    r.lastTick = now;
    showReplayStep(newestOf(r.clock.advance(std::clamp(wall, {}, kLongestReplayStep))), false);
}

void gearBoxControllerFrame::replayPauseOrPlay() {
    if (!m_replay) return;
    ReplayClock& clock = m_replay->clock;
    if (!clock.paused()) {
        replayTick();  // the time played so far counts
        clock.pause();
        showReplayStep(std::nullopt, false);
        return;
    }
    // Play at the end starts again from the beginning.
    const bool fromStart = clock.finished() && clock.position() >= clock.duration();
    clock.resume();
    m_replay->lastTick = wallNow(m_replayNow);
    showReplayStep(newestOf(clock.advance({})), fromStart);
}

void gearBoxControllerFrame::replaySeek(double seconds) {
    if (!m_replay) return;
    m_replay->clock.seek(seconds);
    m_replay->lastTick = wallNow(m_replayNow);
    showReplayStep(newestOf(m_replay->clock.advance({})), true);
}

void gearBoxControllerFrame::replaySetSpeed(int factor) {
    if (!m_replay) return;
    replayTick();  // the time played so far counts at the old speed
    m_replay->clock.setSpeed(factor);
    showReplayStep(std::nullopt, false);
}

void gearBoxControllerFrame::showReplayStep(std::optional<size_t> row, bool sought) {
    ReplaySession& r = *m_replay;
    if (r.log.kind == ReplayKind::Live) {
        if (row) showLiveValues(r.log.live[*row]);
    } else {
        const long long positionMs = std::llround(r.clock.position() * 1000);
        if (sought) m_graph->replaySought(positionMs);
        m_graph->plotReplay(row ? &r.log.graph[*row] : nullptr, positionMs);
    }
    // At the end the replay waits there: the slider can still go back.
    if (r.clock.finished() && !r.clock.paused()) r.clock.pause();
    m_graph->showReplay({true, r.clock.paused(), r.clock.position(), r.clock.duration()});
    const wxString status = wxString::FromUTF8(replayStatusText(r.fileName, r.clock));
    if (m_statusBar->GetStatusText(1) != status) m_statusBar->SetStatusText(status, 1);
}
