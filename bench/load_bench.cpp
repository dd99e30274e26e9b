// SPDX-License-Identifier: GPL-3.0-or-later
// Load Map From Chip against the simulated controller paced as a 9600 baud line. The ratio
// compares the wall time of a load with the least the line allows: every byte sent and
// received (quit bytes, request, dump of addresses 0 to 1025) at ten bits a byte, plus the
// 200 ms pause before the request. A fixed 5 s collection window gives about 1.5.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "link/load_from_chip.h"
#include "model/notifier.h"
#include "sim/pty_simulator.h"

namespace {

constexpr int kBaud = 9600;

double wireSeconds() {
    const double bytes = 100 + 12 + 3.0 * kDumpLength;
    return bytes * 10.0 / kBaud + 0.2;
}

void BM_LoadMapFromChip(benchmark::State& state) {
    tcusim::SimOptions options;
    options.baud = kBaud;
    tcusim::PtySimulator sim(options);
    std::string error;
    if (!sim.start(&error)) {
        state.SkipWithError(("simulator: " + error).c_str());
        return;
    }
    ControllerLink link;
    StopFlag stop;
    link.stop = &stop;
    link.connected = link.port.Open(sim.devicePath().c_str(), kBaud, 0) == kOpenOk;
    if (!link.connected) {
        state.SkipWithError("cannot open the simulator's line");
        return;
    }
    RecordingNotifier messages;
    double wall = 0;
    int loads = 0;
    for (auto _ : state) {
        LinkContext context(link, messages, stop, {});
        const auto start = std::chrono::steady_clock::now();
        const LoadResult result = loadMapFromController(context);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++loads;
        if (!result.image) {
            state.SkipWithError("the load brought no image");
            break;
        }
    }
    if (loads > 0) {
        state.counters["wire_s"] = wireSeconds();
        state.counters["ratio"] = wall / loads / wireSeconds();
    }
    link.port.Close();
    sim.stop();
}
BENCHMARK(BM_LoadMapFromChip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
