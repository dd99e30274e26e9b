// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/oil_curve_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "math/truncation.h"

namespace {

// Turns the oil calibration and compensation curves into pixel points for drawing and lets the
// mouse drag their dots. A press that picks a dot stores its index in the shared state, and motion
// with the button held moves that dot. Compensation samples are kept in the model's scratch lists
// and their dirty flags in OilCurveCache; compensationSamples() refits a curve only when it is
// marked or its list is too short. Code that changes compensation points must therefore mark the
// curve, or the old samples are returned.
PointList& cacheOf(TuningModel& model, CompensationCurve curve) {
    switch (curve) {
        case CompensationCurve::Converter:
            return model.oilCurveScratch4;
        case CompensationCurve::LinePressure:
            return model.oilCurveScratch3;
        case CompensationCurve::Accumulator:
            return model.oilCurveScratch2;
        case CompensationCurve::Reference:
            break;
    }
    return model.oilCurveScratch1;
}

// Copies a curve's five dots within one list. Indexes past the end are skipped and the list is
// never grown, so a short list gets a partial copy or none.
void copyPoints(PointList& curve, int from, int to) {
    for (int k = 0; k < 5; ++k) {
        const int src = from + k, dst = to + k;
        if (src < static_cast<int>(curve.size()) && dst < static_cast<int>(curve.size())) {
            curve[dst] = curve[src];
        }
    }
}

}  // namespace

CurvePickRange compensationPickRange(CompensationBoxes b) {
    if (b.converter && b.linePressure && b.accumulator) return {0, 15};
    if (b.converter && b.linePressure) return {0, 10};
    if (b.converter && b.accumulator) return {-5, -10};
    if (b.converter) return {0, 5};
    if (b.linePressure && b.accumulator) return {5, 15};
    if (b.linePressure) return {5, 10};
    if (b.accumulator) return {10, 15};
    return {-1, -1};  // no candidates
}

int sampleOilCalibration(const CubicCoefficients& c, PointList& scratch) {
    if (scratch.size() < static_cast<std::size_t>(calibrationSampleCount)) {
        scratch.resize(calibrationSampleCount);
    }
    for (int k = 0; k < calibrationSampleCount; ++k) {
        // The clamp bounds the value before it becomes an integer.
        const std::int64_t n = truncToInt(std::clamp(evaluateCubic(c, k / 10.0), -1e5, 1e5));
        // trunc(226 - 1.87 n) on whole hundredths, as calibrationDegrees.
        scratch[k] = Point{5 * k, static_cast<int>((22600 - 187 * n) / 100)};
    }
    return calibrationSampleCount;
}

int sampleOilCompensation(const CubicCoefficients& c, PointList& cache) {
    if (cache.size() < static_cast<std::size_t>(compensationSampleCount)) {
        cache.resize(compensationSampleCount);
    }
    for (int s = 0; s < compensationSampleCount; ++s) {
        const double p = std::clamp(evaluateCubic(c, s - 40), -1e5, 1e5);
        // Sample s stands for s - 40 on the cubic's axis. Multiplying before dividing keeps the
        // 2.5 pixel spacing: s = 40 gives x = 100 and s = 41 gives 102. A value of 10 lands at y =
        // 100.
        cache[s] = Point{s * 350 / 140, truncToInt(150.0 - 5.0 * p)};
    }
    return compensationSampleCount;
}

// Tests each axis by itself: a coordinate out of range keeps its old value while the other still
// follows the pointer. True means only that the index exists, not that the dot moved.
bool moveOilPoint(int x, int y, PointList& curve, int index) {
    if (index < 0 || index >= static_cast<int>(curve.size())) return false;
    if (x >= oilMinX && x <= oilMaxX) curve[index].x = x;
    if (y >= oilMinY && y <= oilMaxY) curve[index].y = y;
    return true;
}

int oilSensorMarkerX(int oilSensorRaw) {
    // Scales 0 to 255 onto 0 to 250 pixels, cutting fractions: 128 gives 125.
    return oilSensorRaw * 250 / 255;
}

Point compensationMarker(int oilTemperature, float compensation) {
    // Same horizontal scale as the samples: 20 gives (7000 + 14000) / 140 = 150, the x of sample
    // 60. The 64-bit product cannot overflow for a 32-bit temperature.
    const std::int64_t x = (350 * static_cast<std::int64_t>(oilTemperature) + 14000) / 140;
    // An infinite or NaN compensation is drawn on the zero line, y = 150.
    const double c = std::isfinite(compensation) ? compensation : 0.0;
    return Point{static_cast<int>(x), truncToInt(150.0 - 5.0 * c)};
}

