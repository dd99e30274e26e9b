// SPDX-License-Identifier: GPL-3.0-or-later
// Send Map To Chip from the window into a simulated controller paced at 9600 baud:
//  - wall_over_wire: the wall time from the menu command until the controller has received
//    every byte, over the wire time of those bytes (10 bits each at 9600 baud) plus the 200 ms
//    pause after each enter command (goal <= 1.05);
//  - max_event_gap_ms: the longest time the window's event loop went without handling an event
//    meanwhile, seen by a 5 ms timer (goal <= 50 ms); max_event_gap_after_start_ms leaves out
//    the first 150 ms, in which the window waits for short operations to end on their own.
// BM_SendMapToChipProgress samples the status bar every 100 ms during the same send:
//  - text_changes_per_s and max_text_gap_ms: how often the text changed and the longest time
//    it stayed the same (goal: at least twice a second while bytes move; the line is idle
//    in the pauses the controller needs), and when that stretch ended;
//  - max_share_error_pct: the largest difference between the share the text shows and the
//    bytes that had crossed the line both ways (what the controller received and sent) over
//    those of the whole operation.
// Needs a display: run under Xvfb.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/backup_controller.h"
#include "app/calibration_session.h"
#include "app/link_runner.h"
#include "app/main_frame.h"
#include "app/page_table.h"
#include "link/memory_layout.h"
#include "model/notifier.h"
#include "sim/pty_simulator.h"
#include "transfers/send_plan.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 9600;
constexpr double kPauseSeconds = 0.2;

// One toolkit and one set of layouts for the whole run, whichever benchmark file comes first.
void ensureToolkit() {
    if (!wxTheApp) {
        if (!wxApp::GetInitializerFunction()) wxApp::SetInstance(new wxApp);
        static int argc = 1;
        static char name[] = "transfer_bench";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "transfer_bench: no display (run under xvfb-run)\n");
            std::exit(2);
        }
    }
    if (!wxXmlResource::Get()->GetResourceNode(kNotebookPages[0].panel)) initGuiResources();
}

// The longest time between two ticks, from Start() on.
class GapTimer : public wxTimer {
public:
    void begin(int milliseconds) {
        m_start = m_last = Clock::now();
        Start(milliseconds);
    }
    void Notify() override {
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
        if (gap > maxGapMs) {
            maxGapMs = gap;
            maxGapEndS = std::chrono::duration<double>(now - m_start).count();
        }
        if (now - m_start > std::chrono::milliseconds(150)) {
            maxGapAfterStartMs = std::max(maxGapAfterStartMs, gap);
        }
        m_last = now;
    }
    /** Counts the time since the last tick as a gap too (the run may end between ticks). */
    void end() {
        Stop();
        Notify();
    }

    double maxGapMs = 0;
    double maxGapEndS = 0;  ///< when the longest gap ended, from Start()
    double maxGapAfterStartMs = 0;

private:
    Clock::time_point m_start;
    Clock::time_point m_last;
};

