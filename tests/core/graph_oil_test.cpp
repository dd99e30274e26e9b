// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graph_test_support.h"
#include "graphs/oil_curve_editor.h"

namespace {

// N(c, m) = trunc(|c| x m) of the stored float, and its bytes N / 255, N mod 255, sign.
std::vector<long long> coefficientBytes(float c, double m) {
    // The float is widened to double before the multiplication, so truncation sees the stored
    // value itself. -0.461f is held slightly short of 0.461, so times 1000 it gives 460, where a
    // float product could round up to 461.
    const long long n = static_cast<long long>(std::fabs(static_cast<double>(c)) * m);
    // The sign travels as its own flag because n comes from the absolute value; both byte parts
    // are therefore never negative, and a zero coefficient carries sign 0.
    return {n, n / 255, n % 255, c < 0 ? 1 : 0};
}

// The second argument of the fit is the index of the first dot of a five-dot group: 0 starts the
// live calibration curve and 5 the reference curve stored behind it in the same list.
TEST(OilCurves, DefaultCalibrationFitAndItsBytes) {
    const TuningModel model = defaultTuningModel();
    const CubicCoefficients c = fitOilCalibration(model.oilCalibrationCurves, 0);
    SCOPED_TRACE(testing::PrintToString(c));
    // The constant term is compared exactly because it is truncated further down: a fit giving
    // 89.99 would pass a loose tolerance but turn into 89 / 2 = 44 instead of 45.
    EXPECT_EQ(c.a0, 90.0f);
    EXPECT_NEAR(c.a1, -48.17, 0.01);
    EXPECT_NEAR(c.a2, 18.23, 0.01);
    EXPECT_NEAR(c.a3, -4.108, 0.001);
    // 4.108 x 255 is about 1047.5, truncated to 1047 = 4 x 255 + 27; the final 1 marks the
    // negative coefficient.
    EXPECT_EQ(coefficientBytes(c.a3, 255), (std::vector<long long>{1047, 4, 27, 1}));
    EXPECT_EQ(static_cast<int>(std::fabs(c.a0)) / 2, 45);

    // The red reference dots lie on a flat line at 40 C.
    EXPECT_EQ(fitOilCalibration(model.oilCalibrationCurves, 5), (CubicCoefficients{40, 0, 0, 0}));
}

// Groups starting at 0, 5 and 10 have the same default shape, so one set of coefficients must come
// out of all three. The group at 15 is the reference, whose default fit is the empty cubic.
TEST(OilCurves, DefaultCompensationFitAndItsBytes) {
    const TuningModel model = defaultTuningModel();
    for (int first : {0, 5, 10}) {
        const CubicCoefficients c = fitOilCompensation(model.oilCompensationCurves, first);
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_EQ(c, (CubicCoefficients{-2.34f, -0.461f, -0.006f, -0.000198f}));
        EXPECT_EQ(coefficientBytes(c.a1, 1000), (std::vector<long long>{460, 1, 205, 1}));
        // 0.000198f x 1000000 falls just under 198 and truncates to 197, which fits below 255 and
        // leaves the high part 0.
        EXPECT_EQ(coefficientBytes(c.a3, 1000000), (std::vector<long long>{197, 0, 197, 1}));
        // The magnitude is cut to a whole number before doubling: 2.34 becomes 2, then 4.
        EXPECT_EQ(static_cast<int>(std::fabs(c.a0)) * 2, 4);
    }
    EXPECT_EQ(fitOilCompensation(model.oilCompensationCurves, 15), CubicCoefficients{});
}

// Five dots sharing one x give no slope to solve for, so the fit has to fall back to a constant,
// the mean of the dot values, rather than divide by zero. The calibration mean is 202 / 5 = 40.4.
TEST(OilCurves, FitsOfDegenerateAndShortCurves) {
    const PointList column = {{100, 50}, {100, 100}, {100, 150}, {100, 200}, {100, 250}};
    EXPECT_EQ(fitOilCompensation(column, 0), (CubicCoefficients{0, 0, 0, 0}));  // mean of 20..-20
    // 94, 67, 40, 13, -12 C
    EXPECT_EQ(fitOilCalibration(column, 0), (CubicCoefficients{40.4f, 0, 0, 0}));
    // A single dot is also a constant: height 100 lies 50 px above the 0 % line at 150, and 5 px
    // make 1 %, hence 10.
    EXPECT_EQ(fitOilCompensation(PointList{{100, 100}}, 0), (CubicCoefficients{10, 0, 0, 0}));
    // Start index 15 lies past the end of an empty list; the fit must return default coefficients
    // without reading a dot.
    EXPECT_EQ(fitOilCompensation(PointList{}, 15), CubicCoefficients{});
}

TEST(OilCurves, Samples) {
    // The buffer is longer than the curve on purpose: the sampler returns how many entries it
    // wrote, and callers must go by that count and not by the vector's size.
    PointList scratch(400, Point{0, 300});
    EXPECT_EQ(sampleOilCalibration(CubicCoefficients{40, 0, 0, 0}, scratch), 50);
    EXPECT_EQ(scratch[0], (Point{0, 151}));  // 226 - 74.8
    EXPECT_EQ(scratch[49], (Point{245, 151}));
    // 100 C is 187 px above the zero-degree height 226. A product even slightly over 187 would
    // leave 38.99 and truncate to 38, so this case pins the arithmetic.
    sampleOilCalibration(CubicCoefficients{100, 0, 0, 0}, scratch);
    EXPECT_EQ(scratch[3], (Point{15, 39}));  // 226 - 187, exactly
    // A runaway cubic has to be limited before it is converted to int, since an out-of-range
    // conversion is undefined. The expected height equals that of -100000 C at 1.87 px per degree.
    sampleOilCalibration(CubicCoefficients{0, 0, 0, -1e30f}, scratch);
    EXPECT_EQ(scratch[49], (Point{245, 226 + 187000}));

    // Starting from an empty list shows that the sampler makes room itself.
    PointList cache;
    // One sample per degree from -40 to 99 C gives 140, spaced 2.5 px and truncated, so sample 1
    // sits at x 2 and sample 139 at 347. At 0.5 % per degree the last one is 49.5 %: 150 - 247.5 =
    // -97.5, cut towards zero to -97.
    EXPECT_EQ(sampleOilCompensation(CubicCoefficients{0, 0.5f, 0, 0}, cache), 140);
    ASSERT_GE(cache.size(), 140u);
    EXPECT_EQ(cache[0], (Point{0, 250}));     // -40 C: -20 %
    EXPECT_EQ(cache[1], (Point{2, 247}));     // -39 C: -19.5 %, 152.5 truncated
    EXPECT_EQ(cache[40], (Point{100, 150}));  // 0 C
    EXPECT_EQ(cache[139], (Point{347, -97}));
}

// Each coordinate is tested on its own, and a rejected one keeps its old value while the other
// still moves. Dot 1 starts at (40, 105): pointer (5, 100) changes only y, and (6, 4) changes only
// x. The cases accept x 6 and 389 but not 5 and 390, and y 294 but not 295.
TEST(OilCurves, MoveRuleLimitsEachCoordinate) {
    struct {
        int x, y, index;
        Point expected;  // of point 1
    } cases[] = {
        {100, 100, 1, {100, 100}}, {5, 100, 1, {40, 100}},    {390, 100, 1, {40, 100}},
        {6, 4, 1, {6, 105}},       {389, 294, 1, {389, 294}}, {100, 295, 1, {100, 105}},
        {100, 100, 10, {40, 105}}, {100, 100, -1, {40, 105}},
    };
    for (const auto& c : cases) {
        PointList curve = defaultTuningModel().oilCalibrationCurves;
        // The result tells whether the index names one of the ten dots, not whether the dot moved:
        // (5, 100) returns true with x refused.
        EXPECT_EQ(moveOilPoint(c.x, c.y, curve, c.index), c.index >= 0 && c.index < 10);
        EXPECT_EQ(curve[1], c.expected) << "pointer " << c.x << ", " << c.y << " index " << c.index;
    }
}

// Fifty pixels make a volt. Height 150 gives (226 - 150) / 1.87 = 40.64 C, shown rounded as 41,
// while the fit takes the same height as 40. Positions off the graph are converted, not limited.
TEST(OilCurves, Readouts) {
    EXPECT_EQ(oilCalibrationReadout(100, 150, false), "2 V : 41 deg C");
    EXPECT_EQ(oilCalibrationReadout(100, 150, true), "2 V : 105 deg F");
    EXPECT_EQ(oilCalibrationReadout(117, 39, false), "2.34 V : 100 deg C");
    EXPECT_EQ(oilCalibrationReadout(-5, 300, false), "-0.1 V : -40 deg C");
    // x 150 is 150 / 2.5 - 40 = 20 C and y 100 is (150 - 100) / 5 = 10 %. Percentages are
    // truncated, so y 299, at -29.8 %, reads -29.
    EXPECT_EQ(oilCompensationReadout(150, 100, false), "20 deg C:10 %");
    EXPECT_EQ(oilCompensationReadout(150, 100, true), "68 deg F:10 %");
    EXPECT_EQ(oilCompensationReadout(0, 299, false), "-40 deg C:-29 %");
}

// The sensor byte 0..255 is spread over 250 px: 128 x 250 / 255 = 125.49, cut to 125. Compensation
// markers use the graph's scale, may lie left of it, and treat a NaN percentage as 0 %, height
// 150.
TEST(OilCurves, Markers) {
    EXPECT_EQ(oilSensorMarkerX(255), 250);
    EXPECT_EQ(oilSensorMarkerX(128), 125);
    EXPECT_EQ(compensationMarker(20, 2.5f), (Point{150, 137}));
    EXPECT_EQ(compensationMarker(-45, 0.0f), (Point{-12, 150}));
    EXPECT_EQ(compensationMarker(100, NAN), (Point{350, 150}));
}

// Dots 0-4 belong to the converter, 5-9 to line pressure and 10-14 to the accumulator. With equal
// distances the lowest index wins, so the first ticked group supplies the pick.
TEST(OilCurves, CompensationPicksFollowTheCheckBoxes) {
    // The three default curves share their dot positions, so the pick shows which are candidates.
    struct {
        CompensationBoxes boxes;
        bool picked;
        int point;
    } cases[] = {
        {{true, true, true}, true, 1},    {{true, true, false}, true, 1},
        {{true, false, true}, true, 1},   {{true, false, false}, true, 1},
        {{false, true, true}, true, 6},   {{false, true, false}, true, 6},
        {{false, false, true}, true, 11}, {{false, false, false}, false, 99},
    };
    for (const auto& c : cases) {
        TuningModel model = defaultTuningModel();
        GraphEditState state;
        OilCurveCache cache;
        // No dot has index 99, so finding it afterwards proves that a miss leaves the earlier
        // selection alone.
        state.selectedCurvePoint = 99;
        OilCompensationEditor editor(model, state, cache, c.boxes);
        EXPECT_EQ(editor.press({42, 104}), c.picked);
        EXPECT_EQ(state.selectedCurvePoint, c.point)
            << c.boxes.converter << c.boxes.linePressure << c.boxes.accumulator;
        // A press uses up the arming whether or not it hit a dot.
        EXPECT_FALSE(state.pickArmed);
    }
    // A line-pressure dot moved away from the others is no candidate while its box is clear.
    TuningModel model = defaultTuningModel();
    model.oilCompensationCurves[7] = {300, 20};
    GraphEditState state;
    OilCurveCache cache;
    EXPECT_FALSE(OilCompensationEditor(model, state, cache, {true, false, true}).press({300, 25}));
    // The miss above disarmed picking; without this release the next press would fail whatever the
    // boxes say.
    state.release();
    EXPECT_TRUE(OilCompensationEditor(model, state, cache, {true, true, true}).press({300, 25}));
    EXPECT_EQ(state.selectedCurvePoint, 7);
}

TEST(OilCurves, CalibrationDragTakesXUpToSevenVolts) {
    TuningModel model = defaultTuningModel();
    GraphEditState state;
    OilCalibrationEditor editor(model, state);
    EXPECT_TRUE(editor.press({22, 88}));
    EXPECT_EQ(state.selectedCurvePoint, 0);
    // Pointer x 380 passes the move rule, then is cut to 350, which is 7 V at 50 px per volt. The
    // read-out must show the limited 7 V, not the pointer's 7.6 V.
    const OilDragResult r = editor.motion({380, 150}, true);
    EXPECT_TRUE(r.refresh);
    EXPECT_EQ(r.readout, "7 V : 41 deg C");
    EXPECT_EQ(model.oilCalibrationCurves[0], (Point{350, 150}));
    EXPECT_FALSE(editor.motion({100, 100}, false).refresh);
    EXPECT_EQ(model.oilCalibrationCurves[0], (Point{350, 150}));
}

// Each curve has its own dirty flag. Asking for samples refits a curve whose flag is set and
// clears that flag alone, so whoever moves a dot must mark its curve or the old samples stay in
// use.
TEST(OilCurves, CompensationCacheRefitsOnlyMarkedCurves) {
    TuningModel model = defaultTuningModel();
    GraphEditState state;
    OilCurveCache cache;
    // Held as a separate list, so a later refit in the cache cannot change what the comparisons
    // below use.
    const PointList first = compensationSamples(model, cache, CompensationCurve::Converter);
    EXPECT_FALSE(cache.converterCurveDirty);
    EXPECT_TRUE(cache.lineCurveDirty);

    // A move without marking keeps the old samples.
    model.oilCompensationCurves[2] = {200, 20};
    EXPECT_EQ(compensationSamples(model, cache, CompensationCurve::Converter), first);

    // Motion over the graph marks the selected dot's curve, button held or not.
    state.selectedCurvePoint = 2;
    OilCompensationEditor editor(model, state, cache, {true, true, true});
    EXPECT_FALSE(editor.motion({10, 10}, false).refresh);
    EXPECT_TRUE(cache.converterCurveDirty);
    EXPECT_NE(compensationSamples(model, cache, CompensationCurve::Converter), first);

    const OilDragResult r = editor.motion({150, 100}, true);
    EXPECT_EQ(r.readout, "20 deg C:10 %");
    EXPECT_EQ(model.oilCompensationCurves[2], (Point{150, 100}));

    // All four flags are cleared first, so markAll has to set each one for the check to pass.
    cache = OilCurveCache{false, false, false, false};
    cache.markAll();
    EXPECT_TRUE(cache.converterCurveDirty && cache.lineCurveDirty && cache.accumulatorCurveDirty &&
                cache.referenceCurveDirty);
}

TEST(OilCurves, SetCurveCopiesTheLastTickedCurve) {
    TuningModel model = defaultTuningModel();
    // The tens digit of x names the source curve and the units digit the dot, so a copied value
    // shows where it came from: 24 is the fifth line-pressure dot.
    for (int i = 0; i < 5; ++i) {
        model.oilCompensationCurves[i] = {10 + i, 0};
        model.oilCompensationCurves[5 + i] = {20 + i, 0};
        model.oilCompensationCurves[10 + i] = {30 + i, 0};
    }
    OilCurveCache cache{false, false, false, false};
    // With no box ticked the reference goes back to a fixed curve whose first dot is (40, 150),
    // the 0 % height, and it still has to be marked for refitting.
    setCompensationReference(model, {false, false, false}, cache);
    EXPECT_EQ(model.oilCompensationCurves[15], (Point{40, 150}));
    EXPECT_TRUE(cache.referenceCurveDirty);
    setCompensationReference(model, {true, true, false}, cache);
    EXPECT_EQ(model.oilCompensationCurves[19], (Point{24, 0}));
    setCompensationReference(model, {true, true, true}, cache);
    EXPECT_EQ(model.oilCompensationCurves[15], (Point{30, 0}));

    setCalibrationReference(model);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(model.oilCalibrationCurves[5 + i], model.oilCalibrationCurves[i]);
    }
}

}  // namespace
