// SPDX-License-Identifier: GPL-3.0-or-later
// Verified sends against the simulated controller paced as a 9600 baud line. The ratio compares
// the wall time with the least the line allows: every byte that crossed it in either direction
// at ten bits a byte, plus the 200 ms pauses (after entering programming mode, before each dump
// request). The noisy run sends random calibrations over a line that flips one received bit in
// a hundred and counts the sends that end exact, and any that claim success with a wrong byte.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "link/load_from_chip.h"
#include "model/notifier.h"
#include "sim/pty_simulator.h"
#include "transfers/send_plan.h"
#include "transfers/verified_send.h"

namespace {

constexpr int kBaud = 9600;
constexpr double kPause = 0.2;

struct Bench {
    explicit Bench(tcusim::SimOptions options) : sim((options.baud = kBaud, options)) {
        std::string error;
        started = sim.start(&error);
        link.stop = &stop;
        link.connected = started && link.port.Open(sim.devicePath().c_str(), kBaud, 0) == kOpenOk;
    }
    ~Bench() {
        link.port.Close();
        sim.stop();
    }
    double lineSeconds() const {
        return static_cast<double>(sim.receivedCount() + sim.sentBytes()) * 10.0 / kBaud;
    }
    // Programming-mode entries and dump requests in what the controller received.
    double pauses() const {
        const std::vector<uint8_t> rx = sim.received();
        int count = 0;
        for (size_t i = 0; i + 3 <= rx.size(); ++i) {
            const bool enter =
                rx[i] == 'R' && rx[i + 1] == 'D' && rx[i + 2] == 'M' && (i < 3 || rx[i - 3] != 'R');
            const bool dump = rx[i] == 'X' && rx[i + 1] == 'Y';
            if (enter || dump) ++count;
        }
        return count * kPause;
    }
    void holdPlan(const LastWrites& plan) {
        for (unsigned a = 0; a < kControllerMemorySize; ++a) {
            if (plan[a]) sim.setMemoryByte(a, *plan[a]);
        }
    }
    tcusim::PtySimulator sim;
    bool started = false;
    ControllerLink link;
    StopFlag stop;
    RecordingNotifier messages;
};

// One read before the send, then the send and its verification, as `tcu-cli send` runs them.
VerifiedSend readSendVerify(Bench& b, const TuningModel& model, SendScope scope) {
    LinkContext context(b.link, b.messages, b.stop, {});
    const LoadResult before = loadMapFromController(context);
    if (!before.image) return {};
    return sendAndVerify(context, model, ControlSettings{}, scope, *before.image, true);
}

void run(benchmark::State& state, SendScope scope) {
    Bench b({});
    if (!b.link.connected) {
        state.SkipWithError("cannot open the simulator's line");
        return;
    }
    TuningModel model = defaultTuningModel();
    b.holdPlan(planSendAll(model, ControlSettings{}).last);
    model.economyMap[0][1].x += 5;  // one shift point moved
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const VerifiedSend sent = readSendVerify(b, model, scope);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!sent.verify.exact) state.SkipWithError("the send did not end verified");
    }
    const double wire = b.lineSeconds() + b.pauses();
    state.counters["wall_s"] = wall;
    state.counters["wire_s"] = wire;
    state.counters["ratio"] = wall / wire;
}

void BM_SendChangesOnePoint(benchmark::State& state) {
    run(state, SendScope::Changes);
}
BENCHMARK(BM_SendChangesOnePoint)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_FullSendVerified(benchmark::State& state) {
    run(state, SendScope::Everything);
}
BENCHMARK(BM_FullSendVerified)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// A calibration with every shift point, PWM point and oil point moved at random within its
// graph, so each send writes other bytes.
TuningModel randomCalibration(std::mt19937& rng) {
    TuningModel m = defaultTuningModel();
    std::uniform_int_distribution<int> nudge(-6, 6);
    for (LineSet* lines : {&m.economyMap, &m.sportMap}) {
        for (PointList& line : *lines) {
            for (Point& p : line) {
                p.x = std::max(0, std::min(750, p.x + 5 * nudge(rng)));
                p.y = std::max(0, std::min(300, p.y + 3 * nudge(rng)));
            }
        }
    }
    m.solenoids.parkMask = rng() & 0xFF;
    return m;
}

void BM_NoisyLineSends(benchmark::State& state) {
    const int sends = static_cast<int>(state.range(0));
    int exact = 0, wrongButReported = 0, claimedWrongly = 0;
    for (auto _ : state) {
        std::mt19937 rng(2026);
        for (int i = 0; i < sends; ++i) {
            tcusim::SimOptions options;
            options.rxCorruptProbability = 0.01;
            options.seed = 100 + static_cast<unsigned>(i);
            Bench b(options);
            if (!b.link.connected) {
                state.SkipWithError("cannot open the simulator's line");
                return;
            }
            const TuningModel model = randomCalibration(rng);
            const VerifiedSend sent = readSendVerify(b, model, SendScope::Everything);
            const StreamWrites plan = planSendAll(model, ControlSettings{});
            bool holds = plan.ok;
            const std::vector<uint8_t> memory = b.sim.memory();
            for (unsigned a = 0; a < kControllerMemorySize && holds; ++a) {
                if (plan.last[a] && memory[a] != *plan.last[a]) holds = false;
            }
            if (sent.verify.exact && holds) ++exact;
            if (!sent.verify.exact && !holds) ++wrongButReported;
            if (sent.verify.exact && !holds) ++claimedWrongly;
        }
    }
    state.counters["sends"] = sends;
    state.counters["exact"] = exact;
    state.counters["reported_differing"] = wrongButReported;
    state.counters["success_with_wrong_byte"] = claimedWrongly;
}
BENCHMARK(BM_NoisyLineSends)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

// What the window's controller state costs after an edit: the bytes a send of the screen
// writes, against those of the calibration the controller holds (worked out once).
void BM_ControllerStateAfterAnEdit(benchmark::State& state) {
    const TuningModel model = defaultTuningModel();
    const CalibrationState held = captureCalibration(model, ControlSettings{}, {});
    TuningModel edited = model;
    edited.economyMap[0][1].x += 1;  // within its step: still in step
    const CalibrationState current = captureCalibration(edited, ControlSettings{}, {});
    ControllerMatchCache match;
    match(held, current);
    for (auto _ : state) benchmark::DoNotOptimize(match(held, current));
}
BENCHMARK(BM_ControllerStateAfterAnEdit)->Unit(benchmark::kMillisecond);
