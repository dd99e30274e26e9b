// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Graph page: the controller's graph stream plotted as a sweeping chart of twelve channels and
// logged one text line per plotted sample; Start/Stop, the "Spacing" slider, "Clear " and Save.
//
// The stream runs on the link worker (GraphStream) in the line's one stream slot, which the
// window's live session keeps; the window's liveTimer calls onTimer(),
// which plots every frame received since the last tick at the sweep position of its arrival
// and appends its log line; frames lost on the line are noted where they went missing. The chart's
// paint only shows what was plotted: GTK repaints a window for reasons of its own (appending
// to the log repaints the whole page), so a log line per paint would log those too.
//
// The page also holds the controls of a replay ("Replay log...", speed, position, pause,
// stop); the window runs the replay and plots a log's rows here the way the stream's frames
// are plotted, with the recording's time as the sweep's time base.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/graph_log.h"
#include "live/graph_log_file.h"
#include "pages/page.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxSlider;
class wxTextCtrl;
class wxWindow;
class GraphChartPanel;
class GraphStream;
class LinkStream;
class Notifier;
enum class GraphStreamEnd;

/** What the page needs of the window for its stream. */
struct GraphPageLink {
    /** The line's one stream slot. */
    struct Streams {
        /** Ends live reading and any stream running, without their stop sequences, because the
         *  graph stream takes the line: the Read/Stop buttons say "Start Reading". Returns
         *  whether live reading was on (the graph start's prefix then stops the controller's
         *  live stream). */
        std::function<bool()> takeOver;
        /** Runs `stream` in the slot. */
        std::function<void(std::shared_ptr<LinkStream>)> start;
        /** Ends the stream in the slot with its stop sequence. */
        std::function<void()> stop;
    } streams;
    /** Where a failed save is reported. */
    std::function<Notifier&()> notifier;
    /** The folder a log was last saved in, kept in the window's settings. */
    struct LogFolder {
        std::function<std::string()> last;  ///< "" when none yet
        /** A log was saved there; returns "" or why the folder could not be kept. */
        std::function<std::string(const std::string&)> remember;
    } logFolder;
    /** What the replay controls do. */
    struct ReplayActions {
        std::function<void()> open;         ///< "Replay log..."
        std::function<void()> pauseOrPlay;  ///< "Pause" / "Play"
        std::function<void()> stop;         ///< "Stop replay"; Start runs it too
        std::function<void(int)> speed;     ///< a factor of kReplaySpeeds was chosen
        std::function<void(double)> seek;   ///< the position slider moved, seconds
    } replay;
};

/** A replayed row for the chart: its sample and when it was logged, ms of the recording. */
struct GraphReplayRow {
    GraphSample sample{};
    long long atMs = 0;
};

/** What the replay controls show. */
struct GraphReplayView {
    bool active = false;  ///< a log is being replayed: pause, stop and position work
    bool paused = false;
    double position = 0;  ///< seconds
    double duration = 0;  ///< seconds
};

class GraphPage : public Page {
public:
    /** Builds the page over its layout. Every other page must already be in the notebook: the
     *  page watches the mouse entering the ERR Log page and the paints of the map and curve
     *  graphs. */
    GraphPage(wxWindow* page, GraphPageLink link);
    ~GraphPage() override;

    /** "Start" / "Stop". */
    void onStartStop();
    /** "Clear ": erases the chart; the log and the sweep stay. */
    void onClear();
    /** "Save": asks where, starting in the folder of the last save with a name of the date and
     *  time, and writes everything logged since Start or the replay's start as a page log
     *  (graph_log_file.h). The log text stays; the name field and the status bar say where it
     *  went and how many frames went missing. A file that cannot be written is reported by
     *  name. */
    void onSave();
    /** Asks where to save the log, given the folder to start in and the name to offer; nothing
     *  when the user cancels. */
    using LogPathAsker = std::function<std::optional<std::string>(const std::string& folder,
                                                                  const std::string& name)>;
    /** Replaces the save dialog (tests answer it); an empty function restores it. */
    void setLogPathAsker(LogPathAsker asker) { m_askLogPath = std::move(asker); }
    /** The main notebook shows page `page`: the chart is cleared on coming to the Graph page;
     *  leaving it while logging ends the stream with the graph leave sequence. */
    void onPageChanged(int page);
    void notebookPageChanged(int index) override { onPageChanged(index); }
    /** The chart and its log are no part of the calibration. */
    bool editsCalibration() const override { return false; }
    /** liveTimer tick: the sweep returns to the left edge when due; a new sample is plotted
     *  and logged. */
    void onTimer();
    /** Plotting stops, the label and the stream stay: the paints of the map and curve graphs
     *  and the mouse entering the ERR Log page do this. The stream keeps being read until Stop,
     *  Start or live reading ends it, so the line is never left unread mid-stream. */
    void stopPlotting() { m_graphLogging = false; }
    /** The window ended the graph stream (live reading took the line, Disconnect, Quit) or it
     *  ended by itself (line lost): plotting stops and the button says "Start". */
    void streamEnded();

