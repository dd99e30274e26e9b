// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the maths behind one drag step of each graph: the motion that moves the dot, and the
// fits and samples the next paint of that graph needs.

#include <benchmark/benchmark.h>

#include "graphs/oil_curve_editor.h"
#include "graphs/pwm_curve_editor.h"
#include "graphs/rpm_map_editor.h"
#include "graphs/shift_map_editor.h"

namespace {

// Alternates between two pointer positions so that every step really moves the dot.
Point pointer(int step, Point a, Point b) {
    return step % 2 ? a : b;
}

void BM_ShiftMapDragStep(benchmark::State& state) {
    TuningModel model = defaultTuningModel();
    model.gearCount = 8;
    model.tyreDiameter = tyreDiameter(205, 55, 16);
    GraphEditState edit;
    ShiftMapEditor editor(model, edit, ShiftMapKind::Economy, [](int) { return 1.0f; });
    editor.press({200, 210});
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.motion(pointer(step++, {180, 200}, {260, 220}), true));
    }
}
BENCHMARK(BM_ShiftMapDragStep);

void BM_RpmMapDragStep(benchmark::State& state) {
    TuningModel model = defaultTuningModel();
    GraphEditState edit;
    RpmMapEditor editor(model, edit);
    editor.press({250, 180});
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.motion(pointer(step++, {240, 170}, {260, 190}), true));
    }
}
BENCHMARK(BM_RpmMapDragStep);

// Duty dot moved, then the paint's fit and 100 samples, and both straight lines of the TPS graph.
void BM_PwmDutyDragStep(benchmark::State& state) {
    TuningModel model = defaultTuningModel();
    GraphEditState edit;
    PwmDutyEditor editor(model, edit, 6);
    editor.press({5, 150});
    int step = 0;
    for (auto _ : state) {
        editor.motion(pointer(step++, {40, 140}, {60, 160}), true);
        sampleDutyCurve(fitCubic(model.ch6DutyCurve), model.curveScratch);
        benchmark::DoNotOptimize(computeLineA(model.ch6TpsCurve));
        benchmark::DoNotOptimize(computeLineB(model.ch6TpsCurve));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PwmDutyDragStep);

// Calibration dot moved, then both fits and their 50 samples each.
void BM_OilCalibrationDragStep(benchmark::State& state) {
    TuningModel model = defaultTuningModel();
    GraphEditState edit;
    OilCalibrationEditor editor(model, edit);
    editor.press({40, 105});
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.motion(pointer(step++, {50, 100}, {60, 110}), true));
        sampleOilCalibration(fitOilCalibration(model.oilCalibrationCurves, 0), model.curveScratch);
        sampleOilCalibration(fitOilCalibration(model.oilCalibrationCurves, 5), model.curveScratch);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OilCalibrationDragStep);

// Compensation dot moved, then the refit of its curve and the clean caches of the other three.
void BM_OilCompensationDragStep(benchmark::State& state) {
    TuningModel model = defaultTuningModel();
    GraphEditState edit;
    OilCurveCache cache;
    const CompensationBoxes boxes{true, true, true};
    OilCompensationEditor editor(model, edit, cache, boxes);
    editor.press({40, 105});
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.motion(pointer(step++, {50, 100}, {60, 110}), true));
        for (auto curve : {CompensationCurve::Converter, CompensationCurve::LinePressure,
                           CompensationCurve::Accumulator, CompensationCurve::Reference}) {
            benchmark::DoNotOptimize(compensationSamples(model, cache, curve).data());
        }
    }
}
BENCHMARK(BM_OilCompensationDragStep);

// The fit alone, for comparison with the steps above.
void BM_FitCubic(benchmark::State& state) {
    const PointList duty = defaultTuningModel().ch6DutyCurve;
    for (auto _ : state) benchmark::DoNotOptimize(fitCubic(duty));
}
BENCHMARK(BM_FitCubic);

}  // namespace

BENCHMARK_MAIN();
