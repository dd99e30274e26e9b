// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replaying a Graph page log or a log written by tcu-cli log: "Replay log..." and the replay
// controls of the Graph page, the replay clock paced by the liveTimer, and the due rows shown
// through the path live frames take: the newest in the read-outs, gauges, colours and live dots
// (a live log), every one on the Graph page chart and its log. A replay never touches
// the link worker: nothing is sent, the port stays as it was.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "live/log_replay.h"

class wxFrame;
class GraphPage;
class LiveSession;
class Notifier;

class ReplayController {
public:
    ReplayController(wxFrame* frame, LiveSession& live, GraphPage& graph,
                     std::function<Notifier&()> notifier);
    ~ReplayController();

    /** Asks for the log to replay; nothing when the user cancels. */
    using ReplayPathAsker = std::function<std::optional<std::string>()>;
    /** Replaces the file dialog (tests answer it); an empty function restores it. */
    void setReplayPathAsker(ReplayPathAsker asker) { m_askReplayPath = std::move(asker); }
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
    /** Ends the replay; the read-outs, gauges and dots it filled are cleared. */
    void stopReplay();
    bool replaying() const { return m_replay != nullptr; }

    /** A liveTimer tick: the clock moves by the wall time since the last tick and the newest
     *  due row is shown. */
    void tick();
    /** The replay controls of the Graph page. */
    void pauseOrPlay();
    void seek(double seconds);
    void setSpeed(int factor);

private:
    struct Session;
    /** Shows the rows that became due: each on the Graph page chart at its own time (after a
     *  seek the chart starts again at the left edge), the newest of a live log in the
     *  read-outs; then the replay controls and the status bar. */
    void showStep(ReplayRows due, bool sought);
    /** Why a replay cannot start now, or nothing. */
    const char* refusal() const;
    std::chrono::steady_clock::time_point now() const;

    wxFrame* m_frame;
    LiveSession& m_live;
    GraphPage& m_graph;
    std::function<Notifier&()> m_notifier;
    std::unique_ptr<Session> m_replay;
    ReplayPathAsker m_askReplayPath;
    ReplayWallClock m_replayNow;
};
