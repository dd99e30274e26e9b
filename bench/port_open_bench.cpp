// SPDX-License-Identifier: GPL-3.0-or-later
// What a Connect costs now that it looks for other programs holding the port: opening and
// closing the simulated controller's line, and the look through /proc alone. The counter
// "processes" says how many processes the machine had to look at.

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cctype>
#include <string>

#include "link/serial_port.h"
#include "platform/device_holders.h"
#include "sim/pty_simulator.h"

namespace {

double processCount() {
    double count = 0;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) count += std::isdigit(entry->d_name[0]) ? 1 : 0;
        closedir(proc);
    }
    return count;
}

// Runs `body` against a started simulator, with the machine's process count beside it.
template <class Body>
void withSimulator(benchmark::State& state, Body body) {
    tcusim::PtySimulator sim;
    std::string error;
    if (!sim.start(&error)) {
        state.SkipWithError(("simulator: " + error).c_str());
        return;
    }
    body(sim.devicePath());
    state.counters["processes"] = processCount();
    sim.stop();
}

void BM_PortOpenAndClose(benchmark::State& state) {
    withSimulator(state, [&state](const std::string& device) {
        SerialPort port;
        for (auto _ : state) {
            if (port.Open(device.c_str(), 9600, 0) != kOpenOk) {
                state.SkipWithError("cannot open the simulator's line");
                break;
            }
            port.Close();
        }
    });
}
BENCHMARK(BM_PortOpenAndClose)->Unit(benchmark::kMillisecond);

void BM_FindDeviceHolders(benchmark::State& state) {
    withSimulator(state, [&state](const std::string& device) {
        for (auto _ : state) benchmark::DoNotOptimize(findDeviceHolders(device));
    });
}
BENCHMARK(BM_FindDeviceHolders)->Unit(benchmark::kMillisecond);

}  // namespace
