// SPDX-License-Identifier: GPL-3.0-or-later
// Live data in the window against the simulated controller, run as its own process (tcu-sim
// beside this program) paced at 9600 baud, so that the CPU time measured is the tool's alone.
// Live reading stays on for TCU_LIVE_BENCH_SECONDS (default 15 s; the counts scale with it,
// the percentages and times do not):
//  - BM_LiveReading (Economy Map page shown, read-outs and live dot moving):
//      cpu_percent   user + system CPU time of this process over the wall time (goal <= 0.5 %
//                    of one core); idle_cpu_percent the same with live reading off, before;
//                    window_thread_cpu_percent the part of cpu_percent spent by the window's
//                    thread (the rest is the link worker's);
//      decoded_over_sent   frames decoded over frames the controller sent (goal 100 %; the one
//                    frame in flight when the stop sequence goes out may be sent and not read);
//      latency_mean_ms / latency_max_ms   from the read that completed a frame to its values
//                    written into the fields by the liveTimer (goal <= 110 ms);
//      worker_waits_per_frame   times the link worker slept or waited for the line, per frame.
//  - BM_LiveReadingSilentController: the controller never answers; max_event_gap_ms is the
//    longest time the event loop went without serving a 5 ms timer (goal <= 50 ms), while the
//    re-request goes out every 2 s.
//  - BM_ToolkitFloor/parts: a bare frame redrawing one small box ten times a second, with a
//    thread waking twenty times a second: what the toolkit and the machine alone cost for a live
//    display, the floor under BM_LiveReading's cpu_percent. The parts, alone and together:
//    1 the ten-a-second timer doing nothing, 2 the timer redrawing the box, 4 the thread.
//  - BM_IdleWindow: the window alone, no controller, nothing happening, for
//    TCU_IDLE_BENCH_SECONDS (default 30 s); cpu_percent (goal <= 0.1 % of one core).
//  - BM_Replay/speed/changing: a live log of 10 rows a second replayed on the Economy Map at
//    1x or 16x, every row the same (0) or every row different (1); cpu_percent (goal <= 3 % at
//    16x), measured from 1 s after the replay started.
//  - paints_per_s and painted_kpx_per_s (live reading and replay): paint events the window
//    handled and the area of their update boxes, in thousands of pixels a second.
// Needs a display: run under Xvfb. Two cores shared with other work make the gaps noisy.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/calibration_session.h"
#include "app/link_runner.h"
#include "app/live_session.h"
#include "app/main_frame.h"
#include "app/page_table.h"
#include "app/replay_controller.h"
#include "graphs/paint_window.h"
#include "live/live_csv.h"
#include "live/live_streams.h"
#include "live/log_replay.h"
#include "model/notifier.h"

namespace {

using Clock = std::chrono::steady_clock;

// One toolkit and one set of layouts for the whole run, whichever benchmark file comes first.
void ensureToolkit() {
    if (!wxTheApp) {
        if (!wxApp::GetInitializerFunction()) wxApp::SetInstance(new wxApp);
        static int argc = 1;
        static char name[] = "live_bench";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "live_bench: no display (run under xvfb-run)\n");
            std::exit(2);
        }
    }
    if (!wxXmlResource::Get()->GetResourceNode(kNotebookPages[0].panel)) initGuiResources();
}

int benchSeconds() {
    const char* text = std::getenv("TCU_LIVE_BENCH_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 15;
}

double cpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// tcu-sim as a child process: its pseudo-terminal, and the frames it says it sent.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& options) {
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string dir = n > 0 ? std::string(self, n) : std::string();
        dir = dir.substr(0, dir.rfind('/') + 1);
        const std::string program = dir + "tcu-sim";
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = fdopen(out[0], "r");
        char line[512];
        char path[256];
        if (m_out && std::fgets(line, sizeof line, m_out) &&
            std::sscanf(line, "tcu-sim listening on %255s", path) == 1)
            m_device = path;
    }
    ~SimProcess() { stop(); }

    const std::string& device() const { return m_device; }
    /** Stops the simulator; the live frames it sent, or -1. */
    long long stop() {
        if (m_pid <= 0) return m_liveFrames;
        kill(m_pid, SIGTERM);
        char line[512];
        long long live = -1, graph = -1;
        while (m_out && std::fgets(line, sizeof line, m_out)) {
            std::sscanf(line, "tcu-sim sent %lld live frames and %lld graph frames", &live, &graph);
        }
        if (m_out) std::fclose(m_out);
        m_out = nullptr;
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_liveFrames = live;
        return live;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    std::string m_device;
    long long m_liveFrames = -1;
};