bool& OilCurveCache::dirty(CompensationCurve curve) {
    switch (curve) {
        case CompensationCurve::Converter:
            return converterCurveDirty;
        case CompensationCurve::LinePressure:
            return lineCurveDirty;
        case CompensationCurve::Accumulator:
            return accumulatorCurveDirty;
        case CompensationCurve::Reference:
            break;
    }
    return referenceCurveDirty;
}

void OilCurveCache::markAll() {
    converterCurveDirty = lineCurveDirty = accumulatorCurveDirty = referenceCurveDirty = true;
}

// Maps a dot index to its curve, five dots each; 7 marks the line pressure curve. Other indexes
// mark nothing, so the reference curve is marked by setCompensationReference() or markAll().
void OilCurveCache::markCurveOf(int index) {
    if (index >= 0 && index <= 4) converterCurveDirty = true;
    if (index >= 5 && index <= 9) lineCurveDirty = true;
    if (index >= 10 && index <= 14) accumulatorCurveDirty = true;
}

const PointList& compensationSamples(TuningModel& model, OilCurveCache& cache,
                                     CompensationCurve curve) {
    PointList& samples = cacheOf(model, curve);
    bool& dirty = cache.dirty(curve);
    if (dirty || samples.size() < static_cast<std::size_t>(compensationSampleCount)) {
        dirty = false;
        // The enum value doubles as the index of the curve's first dot in the shared list.
        sampleOilCompensation(
            fitOilCompensation(model.oilCompensationCurves, static_cast<int>(curve)), samples);
    }
    return samples;
}

void setCalibrationReference(TuningModel& model) {
    copyPoints(model.oilCalibrationCurves, 0, 5);
}

void setCompensationReference(TuningModel& model, CompensationBoxes boxes, OilCurveCache& cache) {
    cache.referenceCurveDirty = true;
    const int reference = static_cast<int>(CompensationCurve::Reference);
    // With several boxes ticked each copy overwrites the one before, so accumulator wins over line
    // pressure, and line pressure over converter.
    if (boxes.converter) copyPoints(model.oilCompensationCurves, 0, reference);
    if (boxes.linePressure) copyPoints(model.oilCompensationCurves, 5, reference);
    if (boxes.accumulator) copyPoints(model.oilCompensationCurves, 10, reference);
}

bool OilCalibrationEditor::press(Point mouse) {
    // The pick is used up even when no dot is hit, so another press picks nothing until a release.
    if (!takePick()) return false;
    const auto picked = pickCurvePoint(mouse, m_model.oilCalibrationCurves, calibrationPickRange);
    if (!picked) return false;
    m_state.selectedCurvePoint = *picked;
    return true;
}

OilDragResult OilCalibrationEditor::motion(Point mouse, bool leftButtonHeld) {
    OilDragResult result;
    if (!leftButtonHeld) return result;
    // The cap applies to both the dot and the readout, whereas y reaches the readout as the
    // pointer has it, even where the dot refuses it.
    const int x = std::min(mouse.x, calibrationMaxX);
    moveOilPoint(x, mouse.y, m_model.oilCalibrationCurves, m_state.selectedCurvePoint);
    result.refresh = true;
    result.readout = oilCalibrationReadout(x, mouse.y, m_model.imperialUnits);
    return result;
}

bool OilCompensationEditor::press(Point mouse) {
    if (!takePick()) return false;
    const auto picked =
        pickCurvePoint(mouse, m_model.oilCompensationCurves, compensationPickRange(m_boxes));
    if (!picked) return false;
    m_state.selectedCurvePoint = *picked;
    return true;
}

OilDragResult OilCompensationEditor::motion(Point mouse, bool leftButtonHeld) {
    OilDragResult result;
    // Runs before the button test, so motion without the button also marks the selected dot's
    // curve for refitting.
    m_cache.markCurveOf(m_state.selectedCurvePoint);
    if (!leftButtonHeld) return result;
    result.refresh = true;
    result.readout = oilCompensationReadout(mouse.x, mouse.y, m_model.imperialUnits);
    moveOilPoint(mouse.x, mouse.y, m_model.oilCompensationCurves, m_state.selectedCurvePoint);
    return result;
}
