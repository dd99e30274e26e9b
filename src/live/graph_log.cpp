// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/graph_log.h"

#include <algorithm>

#include "model/numeric_fields.h"

namespace {

// Turns the data bytes of a graph frame into channel values, and those into trace segments, an
// eraser bar and a log line. A paint decodes its sample once and takes both the chart rows and the
// logged text from that result. Only GraphSweep keeps state between calls: its position and
// previous values are where the next segments begin. The tables, masks and loops share one channel
// numbering, so a change of order has to be made in all of them.
enum Channel { kSpeed = 0, kTps = 1, kRpm = 2, kRatio = 3 };

// Frame byte of each channel with a single-byte value (-1: a two-byte channel).
constexpr std::array<int, kGraphChannelCount> kChannelByte = {0,  1,  -1, -1, 7, 8,
                                                              10, 12, 13, 6,  5, 11};

// Chart rows. Every rule is a ratio of whole numbers, so it is evaluated exactly and then
// truncated toward zero: float rounding must not move a value onto the next pixel.
constexpr int kBaseline = 299;

}  // namespace

const std::array<GraphChannel, kGraphChannelCount> kGraphChannels = {{
    {"Speed", {0, 0, 0}},
    {"TPS", {255, 0, 0}},
    {"RPM", {0, 255, 0}},
    {"Ratio", {0, 0, 255}},
    {"CH1", {0, 255, 255}},
    {"CH2", {255, 255, 0}},
    {"CH3", {255, 0, 255}},
    {"CH4", {125, 125, 0}},
    {"CH5", {0, 80, 125}},
    {"CH6", {180, 0, 60}},
    {"CH7", {60, 120, 40}},
    {"CH8", {0, 255, 69}},
}};

const char* const kDefaultLogFileName = "logfile.txt";

// Skips the leading fixed byte and copies the sixteen after it, so the caller must pass a pointer
// with at least 17 readable bytes.
GraphSample graphSampleOf(const uint8_t* frame18) {
    GraphSample sample{};
    std::copy(frame18 + 1, frame18 + 1 + sample.size(), sample.begin());
    return sample;
}

GraphChannelValues graphChannelValues(const GraphSample& d) {
    GraphChannelValues v{};
    for (int i = 0; i < kGraphChannelCount; ++i)
        if (kChannelByte[i] >= 0) v[i] = d[kChannelByte[i]];
    // The high byte counts in steps of 255, not 256: bytes 10 and 50 give 10 x 255 + 50 = 2600.
    v[kRpm] = d[2] * 255 + d[4];
    v[kRatio] = std::min(d[14] * 255 + d[15], kMaxGraphRatio);
    return v;
}

GraphSample graphSampleFor(const GraphChannelValues& v) {
    auto byte = [](int x) { return static_cast<uint8_t>(std::clamp(x, 0, 255)); };
    GraphSample d{};
    for (int i = 0; i < kGraphChannelCount; ++i)
        if (kChannelByte[i] >= 0) d[kChannelByte[i]] = byte(v[i]);
    // Two bytes as first x 255 + second; the largest, 65280, is 255 and 255.
    auto pair = [&d, byte](int value, size_t first, size_t second) {
        // Without this cap 65280 / 255 would give 256, which no byte holds; capped at 255, the
        // remainder 65280 - 65025 = 255 still fits the second byte.
        const int high = std::min(value / 255, 255);
        d[first] = byte(high);
        d[second] = byte(value - 255 * high);
    };
    pair(std::clamp(v[kRpm], 0, 255 * 256), 2, 4);
    pair(std::clamp(v[kRatio], 0, kMaxGraphRatio), 14, 15);
    return d;
}

int graphChannelY(int channel, int value) {
    // Channel values lie within 0 .. 65280; the clamp only keeps the arithmetic defined.
    const int v = std::clamp(value, -100000, 100000);
    // Each rule is scaled to whole numbers before its one final division. Speed 45 gives (76245 -
    // 9000) / 255 = 263, RPM 2600 gives (102856 - 26000) / 344 = 223. The ratio loses its last
    // digit first, so 250 to 259 all land on row 181.
    switch (channel) {
        case kSpeed:  // 299 - (v / 255) x 200
            return (kBaseline * 255 - 200 * v) / 255;
        case kRpm:  // 299 - v / 34.4
            return (kBaseline * 344 - 10 * v) / 344;
        case kRatio:  // 299 - 5 (v div 10) + 7.5
            return (2 * (kBaseline - 5 * (v / 10)) + 15) / 2;
        default:  // 299 - 2 v + 2.5 i
            return (2 * (kBaseline - 2 * v) + 5 * channel) / 2;
    }
}

std::string graphValueText(int channel, int value) {
    if (channel == kRatio) return formatFloat(static_cast<float>(value) / 100.0f);
    return formatInt(value);
}

std::string graphLogLine(int x, const GraphChannelValues& values, const GraphChannelMask& ticked) {
    std::string line = formatInt(x) + ",";
    for (int i = 0; i < kGraphChannelCount; ++i) {
        if (ticked[i]) line += graphValueText(i, values[i]) + ",";
    }
    return line + "\n";
}

// A spacing below 1 counts as 1, which rules out a division by zero; the upper limit keeps the
// cast within int.
int sweepX(long long elapsedMs, int spacing) {
    const long long x = elapsedMs / std::max(spacing, 1);
    return static_cast<int>(std::clamp<long long>(x, 0, 1 << 30));
}

// The division drops the remainder, so at spacing 10 the restart is due from 9010 ms, not from
// 9001.
bool sweepRestartDue(long long elapsedMs, int spacing) {
    return elapsedMs / std::max(spacing, 1) > 900;
}

EraserBar eraserBar(int x) {
    return {x + 20, x <= 1 ? 1820 : 10};
}

void GraphSweep::reset() {
    m_position = 0;
    m_previous.fill(0);
}

GraphPaint GraphSweep::paint(int x, const GraphSample& sample, const GraphChannelMask& ticked) {
    GraphPaint paint;
    const GraphChannelValues values = graphChannelValues(sample);
    for (int i = 0; i < kGraphChannelCount; ++i) {
        if (!ticked[i]) continue;
        paint.segments.push_back(
            {i, {m_position, graphChannelY(i, m_previous[i])}, {x, graphChannelY(i, values[i])}});
        // Only ticked channels get here; one ticked again later starts its segment from the value
        // it had when last drawn.
        m_previous[i] = values[i];
    }
    paint.logLine = graphLogLine(x, values, ticked);
    paint.eraser = eraserBar(x);
    // Moved only after the loop, because every segment of this paint starts at the old position.
    m_position = x;
    return paint;
}

GraphPageChange graphPageChange(bool graphLogging, int newPage) {
    GraphPageChange change;
    change.clearChart = newPage == kGraphPageIndex;
    change.leave = graphLogging && newPage != kGraphPageIndex;
    return change;
}

FileResult saveGraphLog(const std::string& path, const std::string& logText) {
    return writeFileAtomically(path, logText);
}

std::string logSaveFailedMessage(const std::string& path, const FileResult& result) {
    std::string text = "The log could not be saved to \"" + path + "\"";
    if (!result.reason.empty()) text += ": " + result.reason;
    return text + ". The logged data is kept; choose another file name and press Save again.";
}
