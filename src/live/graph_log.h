// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Graph page's data: the twelve channels of a graph frame, where each is plotted on the
// 904 x 308 chart, the sweep across it, the log line of every plotted sample and the log file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "live/rgb.h"
#include "model/point.h"
#include "platform/atomic_file.h"

constexpr size_t kGraphFrameSize = 18;
/** The sixteen data bytes d0 .. d15 of a graph frame ('G' and 'P' left out). */
using GraphSample = std::array<uint8_t, 16>;
/** The data bytes of a whole graph frame ('G', sixteen bytes, 'P'). */
GraphSample graphSampleOf(const uint8_t* frame18);

constexpr int kGraphChannelCount = 12;
/** Channel values, index as in kGraphChannels. */
using GraphChannelValues = std::array<int, kGraphChannelCount>;
/** Which channels are ticked (the Graph page's twelve channel boxes). */
using GraphChannelMask = std::array<bool, kGraphChannelCount>;
constexpr GraphChannelMask kAllGraphChannels = {true, true, true, true, true, true,
                                                true, true, true, true, true, true};

/** Index of the Graph page in the main notebook. */
constexpr int kGraphPageIndex = 10;
/** Height of the chart panel: the eraser bar runs from y 0 to this. */
constexpr int kGraphChartHeight = 308;
/** Highest ratio plotted and logged, hundredths. */
constexpr int kMaxGraphRatio = 400;

/** Caption and trace colour of a channel. */
struct GraphChannel {
    const char* label;
    Rgb colour;
};
/** Speed, TPS, RPM, Ratio, CH1 .. CH8. */
extern const std::array<GraphChannel, kGraphChannelCount> kGraphChannels;

/** The channel values of a sample: Speed d0, TPS d1, RPM d2 x 255 + d4, Ratio d14 x 255 + d15
 *  (at most 400), CH1 d7, CH2 d8, CH3 d10, CH4 d12, CH5 d13, CH6 d6, CH7 d5, CH8 d11. */
GraphChannelValues graphChannelValues(const GraphSample& sample);
/** The sixteen frame bytes that give `values` back through graphChannelValues (frame bytes d3
 *  and d9, which no channel shows, stay 0); values beyond what their bytes hold are clamped. */
GraphSample graphSampleFor(const GraphChannelValues& values);

/** Chart y of `value` on channel `channel`, truncated toward zero. */
int graphChannelY(int channel, int value);

/** A channel value as the log shows it: whole numbers, the ratio as value / 100 ("2.5"). */
std::string graphValueText(int channel, int value);

/** One log line: "X," then "value," for each ticked channel in order, then a line end,
 *  e.g. "137,45,12,2600,2.5,0,0,0,0,0,0,0,0,\n". */
std::string graphLogLine(int x, const GraphChannelValues& values, const GraphChannelMask& ticked);

/** Sweep position: elapsed milliseconds / spacing (the slider, 1 to 100). */
int sweepX(long long elapsedMs, int spacing);
/** The sweep starts again at the left edge once elapsed / spacing is above 900. */
bool sweepRestartDue(long long elapsedMs, int spacing);

/** The white bar drawn ahead of the sweep, a line from (x, 0) to (x, 308) of this width. */
struct EraserBar {
    int x = 0;
    int width = 0;
};
/** 10 px wide at sweep X + 20; 1820 px wide while X <= 1, blanking the whole chart. */
EraserBar eraserBar(int sweepX);

/** One segment of a channel's trace, pen width 2 in the channel's colour. */
struct GraphSegment {
    int channel = 0;
    Point from;
    Point to;
};

/** What one paint of the chart draws and logs. */
struct GraphPaint {
    std::vector<GraphSegment> segments;  ///< ticked channels, in channel order
    EraserBar eraser;
    std::string logLine;  ///< appended to the log text
};

/** The sweep of the chart: where the last sample was plotted and its values. */
class GraphSweep {
public:
    /** Start (and the first state): position 0, previous values 0. */
    void reset();
    /** The sweep returns to the left edge; the previous values stay. */
    void restartAtLeftEdge() { m_position = 0; }
    /** One paint while logging at sweep position `x`: a segment per ticked channel from the
     *  previous sample to this one, the eraser bar and the log line. Moves the sweep to `x`. */
    GraphPaint paint(int x, const GraphSample& sample, const GraphChannelMask& ticked);

    int position() const { return m_position; }
    const GraphChannelValues& previous() const { return m_previous; }

private:
    int m_position = 0;
    GraphChannelValues m_previous{};
};

/** What a page change does to the graph stream. */
struct GraphPageChange {
    bool clearChart = false;  ///< set graphClearPending
    bool leave = false;       ///< stop logging: label "Start", graph leave sequence (stream ended)
};
/** The page-change rule: the chart is cleared when the Graph page comes to the front; leaving
 *  it while logging ends the stream. */
GraphPageChange graphPageChange(bool graphLogging, int newPage);

/** Default log file name, in the working directory. */
extern const char* const kDefaultLogFileName;

/** Writes the whole log text to `path`, replacing the file (temporary file, then rename). */
FileResult saveGraphLog(const std::string& path, const std::string& logText);
/** The message of a failed save, naming the file: the log text is kept. */
std::string logSaveFailedMessage(const std::string& path, const FileResult& result);
