// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Editing maths of the oil-temperature graphs: the sensor calibration curve (degrees C over
// volts) and the three compensation curves (percent over degrees C), their samples, markers and
// dragging. Their fits and read-outs are in math/oil_curve_units.h.

#include <string>

#include "graphs/curve_pick.h"
#include "graphs/graph_edit_state.h"
#include "math/oil_curve_units.h"
#include "model/point.h"
#include "model/tuning_model.h"

/** Points of a drawn calibration cubic (0 .. 4.9 V) and of a compensation cubic (-40 .. 99 C). */
constexpr int calibrationSampleCount = 50;
constexpr int compensationSampleCount = 140;
/** Range a dragged oil dot may take, each coordinate on its own. */
constexpr int oilMinX = 6, oilMaxX = 389, oilMinY = 5, oilMaxY = 294;
/** The calibration graph takes the pointer's x up to 7 V. */
constexpr int calibrationMaxX = 350;

/** Which compensation curves are ticked ("Torque Converter", "Line Pressure", "Accumulator"). */
struct CompensationBoxes {
    bool converter = false;
    bool linePressure = false;
    bool accumulator = false;
};

/** Candidates of a press on the compensation graph: the dots of the ticked curves. */
CurvePickRange compensationPickRange(CompensationBoxes boxes);
/** Candidates of a press on the calibration graph: points 0-4 (never the red reference). */
constexpr CurvePickRange calibrationPickRange{0, -1};

/** Fills points 0 .. 49 of `scratch` (grown if shorter) with (5 k, trunc(226 - 1.87 n)),
 *  n = trunc(P(k / 10)); returns 50. */
int sampleOilCalibration(const CubicCoefficients& c, PointList& scratch);
/** Fills points 0 .. 139 of `cache` with (trunc(s 350 / 140), trunc(150 - 5 P(s - 40)));
 *  returns 140. Values of P are limited to +-100000 so that no coordinate overflows. */
int sampleOilCompensation(const CubicCoefficients& c, PointList& cache);

/** Moves point `index` of `curve` to x and to y, each only within its range; an index that
 *  names no point moves nothing. Returns whether the index named a point. */
bool moveOilPoint(int x, int y, PointList& curve, int index);

/** Panel x of the dashed sensor marker: raw 0 .. 255 over 0 .. 250 px (5 V). */
int oilSensorMarkerX(int oilSensorRaw);
/** Corner of a compensation curve's live marker: x of the oil temperature, y of the curve's
 *  live compensation (a value that is not finite counts as 0). */
Point compensationMarker(int oilTemperature, float compensation);

/** The compensation graph's cached samples and their refit flags. All start dirty. */
struct OilCurveCache {
    bool converterCurveDirty = true;
    bool lineCurveDirty = true;
    bool accumulatorCurveDirty = true;
    bool referenceCurveDirty = true;

    bool& dirty(CompensationCurve curve);
    /** Marks every curve for refitting, as after a load replaced the dots. */
    void markAll();
    /** Marks the curve that holds point `index` of oilCompensationCurves (0 .. 14). */
    void markCurveOf(int index);
};

/** The samples of a compensation curve (its first 140 points), refitted into its cache
 * (oilCurveScratch4, 3, 2, 1 for converter, line pressure, accumulator, reference) when its flag is
 * set; clears the flag. */
const PointList& compensationSamples(TuningModel& model, OilCurveCache& cache,
                                     CompensationCurve curve);

/** "Set Curve" of the calibration graph: points 0-4 onto the reference points 5-9. */
void setCalibrationReference(TuningModel& model);
/** "Set Curve" of the compensation graph: the last ticked of converter, line pressure,
 *  accumulator onto the reference points 15-19 (none ticked keeps them); marks the reference. */
void setCompensationReference(TuningModel& model, CompensationBoxes boxes, OilCurveCache& cache);

/** What one motion step did. */
struct OilDragResult {
    bool refresh = false;  ///< the left button was held: show the read-out, refresh
    std::string readout;
};

/** Press, motion and release on the calibration graph. */
class OilCalibrationEditor : public GraphEditor {
public:
    using GraphEditor::GraphEditor;

    /** Picks the nearest of points 0-4 into selectedCurvePoint when armed. */
    bool press(Point mouse);
    /** With the button held: moves the selected dot to the pointer (x at most 350). */
    OilDragResult motion(Point mouse, bool leftButtonHeld);
};

/** Press, motion and release on the compensation graph. */
class OilCompensationEditor : public GraphEditor {
public:
    OilCompensationEditor(TuningModel& model, GraphEditState& state, OilCurveCache& cache,
                          CompensationBoxes boxes)
        : GraphEditor(model, state), m_cache(cache), m_boxes(boxes) {}

    /** Picks the nearest dot of the ticked curves into selectedCurvePoint when armed. */
    bool press(Point mouse);
    /** Every motion marks the selected dot's curve for refitting; with the button held it also
     *  moves the dot. */
    OilDragResult motion(Point mouse, bool leftButtonHeld);

private:
    OilCurveCache& m_cache;
    CompensationBoxes m_boxes;
};
