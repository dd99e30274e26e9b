// SPDX-License-Identifier: GPL-3.0-or-later
// Paint cost of the PWM channel graphs and the oil graphs, each painted completely into an
// off-screen bitmap, and of one drag step: the motion handler (the editing maths and the
// read-out) followed by the repaint of the page's graphs. Run under Xvfb.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphs/graph_edit_state.h"
#include "graphs/oil_curve_panel.h"
#include "graphs/pwm_curve_panel.h"
#include "model/tuning_model.h"

namespace {

// One toolkit for the whole run; the first benchmark that needs it starts it, with the
// application class another benchmark file may declare.
void ensureToolkit() {
    if (wxTheApp) return;
    if (!wxApp::GetInitializerFunction()) wxApp::SetInstance(new wxApp);
    static int argc = 1;
    static char name[] = "pwm_oil_paint_bench";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "pwm_oil_paint_bench: no display (run under xvfb-run)\n");
        std::exit(2);
    }
}

wxPanel* graphPanel(wxWindow* parent, wxSize size) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SIMPLE);
    panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    return panel;
}

// An off-screen target of a graph's client size.
struct Offscreen {
    explicit Offscreen(wxWindow* window) : bitmap(window->GetClientSize()) {
        dc.SelectObject(bitmap);
    }
    wxBitmap bitmap;
    wxMemoryDC dc;
};

void moveWithButtonHeld(wxWindow* window, wxPoint at) {
    wxMouseEvent event(wxEVT_MOTION);
    event.SetEventObject(window);
    event.SetPosition(at);
    event.SetLeftDown(true);
    window->HandleWindowEvent(event);
}

// A frame holding the graphs of the PWM page (one channel) and of the oil page, at their
// layout sizes, over the default calibration.
struct Pages {
    Pages() {
        ensureToolkit();
        model = defaultTuningModel();
        frame = new wxFrame(nullptr, wxID_ANY, "bench");
        for (int channel = 6; channel <= 9; ++channel) {
            tps.push_back(std::make_unique<PwmTpsPanel>(graphPanel(frame, {232, 300}), model, state,
                                                        channel));
            duty.push_back(std::make_unique<PwmDutyPanel>(graphPanel(frame, {230, 300}), model,
                                                          state, channel));
        }
        auto* readout = new wxTextCtrl(frame, wxID_ANY);
        calibration = std::make_unique<OilCalibrationPanel>(graphPanel(frame, {400, 300}), model,
                                                            state, readout);
        compensation = std::make_unique<OilCompensationPanel>(
            graphPanel(frame, {400, 300}), model, state, readout, cache, [] {
                return CompensationBoxes{true, true, true};
            });
        OilLiveValues live;
        live.oilSensorRaw = 128;
        live.oilTemperature = 60;
        live.converterCompensation = 2.5f;
        calibration->setLive(live);
        compensation->setLive(live);
    }
    ~Pages() {
        tps.clear();
        duty.clear();
        calibration.reset();
        compensation.reset();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    TuningModel model;
    GraphEditState state;
    OilCurveCache cache;
    wxFrame* frame;
    std::vector<std::unique_ptr<PwmTpsPanel>> tps;
    std::vector<std::unique_ptr<PwmDutyPanel>> duty;
    std::unique_ptr<OilCalibrationPanel> calibration;
    std::unique_ptr<OilCompensationPanel> compensation;
};

// Both graphs of one channel page (argument: channel 6 .. 9).
void BM_PwmChannelPaint(benchmark::State& st) {
    Pages pages;
    const int i = static_cast<int>(st.range(0)) - 6;
    Offscreen tps(pages.tps[i]->window()), duty(pages.duty[i]->window());
    for (auto _ : st) {
        pages.tps[i]->paint(tps.dc);
        pages.duty[i]->paint(duty.dc);
    }
}
BENCHMARK(BM_PwmChannelPaint)->DenseRange(6, 9)->Unit(benchmark::kMicrosecond);

// A duty dot dragged on channel 7's page, then both of its graphs repainted.
void BM_PwmDutyDragStep(benchmark::State& st) {
    Pages pages;
    PwmTpsPanel& tpsGraph = *pages.tps[1];
    PwmDutyPanel& dutyGraph = *pages.duty[1];
    Offscreen tps(tpsGraph.window()), duty(dutyGraph.window());
    pages.state.selectedCurvePoint = 2;
    int step = 0;
    for (auto _ : st) {
        ++step;
        moveWithButtonHeld(dutyGraph.window(), wxPoint(20 + step % 150, 40 + step % 200));
        tpsGraph.paint(tps.dc);
        dutyGraph.paint(duty.dc);
    }
}
BENCHMARK(BM_PwmDutyDragStep)->Unit(benchmark::kMicrosecond);

// Both oil graphs with all three compensation curves ticked. Argument 0: the cached samples are
// clean (a repaint without edits); 1: every curve is refitted (the first paint, after a load).
void BM_OilPagePaint(benchmark::State& st) {
    Pages pages;
    Offscreen calibration(pages.calibration->window()), compensation(pages.compensation->window());
    const bool refit = st.range(0) != 0;
    for (auto _ : st) {
        if (refit) pages.cache.markAll();
        pages.calibration->paint(calibration.dc);
        pages.compensation->paint(compensation.dc);
    }
}
BENCHMARK(BM_OilPagePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One dot dragged on an oil graph, then both oil graphs repainted. Argument 0: a calibration
// dot; 1: a Line Pressure dot of the compensation graph, whose curve is refitted each step.
void BM_OilDragStep(benchmark::State& st) {
    Pages pages;
    Offscreen calibration(pages.calibration->window()), compensation(pages.compensation->window());
    const bool onCompensation = st.range(0) != 0;
    wxWindow* dragged = onCompensation ? pages.compensation->window() : pages.calibration->window();
    pages.state.selectedCurvePoint = onCompensation ? 7 : 2;
    int step = 0;
    for (auto _ : st) {
        ++step;
        moveWithButtonHeld(dragged, wxPoint(20 + step % 300, 40 + step % 200));
        pages.calibration->paint(calibration.dc);
        pages.compensation->paint(compensation.dc);
    }
}
BENCHMARK(BM_OilDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
