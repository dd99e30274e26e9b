// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary line bytes through the live and graph frame parsers, split into
// reads as the input's first byte chooses. Nothing may crash or trip a sanitizer; the frames
// found must be those of one search over the whole input, whatever the split; every byte is
// accounted for; and every frame found decodes into read-outs, chart rows, a log line and a
// CSV row.
//
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//       fuzz/live_parser_fuzz.cpp src/live/*.cpp src/link/*.cpp src/files/*.cpp \
//       src/model/*.cpp -o live_parser_fuzz -lpthread
//   ./live_parser_fuzz -max_total_time=60

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "live/frame_parser.h"
#include "live/graph_log.h"
#include "live/live_csv.h"
#include "live/live_frame.h"
#include "model/units.h"

namespace {

// One search over the whole input: a frame where the fixed bytes match, else one byte on.
std::vector<size_t> searchWhole(const FrameFormat& format, const uint8_t* data, size_t size) {
    std::vector<size_t> starts;
    size_t i = 0;
    while (i + format.size <= size) {
        const bool match = std::memcmp(data + i, format.head.data(), format.headLength) == 0 &&
                           std::memcmp(data + i + format.size - format.tailLength,
                                       format.tail.data(), format.tailLength) == 0;
        if (match) {
            starts.push_back(i);
            i += format.size;
        } else {
            ++i;
        }
    }
    return starts;
}

void useLiveFrame(const uint8_t* bytes) {
    LiveFrameBytes frame;
    std::memcpy(frame.data(), bytes, frame.size());
    const LiveValues values = decodeLiveFrame(frame);
    if (liveCsvRow(0.0, values).back() != '\n') std::abort();
    LiveBlinkState blink;
    for (const LiveUnits& units : {LiveUnits{1.0f, false}, LiveUnits{imperialSpeedFactor, true}}) {
        const LiveReadouts r = liveReadouts(values, units, blink);
        if (r.gauge(LiveGauge::Tps) < 0 || r.gauge(LiveGauge::Tps) > 100) std::abort();
        for (const std::string& text : r.texts)
            for (char c : text)
                if (c == '\0') std::abort();
    }
}

void useGraphFrame(const uint8_t* bytes, int x) {
    GraphSweep sweep;
    const GraphPaint paint = sweep.paint(x, graphSampleOf(bytes), kAllGraphChannels);
    if (paint.segments.size() != kGraphChannelCount || paint.logLine.back() != '\n') std::abort();
    if (graphCsvRow(x / 1000.0, graphSampleOf(bytes)).back() != '\n') std::abort();
}

void check(const FrameFormat& format, const uint8_t* data, size_t size, uint8_t splitSeed) {
    const std::vector<size_t> expected = searchWhole(format, data, size);
    FrameParser parser(format);
    size_t found = 0;
    size_t at = 0;
    unsigned step = splitSeed;
    while (at < size) {
        // Read sizes from 1 to 40 bytes, chosen by the seed and the bytes themselves.
        step = step * 33u + data[at] + 1u;
        const size_t chunk = std::min<size_t>(size - at, 1 + step % 40);
        parser.feed(data + at, chunk, [&](const uint8_t* frame) {
            if (found >= expected.size()) std::abort();
            if (std::memcmp(frame, data + expected[found], format.size) != 0) std::abort();
            if (format.size == kLiveFrameSize)
                useLiveFrame(frame);
            else
                useGraphFrame(frame, static_cast<int>(expected[found]));
            ++found;
        });
        at += chunk;
    }
    if (found != expected.size()) std::abort();

    const FrameParserStats stats = parser.stats();
    const size_t wanted = parser.bytesWanted();
    const size_t held = wanted == 0 ? 0 : format.size - wanted;
    if (stats.frames != found) std::abort();
    if (stats.skippedBytes + found * format.size + held != size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    check(kLiveFrameFormat, data + 1, size - 1, data[0]);
    check(kGraphFrameFormat, data + 1, size - 1, data[0]);
    return 0;
}