// The settings file and the backups stay in a scratch folder.
std::string scratchFolder() {
    const std::string scratch = wxFileName::CreateTempFileName("tcu-bench").utf8_string();
    wxRemoveFile(wxString::FromUTF8(scratch));
    wxFileName::Mkdir(wxString::FromUTF8(scratch), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    return scratch;
}

// A simulated controller paced at 9600 baud, started; null, with the benchmark skipped, when it
// could not start.
std::unique_ptr<tcusim::PtySimulator> pacedController(benchmark::State& state) {
    tcusim::SimOptions options;
    options.baud = kBaud;
    auto sim = std::make_unique<tcusim::PtySimulator>(options);
    std::string error;
    if (sim->start(&error)) return sim;
    state.SkipWithError(error.c_str());
    return nullptr;
}

// A window on the simulator's port whose messages go to `messages`.
gearBoxControllerFrame* windowOn(const tcusim::PtySimulator& sim, RecordingNotifier& messages,
                                 const std::string& scratch) {
    FrameOptions frameOptions;
    frameOptions.portOverride = sim.devicePath();
    auto* frame = new gearBoxControllerFrame(nullptr, wxID_ANY, frameOptions);
    frame->setNotifier(&messages);
    frame->backups().setBackupsFolder(scratch + "/backups");
    return frame;
}

// Enter commands in a receive log: runs of ten R D M.
int enterCommands(const std::vector<uint8_t>& log) {
    const std::string text(log.begin(), log.end());
    std::string enter;
    for (int i = 0; i < 10; ++i) enter += "RDM";
    int count = 0;
    for (size_t at = text.find(enter); at != std::string::npos; at = text.find(enter, at + 1)) {
        ++count;
        at += enter.size() - 1;
    }
    return count;
}

// Send Map To Chip as a user has it by default (a backup read before, a read-back after;
// argument 0), and Send Changes To Chip after one shift point moved on a controller that held
// the rest (argument 1), at 9600 baud. Wall time over the wire time of every byte that crossed
// the line both ways plus the 200 ms pauses, and the longest gap in the event loop.
void BM_SendMapToChipAt9600Baud(benchmark::State& state) {
    ensureToolkit();
    const bool changesOnly = state.range(0) == 1;
    const std::string scratch = scratchFolder();
    for (auto _ : state) {
        const auto controller = pacedController(state);
        if (!controller) return;
        tcusim::PtySimulator& sim = *controller;
        RecordingNotifier messages;
        gearBoxControllerFrame* frame = windowOn(sim, messages, scratch);
        frame->backups().setBackupBeforeSend(!changesOnly);
        frame->backups().setVerifyAfterSend(true);
        if (changesOnly) {
            const StreamWrites plan =
                planSendAll(frame->session().model(), frame->session().readControlSettings());
            for (unsigned a = 0; a < kControllerMemorySize; ++a) {
                if (plan.last[a]) sim.setMemoryByte(a, *plan.last[a]);
            }
            frame->session().model().economyMap.at(0).at(1).x += 5;
        }
        frame->Show();
        wxTheApp->Yield(true);
        frame->connectToController();
        const size_t receivedBefore = sim.receivedCount();
        const long long sentBefore = sim.sentBytes();

        GapTimer timer;
        const auto start = Clock::now();
        timer.begin(5);
        wxCommandEvent command(wxEVT_MENU,
                               XRCID(changesOnly ? "idMenuSendChangesToChip" : "idMenuSendToChip"));
        command.SetEventObject(frame);
        frame->ProcessWindowEvent(command);
        timer.end();  // what follows blocks the event loop on the benchmark's account
        // The last leave command waits until the line has taken its bytes, so the controller
        // has everything by now or within a byte's time; the run ends with the last byte.
        const size_t atReturn = sim.receivedCount();
        size_t total = atReturn;
        auto end = Clock::now();
        while (sim.waitForReceived(total + 1, 100)) {
            end = Clock::now();
            total = sim.receivedCount();
        }

        const double wall = std::chrono::duration<double>(end - start).count();
        const std::vector<uint8_t> received = sim.received();
        const int enters =
            enterCommands(std::vector<uint8_t>(received.begin() + receivedBefore, received.end()));
        const double toController = static_cast<double>(total - receivedBefore);
        const double fromController = static_cast<double>(sim.sentBytes() - sentBefore);
        const double wire = (toController + fromController) * 10.0 / kBaud + enters * kPauseSeconds;
        state.SetIterationTime(wall);
        state.counters["bytes_to_controller"] = toController;
        state.counters["bytes_from_controller"] = fromController;
        state.counters["bytes_after_return"] = static_cast<double>(total - atReturn);
        state.counters["enter_commands"] = enters;
        state.counters["wire_s"] = wire;
        state.counters["wall_over_wire"] = wall / wire;
        state.counters["max_event_gap_ms"] = timer.maxGapMs;
        state.counters["max_event_gap_ends_at_s"] = timer.maxGapEndS;
        state.counters["max_event_gap_after_start_ms"] = timer.maxGapAfterStartMs;
        const std::string outcome = frame->GetStatusBar()->GetStatusText(1).utf8_string();
        state.SetLabel(outcome);
        if (!messages.messages.empty()) state.SkipWithError(messages.messages[0].text.c_str());
        if (outcome.find("Sent and verified") == std::string::npos)
            state.SkipWithError(("not verified: " + outcome).c_str());

        frame->setNotifier(nullptr);
        frame->Destroy();
        wxTheApp->ProcessIdle();
        sim.stop();
    }
    wxFileName::Rmdir(wxString::FromUTF8(scratch), wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_SendMapToChipAt9600Baud)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The share in a status text ("...: economy map, 42%, about 12 s left"); -1 when none shows.
int shownPercent(const std::string& text) {
    static const std::regex percent(R"((\d+)%)");
    std::smatch m;
    return std::regex_search(text, m, percent) ? std::stoi(m[1].str()) : -1;
}

// What the status bar showed at one sample, and the bytes on the line then.
struct ProgressSample {
    double at;  ///< seconds from the menu command
    std::string text;
    long long lineBytes;
};

void BM_SendMapToChipProgress(benchmark::State& state) {
    ensureToolkit();
    const std::string scratch = scratchFolder();
    for (auto _ : state) {
        const auto controller = pacedController(state);
        if (!controller) return;
        tcusim::PtySimulator& sim = *controller;
        RecordingNotifier messages;
        gearBoxControllerFrame* frame = windowOn(sim, messages, scratch);
        // One operation: the send reads the controller before and after itself.
        frame->backups().setBackupBeforeSend(false);
        frame->backups().setVerifyAfterSend(true);
        frame->Show();
        wxTheApp->Yield(true);
        frame->connectToController();
        const long long before = static_cast<long long>(sim.receivedCount()) + sim.sentBytes();

        std::vector<ProgressSample> samples;
        const auto start = Clock::now();
        wxTimer sampler;
        sampler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!frame->runner().inputBlocked()) return;
            samples.push_back(
                {std::chrono::duration<double>(Clock::now() - start).count(),
                 frame->GetStatusBar()->GetStatusText(1).utf8_string(),
                 static_cast<long long>(sim.receivedCount()) + sim.sentBytes() - before});
        });
        sampler.Start(100);
        wxCommandEvent command(wxEVT_MENU, XRCID("idMenuSendToChip"));
        command.SetEventObject(frame);
        frame->ProcessWindowEvent(command);
        sampler.Stop();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const long long total =
            static_cast<long long>(sim.receivedCount()) + sim.sentBytes() - before;

        int changes = 0;
        double lastChange = 0, maxGap = 0, maxGapEnd = 0, maxError = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const ProgressSample& s = samples[i];
            if (i > 0 && s.text != samples[i - 1].text) {
                ++changes;
                if (s.at - lastChange > maxGap) {
                    maxGap = s.at - lastChange;
                    maxGapEnd = s.at;
                }
                lastChange = s.at;
            }
            const int shown = shownPercent(s.text);
            if (shown >= 0 && total > 0)
                maxError = std::max(maxError, std::fabs(shown - 100.0 * s.lineBytes / total));
        }
        maxGap = std::max(maxGap, wall - lastChange);
        state.SetIterationTime(wall);
        state.counters["samples"] = static_cast<double>(samples.size());
        state.counters["text_changes_per_s"] = changes / wall;
        state.counters["max_text_gap_ms"] = maxGap * 1000;
        state.counters["max_text_gap_ends_at_s"] = maxGapEnd;
        state.counters["max_share_error_pct"] = maxError;
        state.counters["line_bytes"] = static_cast<double>(total);
        const std::string outcome = frame->GetStatusBar()->GetStatusText(1).utf8_string();
        state.SetLabel(outcome);
        if (!messages.messages.empty()) state.SkipWithError(messages.messages[0].text.c_str());

        frame->setNotifier(nullptr);
        frame->Destroy();
        wxTheApp->ProcessIdle();
        sim.stop();
    }
    wxFileName::Rmdir(wxString::FromUTF8(scratch), wxPATH_RMDIR_RECURSIVE);
}
BENCHMARK(BM_SendMapToChipProgress)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
