// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Live data in the window: "Read/Stop", the line's one stream slot (the live stream or the
// Graph page's stream), and the liveTimer tick that shows the newest live frame (read-outs on
// the page shown, marks on every graph), drives the Graph page and a replay, and notices a
// stream that lost its line.

#include <functional>
#include <memory>
#include <optional>

#include "live/live_frame.h"
#include "pages/page.h"

class wxNotebook;
class wxString;
class GraphPage;
class LinkRunner;
class LinkStream;
class LiveStream;
class Notifier;
class ReplayController;
struct TuningModel;

class LiveSession {
public:
    /** Binds the Read/Stop buttons of `pages`. `model` gives the unit choice. */
    LiveSession(LinkRunner& runner, const PageList& pages, GraphPage& graph, wxNotebook* notebook,
                const TuningModel& model);
    ~LiveSession();

    /** The replay that gives way to live reading and moves on each tick. */
    void setReplay(ReplayController* replay) { m_replay = replay; }
    /** Starts (true) or stops the liveTimer. It runs only while a stream or a replay needs
     *  ticks: an idle window wakes for nothing. */
    void setTicking(std::function<void(bool)> ticking) { m_ticking = std::move(ticking); }

    /** "Read/Stop" (Main Setup, Economy, Sport, RPM Shift): switches the live stream on (start-live
     *  sequence, buttons "Stop Reading") or off (stop-live sequence, "Start Reading"). */
    void onReadStop();
    /** Ends the live or graph stream without its stop sequence, for the operations that send
     *  their own quit bytes or close the port (Disconnect, Quit); the buttons say "Start Reading"
     *  and "Start". Returns whether live reading was on. */
    bool endStreams();
    /** One liveTimer tick: shows the live stream's newest frame, drives the Graph page and a
     *  replay, and notices a stream that ended by itself. Does nothing while an operation
     *  runs. */
    void tick();
    /** Shows one live frame's values: read-outs of the page shown, every page's live marks and
     *  readings. Frames of the live stream and rows of a replay both come here. */
    void showLiveValues(const LiveValues& values);
    /** Live data stopped or a replay ended: read-outs, gauges and live marks are cleared. */
    void clearLiveData();
    /** A replay started (true) or ended: the pages know its rows are for display only. */
    void replayChanged(bool replaying);
    /** Page `index` came to the front: it catches up with the read-outs of the frame shown
     *  last. */
    void pageShown(int index);

    /** The Graph page's stream takes the slot: live reading and any stream end without their
     *  stop sequences. Returns whether live reading was on. */
    bool takeOverStream();
    /** Runs `stream` in the slot. */
    void startStream(std::shared_ptr<LinkStream> stream);
    /** Ends the stream in the slot with its stop sequence. */
    void stopStream();

    bool liveReading() const { return m_liveReading; }
    void setLiveReading(bool on) { m_liveReading = on; }
    /** The live stream while live reading is on (its counters outlive it). */
    std::shared_ptr<const LiveStream> liveStream() const { return m_live; }

    /** How soon shown live frames reached the fields: from the read that completed a frame to
     *  its values written into the fields. */
    struct LiveDisplayStats {
        unsigned long long frames = 0;  ///< frames shown
        double totalLatencyMs = 0;
        double maxLatencyMs = 0;
    };
    const LiveDisplayStats& liveDisplayStats() const { return m_liveDisplayStats; }
    void resetLiveDisplayStats() { m_liveDisplayStats = {}; }

private:
    void setReadStopLabels(const wxString& label);
    /** The liveTimer runs from now on. */
    void keepTicking();
    void showLiveFrame();

    LinkRunner& m_runner;
    const PageList& m_pages;
    GraphPage& m_graph;
    wxNotebook* m_notebook;
    const TuningModel& m_model;
    ReplayController* m_replay = nullptr;
    bool m_liveReading = false;
    std::shared_ptr<LiveStream> m_live;
    LiveBlinkState m_blink;
    unsigned long long m_liveSequence = 0;       ///< of the live frame shown last
    std::optional<LiveReadouts> m_liveReadouts;  ///< of the live frame shown last
    bool m_streamGoneLastTick = false;
    bool m_inLiveTick = false;
    std::function<void(bool)> m_ticking;
    bool m_ticks = false;  ///< the liveTimer runs
    LiveDisplayStats m_liveDisplayStats;
};
