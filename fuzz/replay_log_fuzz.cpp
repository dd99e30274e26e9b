// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary bytes as a log file to replay. Nothing may crash or trip a
// sanitizer; a log that is accepted has as many rows of its kind as times, never decreasing,
// and a replay clock over it reaches its end at every speed.
//
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//       fuzz/replay_log_fuzz.cpp src/live/*.cpp src/link/*.cpp src/files/*.cpp \
//       src/model/*.cpp -o replay_log_fuzz -lpthread
//   ./replay_log_fuzz -max_total_time=60

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "live/log_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ReplayLoad load = parseReplayLog(text, "fuzz.csv");
    if (!load.ok) {
        if (load.error.empty()) std::abort();
        return 0;
    }
    const ReplayLog& log = load.log;
    const size_t rows = log.kind == ReplayKind::Live ? log.live.size() : log.graph.size();
    if (rows == 0 || rows != log.rows()) std::abort();
    for (size_t i = 1; i < log.times.size(); ++i) {
        if (log.times[i] < log.times[i - 1] || log.times[0] < 0) std::abort();
    }
    for (int speed : kReplaySpeeds) {
        ReplayClock clock(log.times);
        clock.setSpeed(speed);
        size_t due = 0;
        // Bounded: a huge time only runs a few steps of a long stride.
        for (int step = 0; step < 64 && !clock.finished(); ++step) {
            const ReplayRows r = clock.advance(std::chrono::hours(24 * 365));
            if (r.end < r.begin || r.end > rows) std::abort();
            due += r.end - r.begin;
        }
        if (!clock.finished() || due > rows) std::abort();
        if (replayStatusText("fuzz.csv", clock).empty()) std::abort();
    }
    return 0;
}