    /** The replay controls show `view`; the slider is left alone while the user drags it. */
    void showReplay(const GraphReplayView& view);
    /** The factor of the speed choice. */
    int replaySpeed() const;
    /** A log starts replaying: as Start does, the log text and the chart are emptied and the
     *  sweep starts at the left edge. Its rows hold `channels`; only those are plotted and
     *  logged. */
    void startReplayChart(const GraphChannelMask& channels);
    /** The replay moved to `positionMs` of the recording without playing the way there: the
     *  chart is erased and the sweep starts again at the left edge from there. Moved back, the
     *  record Save writes starts again there. */
    void replaySought(long long positionMs);
    /** A replay tick at `positionMs` of the recording: `rows`, the rows that became due, are
     *  plotted and logged each at its own time, and the sweep returns to the left edge when
     *  due. */
    void plotReplay(const std::vector<GraphReplayRow>& rows, long long positionMs);

    /** Plotting while the stream runs (the design's graphLogging). */
    bool graphLogging() const { return m_graphLogging; }
    /** The graph stream runs on the link worker, plotted or not. */
    bool streaming() const { return m_stream != nullptr; }
    /** Live reading takes the line while graph logging runs: the graph stream has already
     *  ended without its stop sequence (the start-live sequence switches the controller over);
     *  logging stays on, to resume when live reading stops. */
    void setStreamAside();
    /** Graph logging is on while live reading holds the line. */
    bool streamAside() const { return m_graphLogging && !m_stream; }
    /** Live reading stopped: graph logging set aside runs again. The controller has just had
     *  the stop-live sequence, so the stream sends nothing at first and asks for graph data
     *  after 2 s without a frame. */
    void resumeStream();
    GraphChartPanel& chart() { return *m_chart; }

private:
    void onPagePaint(wxPaintEvent& event);
    void onErrLogEnter(wxMouseEvent& event);
    void onGraphPaint(wxPaintEvent& event);
    /** Ends the stream with the stop or leave sequence; plotting stops. */
    void endStream(GraphStreamEnd end);
    /** Plots and logs `sample` at `sweepMs` of the sweep's time base, `seconds` after the log
     *  began; its line waits for flushLog(). */
    void plot(const GraphSample& sample, long long sweepMs, double seconds);
    void showReplayPosition();
    /** The page is the notebook's current one. */
    bool inFront() const;
    /** Notes frames that went missing before the next sample, in the record and (at the next
     *  flushLog()) the log text. */
    void noteGap(unsigned long long lostOnLine, unsigned long long notTaken);
    /** Appends the lines plotted since the last flush to the log text. */
    void flushLog();
    /** Starts a new log: empty text, erased chart, the sweep at the left edge. */
    void startLog(const GraphChannelMask& channels);
    void showStatus(const std::string& text);
    int spacing() const;
    GraphChannelMask tickedChannels() const;

    GraphPageLink m_link;
    wxWindow* m_page;
    wxWindow* m_notebook;
    wxWindow* m_errLogPage;
    std::vector<wxWindow*> m_watchedGraphs;
    std::unique_ptr<GraphChartPanel> m_chart;
    wxButton* m_start;
    wxButton* m_clear;
    wxButton* m_save;
    wxSlider* m_spacing;
    std::array<wxCheckBox*, kGraphChannelCount> m_channels{};
    wxTextCtrl* m_log;
    wxTextCtrl* m_fileName;
    wxButton* m_replayOpen;
    wxChoice* m_replaySpeed;
    wxSlider* m_replayPosition;
    wxButton* m_replayPause;
    wxButton* m_replayStop;
    /** The user holds the position slider's thumb: ticks do not move it under the mouse. */
    bool m_replayThumbHeld = false;
    /** The replay's position in tenths of a second, for the slider. */
    int m_replayAt = 0;
    /** Recording time at which the replay's sweep last started at the left edge. */
    long long m_replaySweepStartMs = 0;

    std::shared_ptr<GraphStream> m_stream;
    bool m_graphLogging = false;
    /** Time base of the sweep (the design's logStopWatch) and of the log's times; frames are
     *  placed by the time they arrived, not by the tick that took them. */
    std::chrono::steady_clock::time_point m_sweepStart;
    std::chrono::steady_clock::time_point m_logStart;
    GraphSweep m_sweep;
    /** Sequence number of the last frame logged. */
    unsigned long long m_sequence = 0;
    /** The stream's count of frames lost on the line when the last frame was logged; nothing
     *  before the first (what preceded the first frame, the tail of a stream stopped by the
     *  start, is no loss). */
    std::optional<unsigned long long> m_lostCounted;
    /** The channels the log's rows hold; only these are plotted. */
    GraphChannelMask m_held = kAllGraphChannels;
    GraphLogRecord m_record;
    /** Log lines plotted this tick, appended to the log text at once. */
    std::string m_logPending;
    LogPathAsker m_askLogPath;
};