// Runs the event loop for `seconds`, blocking in the toolkit between events.
void runEventLoop(double seconds) {
    wxGUIEventLoop loop;
    wxTimer end;
    end.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    end.StartOnce(static_cast<int>(seconds * 1000));
    loop.Run();
}

// The longest time between two ticks of a 5 ms timer, from begin() on.
class GapTimer : public wxTimer {
public:
    void begin() {
        m_last = Clock::now();
        Start(5);
    }
    void Notify() override {
        const auto now = Clock::now();
        maxGapMs =
            std::max(maxGapMs, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
    }
    double maxGapMs = 0;

private:
    Clock::time_point m_last;
};

// Paint events the window handled, and the area they asked to repaint.
struct PaintCount : wxEventFilter {
    long long paints = 0;
    double pixels = 0;
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_PAINT) {
            if (const auto* window = dynamic_cast<wxWindow*>(event.GetEventObject())) {
                ++paints;
                const wxRect box = window->GetUpdateRegion().GetBox();
                pixels += static_cast<double>(box.width) * box.height;
            }
        }
        return Event_Skip;
    }
};

struct Window {
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;

    bool open(const std::string& device, int page) {
        FrameOptions options;
        options.portOverride = device;
        frame = new gearBoxControllerFrame(nullptr, wxID_ANY, options);
        frame->setNotifier(&messages);
        frame->Show();
        frame->notebook()->SetSelection(page);
        runEventLoop(0.5);
        frame->connectToController();
        return frame->runner().link().connected;
    }
    void close() {
        frame->setNotifier(nullptr);
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
};

void BM_LiveReading(benchmark::State& state) {
    ensureToolkit();
    const int seconds = benchSeconds();
    for (auto _ : state) {
        SimProcess sim({"--baud", "9600"});
        Window window;
        if (sim.device().empty() || !window.open(sim.device(), kPageEconomyMap)) {
            state.SkipWithError("tcu-sim did not start or the window did not connect");
            return;
        }
        gearBoxControllerFrame* frame = window.frame;

        // The same time with live reading off, for comparison.
        const double idleSeconds = std::min(5, seconds);
        double cpu0 = cpuSeconds();
        auto wall0 = Clock::now();
        runEventLoop(idleSeconds);
        const double idleCpu = cpuSeconds() - cpu0;
        const double idleWall = std::chrono::duration<double>(Clock::now() - wall0).count();

        frame->live().resetLiveDisplayStats();
        const double mainCpu0 = cpuSeconds(RUSAGE_THREAD);
        PaintCount paints;
        wxEvtHandler::AddFilter(&paints);
        cpu0 = cpuSeconds();
        wall0 = Clock::now();
        frame->live().onReadStop();
        const auto stream = frame->live().liveStream();
        runEventLoop(seconds);
        frame->live().onReadStop();
        wxEvtHandler::RemoveFilter(&paints);
        const double cpu = cpuSeconds() - cpu0;
        const double windowThreadCpu = cpuSeconds(RUSAGE_THREAD) - mainCpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        runEventLoop(0.3);  // the stop sequence goes out, the controller stops

        const StreamCounters counters = stream->counters();
        const long long sent = sim.stop();
        const auto& shown = frame->live().liveDisplayStats();
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["window_thread_cpu_percent"] = 100.0 * windowThreadCpu / wall;
        state.counters["idle_cpu_percent"] = 100.0 * idleCpu / idleWall;
        state.counters["frames_sent"] = static_cast<double>(sent);
        state.counters["frames_decoded"] = static_cast<double>(counters.frames);
        state.counters["frames_skipped"] = static_cast<double>(counters.skippedFrames);
        state.counters["worker_waits_per_frame"] =
            counters.frames > 0
                ? static_cast<double>(counters.waits) / static_cast<double>(counters.frames)
                : 0;
        state.counters["decoded_over_sent"] =
            sent > 0 ? static_cast<double>(counters.frames) / static_cast<double>(sent) : 0;
        state.counters["frames_shown"] = static_cast<double>(shown.frames);
        state.counters["latency_mean_ms"] =
            shown.frames ? shown.totalLatencyMs / static_cast<double>(shown.frames) : 0;
        state.counters["latency_max_ms"] = shown.maxLatencyMs;
        state.counters["paints_per_s"] = static_cast<double>(paints.paints) / wall;
        state.counters["painted_kpx_per_s"] = paints.pixels / 1000 / wall;
        if (!window.messages.messages.empty())
            state.SkipWithError(window.messages.messages[0].text.c_str());
        window.close();
    }
}
BENCHMARK(BM_LiveReading)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LiveReadingSilentController(benchmark::State& state) {
    ensureToolkit();
    const int seconds = benchSeconds();
    for (auto _ : state) {
        SimProcess sim({"--baud", "9600", "--silent"});
        Window window;
        if (sim.device().empty() || !window.open(sim.device(), kPageEconomyMap)) {
            state.SkipWithError("tcu-sim did not start or the window did not connect");
            return;
        }
        gearBoxControllerFrame* frame = window.frame;
        GapTimer gaps;
        const auto wall0 = Clock::now();
        frame->live().onReadStop();
        const auto stream = frame->live().liveStream();
        gaps.begin();
        runEventLoop(seconds);
        gaps.Stop();
        frame->live().onReadStop();
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        runEventLoop(0.2);
        state.SetIterationTime(wall);
        state.counters["max_event_gap_ms"] = gaps.maxGapMs;
        state.counters["re_requests"] = static_cast<double>(stream->counters().reRequests);
        sim.stop();
        window.close();
    }
}
BENCHMARK(BM_LiveReadingSilentController)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleWindow(benchmark::State& state) {
    ensureToolkit();
    const char* text = std::getenv("TCU_IDLE_BENCH_SECONDS");
    const double seconds = text && std::atof(text) > 0 ? std::atof(text) : 30;
    for (auto _ : state) {
        auto* frame = new gearBoxControllerFrame(nullptr, wxID_ANY, FrameOptions{});
        RecordingNotifier messages;
        frame->setNotifier(&messages);
        frame->Show();
        runEventLoop(1.0);  // the first paint and layout are not idle
        const double cpu0 = cpuSeconds();
        const auto wall0 = Clock::now();
        runEventLoop(seconds);
        const double cpu = cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        frame->setNotifier(nullptr);
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What the toolkit alone costs for a live display on this machine: a bare frame whose one
// 100 x 30 box is redrawn with a new number ten times a second, as the liveTimer does, and a
// thread that wakes twenty times a second, once for each frame the controller sends. The
// argument picks the parts: kFloorTimer, kFloorRedraw (the timer redrawing), kFloorThread.
constexpr int kFloorTimer = 1;
constexpr int kFloorRedraw = 2;
constexpr int kFloorThread = 4;

void BM_ToolkitFloor(benchmark::State& state) {
    ensureToolkit();
    const int parts = static_cast<int>(state.range(0));
    const double seconds = benchSeconds();
    for (auto _ : state) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "floor", wxDefaultPosition, wxSize(400, 200));
        auto* panel = new wxPanel(frame);
        auto* box = new wxWindow(panel, wxID_ANY, wxPoint(20, 20), wxSize(100, 30));
        // As the tool's own windows do: no theme lookups on each paint.
        keepPaintAttributes(frame);
        keepPaintAttributes(panel);
        keepPaintAttributes(box);
        box->SetBackgroundStyle(wxBG_STYLE_PAINT);
        int shown = 0;
        box->Bind(wxEVT_PAINT, [box, &shown](wxPaintEvent&) {
            wxPaintDC dc(box);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.DrawText(wxString::Format("%d", shown), 4, 4);
        });
        frame->Show();
        runEventLoop(1.0);
        std::atomic<bool> done{false};
        std::thread waker;
        if (parts & kFloorThread) {
            waker = std::thread([&done] {
                while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            });
        }
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [box, &shown, parts](wxTimerEvent&) {
            ++shown;
            if (parts & kFloorRedraw) box->Refresh(false);
        });
        if (parts & (kFloorTimer | kFloorRedraw)) timer.Start(100);
        const double cpu0 = cpuSeconds();
        const double mainCpu0 = cpuSeconds(RUSAGE_THREAD);
        const auto wall0 = Clock::now();
        runEventLoop(seconds);
        const double cpu = cpuSeconds() - cpu0;
        const double mainCpu = cpuSeconds(RUSAGE_THREAD) - mainCpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        timer.Stop();
        done = true;
        if (waker.joinable()) waker.join();
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["window_thread_cpu_percent"] = 100.0 * mainCpu / wall;
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
}
BENCHMARK(BM_ToolkitFloor)
    ->ArgName("parts")
    ->Arg(kFloorTimer)
    ->Arg(kFloorRedraw)
    ->Arg(kFloorThread)
    ->Arg(kFloorRedraw | kFloorThread)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Replay(benchmark::State& state) {
    ensureToolkit();
    const int speedIndex = static_cast<int>(state.range(0));
    const bool changing = state.range(1) != 0;
    const double seconds = std::min(benchSeconds(), 10);
    // Enough rows at 10 a second for the whole run at 16x.
    const std::string path = wxFileName::CreateTempFileName("tcu-replay").utf8_string();
    {
        std::string csv = liveCsvHeader();
        const int rows = static_cast<int>(seconds * 16 * 10) + 20;
        for (int i = 0; i < rows; ++i) {
            LiveValues v;
            v.liveSpeed = changing ? 20 + i % 80 : 50;
            v.liveTps = changing ? i % 100 : 30;
            v.liveGear = changing ? 1 + i % 4 : 2;
            v.rpm = changing ? 1500 + (i * 37) % 3000 : 2500;
            csv += liveCsvRow(i / 10.0, v);
        }
        std::ofstream(path, std::ios::binary) << csv;
    }
    for (auto _ : state) {
        auto* frame = new gearBoxControllerFrame(nullptr, wxID_ANY, FrameOptions{});
        RecordingNotifier messages;
        frame->setNotifier(&messages);
        frame->Show();
        frame->notebook()->SetSelection(kPageEconomyMap);
        runEventLoop(1.0);
        auto* speed =
            dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CHOICE_REPLAY_SPEED", frame));
        if (speed) speed->SetSelection(speedIndex);
        if (!frame->replay().startReplay(path)) {
            state.SkipWithError("the replay did not start");
            return;
        }
        runEventLoop(1.0);  // opening the log and the first paints are not the replay's pace
        PaintCount paints;
        wxEvtHandler::AddFilter(&paints);
        const double cpu0 = cpuSeconds();
        const auto wall0 = Clock::now();
        runEventLoop(seconds);
        const double cpu = cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        wxEvtHandler::RemoveFilter(&paints);
        frame->replay().stopReplay();
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["speed"] = kReplaySpeeds[speedIndex];
        state.counters["paints_per_s"] = static_cast<double>(paints.paints) / wall;
        state.counters["painted_kpx_per_s"] = paints.pixels / 1000 / wall;
        if (!messages.messages.empty()) state.SkipWithError(messages.messages[0].text.c_str());
        frame->setNotifier(nullptr);
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxRemoveFile(wxString::FromUTF8(path));
}
BENCHMARK(BM_Replay)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
