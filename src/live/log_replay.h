// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log read back for replaying: a Graph page log saved by the window, or a log written by
// `tcu-cli log`. Its rows become the values the live or graph stream would have delivered, and
// a replay clock says which rows are due as wall time passes at 1x, 4x or 16x.
//
// What a log must look like to be replayed:
// - a `tcu-cli log` file: line 1 is exactly the header tcu-cli writes (liveCsvHeader() or
//   graphCsvHeader(), without the line end); it decides the kind of log;
// - a Graph page log (graph_log_file.h): notes ("#" lines) anywhere, a column line
//   "x,<graph channels in channel order>,time_s" before the first row; x is the sweep position,
//   a whole number from 0, and is not replayed (the replay sweeps by the time);
// - every other line is a row with as many fields as the header, each within what the stream
//   can deliver (a speed of 0 to 250 km/h, a raw reading of 0 to 255, ...); fields may be
//   quoted as csvField() quotes them; line ends may be "\n" or "\r\n"; empty lines are skipped;
// - times are seconds, never negative and never going back (equal times are fine: two frames
//   can complete in one read);
// - at least one row.
// Anything else refuses the whole file, with a message naming the file and the line.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "live/graph_log.h"
#include "live/live_frame.h"

/** Which stream a log recorded. */
enum class ReplayKind {
    Live,   ///< "Read/Stop" rows: LiveValues
    Graph,  ///< Graph page rows: GraphSample
};

/** The Graph page channels a live log holds: Speed, TPS and RPM. */
constexpr GraphChannelMask kLiveGraphChannels = {true,  true,  true,  false, false, false,
                                                 false, false, false, false, false, false};

/** The rows of a log, in file order. */
struct ReplayLog {
    ReplayKind kind = ReplayKind::Live;
    /** The Graph page channels the rows hold: all for a graph log from tcu-cli, the columns of
     *  a page log, Speed, TPS and RPM for a live log. */
    GraphChannelMask graphChannels = kAllGraphChannels;
    std::vector<double> times;       ///< seconds since the log began, never decreasing
    std::vector<LiveValues> live;    ///< one per row of a live log
    std::vector<GraphSample> graph;  ///< one per row of a graph log

    size_t rows() const { return times.size(); }
    /** Time of the last row; a replay runs from 0 to here. */
    double duration() const { return times.empty() ? 0.0 : times.back(); }
};

/** Row `row` as the Graph page plots it; a live row gives its speed, throttle and engine
 *  speed (the TPS channel takes 0 to 255: a negative reading plots as 0). */
GraphSample replayGraphSample(const ReplayLog& log, size_t row);

/** Outcome of reading a log. */
struct ReplayLoad {
    bool ok = false;
    /** Why the file was refused: "Cannot replay "<file>": line 7: ..." */
    std::string error;
    ReplayLog log;
};

/** Largest log read; a longer file is refused before it is read. */
constexpr size_t kReplayLogReadLimit = 256u * 1024u * 1024u;

/** Reads the text of the log `fileName` (named in messages only). */
ReplayLoad parseReplayLog(const std::string& text, const std::string& fileName);
/** Reads and parses the file at `path`. */
ReplayLoad loadReplayLog(const std::string& path);

/** Replay speeds offered, as factors of the recorded pace. */
constexpr int kReplaySpeeds[] = {1, 4, 16};

/** Rows [begin, end) of a log that became due. */
struct ReplayRows {
    size_t begin = 0;
    size_t end = 0;
    bool empty() const { return begin == end; }
    /** The newest due row; the window shows this one. */
    size_t newest() const { return end - 1; }
};

/**
 * The position of a replay in the recording's seconds. Wall time handed to advance() moves it
 * on at the chosen speed; every row whose time has been reached is due once. A seek moves the
 * position and makes the row at or just before it due again, so the window shows the state of
 * the recording at that moment at once.
 */
class ReplayClock {
public:
    /** A clock over rows at `times` seconds (never decreasing), at position 0, speed 1,
     *  running. Times count in whole microseconds, so equal steps of wall time never drift. */
    explicit ReplayClock(const std::vector<double>& times);

    /** Seconds of the recording. */
    double position() const { return seconds(m_position); }
    double duration() const { return seconds(end()); }
    int speed() const { return m_speed; }
    /** A factor of the recorded pace; values outside kReplaySpeeds are taken as 1. */
    void setSpeed(int factor);
    bool paused() const { return m_paused; }
    void pause() { m_paused = true; }
    /** Runs again; at the end, from the start. */
    void resume();
    /** Moves to `seconds`, kept within 0 .. duration(). */
    void seek(double seconds);
    /** Moves the position on by `wall` x speed (not while paused; never past the end) and
     *  returns the rows that became due. */
    ReplayRows advance(std::chrono::microseconds wall);
    /** Every row has been due and the position stands at the end. */
    bool finished() const { return m_next == m_times.size(); }

private:
    static double seconds(int64_t us) { return static_cast<double>(us) / 1e6; }
    int64_t end() const { return m_times.empty() ? 0 : m_times.back(); }

    std::vector<int64_t> m_times;  ///< microseconds
    int64_t m_position = 0;        ///< microseconds
    int m_speed = 1;
    bool m_paused = false;
    size_t m_next = 0;  ///< first row not yet due
};

/** "m:ss", or "h:mm:ss" from an hour on; seconds are truncated. */
std::string replayTimeText(double seconds);
/** The status bar during a replay: "Replaying drive.csv 0:12 / 1:40", with " (paused)" and
 *  " at 4x" when so. `fileName` is shown as given. */
std::string replayStatusText(const std::string& fileName, const ReplayClock& clock);
