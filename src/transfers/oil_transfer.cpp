// SPDX-License-Identifier: GPL-3.0-or-later
// Oil Compensation "Transfer": the calibration and compensation dots and the fitted cubics.

#include "link/memory_layout.h"
#include "math/oil_curve_units.h"
#include "model/encodings.h"
#include "transfers/fitted_values.h"
#include "transfers/transfer_run.h"
#include "transfers/transfer_steps.h"
#include "transfers/transfers.h"

namespace {

using Id = MemoryItemId;
using fitted::signByte;
using fitted::wire;
using transfer_steps::SharedOilAddresses;

// Sends the oil curves to the controller as two-byte points and as 11-byte blocks of fitted cubic
// coefficients. The oilCompensation step runs the sequence inside one TransferRun: calibration
// points, converter points, the calibration and converter fits, then the line pressure and
// accumulator points and their fits. The fits are computed from the model, not from bytes already
// sent. The caller's SharedOilAddresses choice decides whether bytes that overlap the PWM sign
// flags are written.
constexpr int kCurvePoints = 5;

// Addresses the PWM channels' sign flags share with compensation points 5 and 6.
bool sharedWithPwmSigns(unsigned address) {
    const MemoryItem& signs = memoryItem(Id::PwmLineASigns);
    // The end address lies outside the region.
    return address >= signs.address && address < signs.end();
}

void writeOilPoint(TransferRun& run, const PointList& curve, int k, unsigned address,
                   SharedOilAddresses shared = SharedOilAddresses::Write) {
    // A curve with too few points leaves the remaining addresses unwritten instead of reading past
    // its end.
    if (k >= static_cast<int>(curve.size())) return;
    const auto b = encodeOilPoint(curve[k]);
    for (unsigned i = 0; i < 2; ++i) {
        // Tested per byte, so a point that lies half in the shared region still gets its other
        // byte written.
        if (shared == SharedOilAddresses::Leave && sharedWithPwmSigns(address + i)) continue;
        run.write(b[i], address + i);
    }
}

void writeCompensationPoint(TransferRun& run, const TuningModel& model, int k,
                            SharedOilAddresses shared) {
    // k counts through the points of all compensation curves in one list, and it must be an index
    // that has an address, because the result is dereferenced unchecked.
    writeOilPoint(run, model.oilCompensationCurves, k, *oilCompensationPointAddress(k), shared);
}

// trunc(|c| x scale) split on 255 and the coefficient's sign, at three addresses.
void writeCoefficient(TransferRun& run, float c, double scale, unsigned address) {
    // For c = -0.5 and scale 1000 the magnitude is 500, sent as 1, 245 and sign 1, since 1 x 255 +
    // 245 = 500.
    const auto split = fitted::splitMagnitude(fitted::scaledMagnitude(c, scale));
    run.write(wire(split.quotient), address);
    run.write(wire(split.remainder), address + 1);
    // The sign comes from the coefficient itself, so a small negative value whose magnitude
    // truncates to 0 still sends 1.
    run.write(signByte(c), address + 2);
}

// The 11-byte block of a compensation curve: a3 (millionths), a2, a1 (thousandths), then
// trunc(|a0|) x 2 and the sign of a0.
void writeCompensationBlock(TransferRun& run, const TuningModel& model, CompensationCurve curve,
                            Id block) {
    // The curve's enumerator value serves as the index of its first point, as in the point loops
    // of oilCompensation.
    const CubicCoefficients c =
        fitOilCompensation(model.oilCompensationCurves, static_cast<int>(curve));
    const unsigned a = memoryItem(block).address;
    writeCoefficient(run, c.a3, 1e6, a);
    writeCoefficient(run, c.a2, 1e3, a + 3);
    writeCoefficient(run, c.a1, 1e3, a + 6);
    // a0 = 60.9 is cut to 60 and sent as 120. From 128 up the doubled value no longer fits a byte:
    // 200 gives 400, sent as 144.
    run.write((wire(fitted::scaledMagnitude(c.a0, 1.0)) * 2) & 0xFF, a + 9);  // low 8 bits of 2N
    run.write(signByte(c.a0), a + 10);
}

// The calibration cubic: a3, a2, a1 as 255ths, then trunc(|a0|) / 2 and the sign of a0.
void writeCalibrationBlock(TransferRun& run, const TuningModel& model) {
    const CubicCoefficients c = fitOilCalibration(model.oilCalibrationCurves, 0);
    const unsigned a = memoryItem(Id::OilCalibrationFit).address;
    writeCoefficient(run, c.a3, 255, a);
    writeCoefficient(run, c.a2, 255, a + 3);
    writeCoefficient(run, c.a1, 255, a + 6);
    // Halved here, where the compensation blocks double: a0 = 151.9 is cut to 151 and sent as 75.
    // The halving comes before the cut to 8 bits, so 300 still fits, as 150.
    run.write(wire(fitted::scaledMagnitude(c.a0, 1.0) / 2), a + 9);
    run.write(signByte(c.a0), a + 10);
}

}  // namespace

namespace transfer_steps {

bool oilCompensation(LinkContext& context, const std::string& what, const TuningModel& model,
                     SharedOilAddresses shared) {
    TransferRun run(context, what);
    run.enter();
    for (int k = 0; k < kCurvePoints; ++k) {
        // Calibration points are written in full whatever the caller chose for the shared
        // addresses, which concern compensation points.
        writeOilPoint(run, model.oilCalibrationCurves, k, oilCalibrationPointAddress(k));
        run.gauge(gauges::kOil, 20 * k);
    }
    // Indices 0 to 4, the converter curve's points.
    for (int k = 0; k < kCurvePoints; ++k) writeCompensationPoint(run, model, k, shared);
    run.gauge(gauges::kOil, 80);
    writeCalibrationBlock(run, model);
    writeCompensationBlock(run, model, CompensationCurve::Converter, Id::ConverterFit);
    run.gauge(gauges::kOil, 0);

    // The enumerator value is the curve's first index in the common point list, so the loop covers
    // the five points from there.
    const int line = static_cast<int>(CompensationCurve::LinePressure);
    for (int k = line; k < line + kCurvePoints; ++k) {
        writeCompensationPoint(run, model, k, shared);
        run.gauge(gauges::kOil, 100);
    }
    run.gauge(gauges::kOil, 80);
    const int accumulator = static_cast<int>(CompensationCurve::Accumulator);
    for (int k = accumulator; k < accumulator + kCurvePoints; ++k) {
        writeCompensationPoint(run, model, k, shared);
        run.gauge(gauges::kOil, 100);
    }
    // Both fits wait until the points of both curves have been sent.
    writeCompensationBlock(run, model, CompensationCurve::LinePressure, Id::LinePressureFit);
    writeCompensationBlock(run, model, CompensationCurve::Accumulator, Id::AccumulatorFit);
    run.gauge(gauges::kOil, 0);
    // No path returns between enter and leave, so the pair stays balanced even when a write fails;
    // ok then gives the outcome.
    run.leave();
    return run.ok();
}

}  // namespace transfer_steps

bool transferOilCompensation(LinkContext& context, const TuningModel& model) {
    // Run by itself, this transfer writes the shared addresses too, so compensation points 5 and 6
    // replace the PWM sign flags stored there.
    return transfer_steps::oilCompensation(context, transfer_steps::kOilCompensation, model,
                                           SharedOilAddresses::Write);
}
