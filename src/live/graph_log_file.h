// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Graph page's log as Save writes it: a text file that people, spreadsheets and "Replay
// log..." all read.
//
//   # tcu-tuner Graph page log, saved 2026-12-15 16:10:28: 3 frames lost on the line, 3 samples
//   x,speed_kmh,tps_pct,rpm,ratio,ch1_pct,ch2_pct,ch3_pct,ch4_pct,ch5_pct,ch6_pct,ch7_pct,ch8_pct,time_s
//   0,45,12,2600,2.5,0,0,0,0,0,0,0,0,0.000
//   # 3 frames lost on the line
//   2,46,12,2600,2.5,0,0,0,0,0,0,0,0,0.250
//   5,47,12,2600,2.5,0,0,0,0,0,0,0,0,0.500
//
// A row is the line the page's log shows for a sample (sweep position, then the values, each
// followed by a comma) with the time in seconds since the log began after its last comma. A row
// holds every channel of the log whether its box is ticked or not, so unticking a channel
// changes the chart, never the file's columns. Lines starting with "#" are notes: the first
// says when the file was saved and how many frames never reached it; the others stand where
// frames went missing between two rows.

#include <string>

#include "live/graph_log.h"

/** The column line of a log holding `channels`: "x,speed_kmh,...,time_s" with a line end. */
std::string graphLogHeader(const GraphChannelMask& channels);

/** Default name of a saved log by its local date and time `stamp` ("2026-12-15_16-10-28"):
 *  "graph-log-2026-12-15_16-10-28.csv". */
std::string graphLogFileName(const std::string& stamp);

/** Frames that never reached the log: "3 frames lost on the line", "1 frame received but not
 *  logged (the window fell behind)", both joined by ", ", or "" when both are 0. */
std::string framesMissingText(unsigned long long lostOnLine, unsigned long long notTaken);

/** What the Graph page logged since Start or since a replay began, kept for Save. */
class GraphLogRecord {
public:
    /** Forgets every row; the log holds `channels` from now on. */
    void clear(const GraphChannelMask& channels = kAllGraphChannels);
    /** Frames missing before the next row: frames cut or corrupted on the line, frames the
     *  stream received but the window never took. Returns the note written for them,
     *  "# 3 frames lost on the line\n", or "" when both are 0. */
    std::string addGap(unsigned long long lostOnLine, unsigned long long notTaken);
    /** A sample plotted at sweep position `x`, `seconds` after the log began. */
    void addSample(double seconds, int x, const GraphSample& sample);

    size_t samples() const { return m_samples; }
    /** Time of the last sample, 0 before the first. */
    double lastSeconds() const { return m_lastSeconds; }
    unsigned long long lostOnLine() const { return m_lostOnLine; }
    unsigned long long notTaken() const { return m_notTaken; }
    const GraphChannelMask& channels() const { return m_channels; }
    /** "3 frames lost on the line, 812 samples", or "812 samples, no frame lost". */
    std::string summary() const;
    /** The whole file, saved at `savedAt` ("2026-12-15 16:10:28"). */
    std::string fileText(const std::string& savedAt) const;

private:
    GraphChannelMask m_channels = kAllGraphChannels;
    std::string m_rows;
    size_t m_samples = 0;
    double m_lastSeconds = 0;
    unsigned long long m_lostOnLine = 0;
    unsigned long long m_notTaken = 0;
};
