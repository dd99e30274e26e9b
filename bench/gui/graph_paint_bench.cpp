// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of painting the shift-map and RPM graphs: each page's axes and graph drawn completely
// into off-screen bitmaps, one drag step (the motion's maths plus the repaint of the graph it
// moved), and the whole window repainted by the toolkit with a graph page in front. Needs a
// display: run under Xvfb.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/notebook.h>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/calibration_session.h"
#include "app/link_runner.h"
#include "app/live_session.h"
#include "app/main_frame.h"
#include "app/page_table.h"
#include "graphs/rpm_map_panel.h"
#include "graphs/shift_map_panel.h"

namespace {

// The toolkit, started once for the whole run by whichever benchmark file needs it first.
void startToolkit() {
    if (!wxTheApp) {
        if (!wxApp::GetInitializerFunction()) wxApp::SetInstance(new wxApp);
        static int argc = 1;
        static char name[] = "graph_paint_bench";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "graph_paint_bench: no display (run under xvfb-run)\n");
            std::exit(2);
        }
    }
    // The page layouts, for the window benchmark.
    static const bool resources = (initGuiResources(), true);
    (void)resources;
}

// Every shift line of eight gears, both lock-up lines and a live dot: the most a map draws.
TuningModel busiestModel() {
    TuningModel model = defaultTuningModel();
    model.gearCount = 8;
    model.lockupEnabled = true;
    model.tyreDiameter = tyreDiameter(205, 55, 16);
    return model;
}

const ShiftGraphView kBusiestView{ShiftMapKind::Economy, 0, shiftLiveDot(60, 40, 0)};
const Point kRpmLiveDot = rpmLiveDot("3000", 50);

// An off-screen buffer of a panel's size, cleared and drawn completely on each repaint.
class Buffer {
public:
    Buffer(int width, int height) : m_bitmap(width, height, 24), m_dc(m_bitmap) {
        m_dc.SetBackground(*wxWHITE_BRUSH);
    }
    wxDC& cleared() {
        m_dc.Clear();
        return m_dc;
    }

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
};

void repaintShiftPage(Buffer& page, Buffer& graph, const TuningModel& model) {
    paintShiftPageAxes(page.cleared());
    paintShiftGraph(graph.cleared(), model, kBusiestView);
}

void repaintRpmPage(Buffer& page, Buffer& graph, const TuningModel& model) {
    paintRpmPageAxes(page.cleared());
    paintRpmGraph(graph.cleared(), model, kRpmLiveDot);
}

void BM_ShiftMapPagePaint(benchmark::State& state) {
    startToolkit();
    const TuningModel model = busiestModel();
    Buffer page(937, 400), graph(graphWidth, graphHeight);
    for (auto _ : state) repaintShiftPage(page, graph, model);
}
BENCHMARK(BM_ShiftMapPagePaint)->Unit(benchmark::kMicrosecond);

void BM_RpmShiftPagePaint(benchmark::State& state) {
    startToolkit();
    const TuningModel model = defaultTuningModel();
    Buffer page(937, 400), graph(549, graphHeight);
    for (auto _ : state) repaintRpmPage(page, graph, model);
}
BENCHMARK(BM_RpmShiftPagePaint)->Unit(benchmark::kMicrosecond);

// Alternates between two pointer positions so that every step really moves the dot.
Point pointer(int step, Point a, Point b) {
    return step % 2 ? a : b;
}

void BM_ShiftMapDragStep(benchmark::State& state) {
    startToolkit();
    TuningModel model = busiestModel();
    GraphEditState edit;
    ShiftMapEditor editor(model, edit, ShiftMapKind::Economy, [](int) { return 1.0f; });
    editor.press({200, 210});
    Buffer graph(graphWidth, graphHeight);
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.motion(pointer(step++, {180, 200}, {260, 220}), true));
        paintShiftGraph(graph.cleared(), model, kBusiestView);
    }
}
BENCHMARK(BM_ShiftMapDragStep)->Unit(benchmark::kMicrosecond);

void BM_RpmMapDragStep(benchmark::State& state) {
    startToolkit();
    TuningModel model = defaultTuningModel();
    GraphEditState edit;
    RpmMapEditor editor(model, edit);
    editor.press({250, 180});
    Buffer graph(549, graphHeight);
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.motion(pointer(step++, {240, 170}, {260, 190}), true));
        paintRpmGraph(graph.cleared(), model, kRpmLiveDot);
    }
}
BENCHMARK(BM_RpmMapDragStep)->Unit(benchmark::kMicrosecond);

// What a drag step's refresh costs on screen: the whole window with the page in front, its
// controls included, painted by the toolkit.
void BM_WindowRepaint(benchmark::State& state) {
    startToolkit();
    auto* frame = new gearBoxControllerFrame(nullptr, wxID_ANY);
    frame->session().model().gearCount = 8;
    frame->session().model().lockupEnabled = true;
    frame->Show();
    frame->notebook()->SetSelection(static_cast<int>(state.range(0)));
    for (int i = 0; i < 10; ++i) wxTheApp->Yield(true);
    for (auto _ : state) {
        frame->Refresh();
        frame->Update();
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_WindowRepaint)
    ->ArgName("page")
    ->Arg(kPageEconomyMap)
    ->Arg(kPageSportMap)
    ->Arg(kPageRpmShift)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
