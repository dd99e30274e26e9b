// SPDX-License-Identifier: GPL-3.0-or-later
// PWM channel transfer: the points of the TPS and duty curves, the two lines of the TPS curve and
// the cubic through the duty curve.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "link/memory_items.h"
#include "link/memory_layout.h"
#include "math/pwm_curve_fits.h"
#include "model/encodings.h"
#include "model/notifier.h"
#include "transfers/fitted_values.h"
#include "transfers/transfer_run.h"
#include "transfers/transfer_steps.h"
#include "transfers/transfers.h"

namespace {

using fitted::signByte;
using fitted::wire;

constexpr int kTpsPoints = 4;
constexpr int kDutyPoints = 5;
constexpr int kNone = -1;

// Per channel 6..9: passes, and the gauge after the duty points and around the coefficients.
struct PwmChannelPlan {
    int passes;
    int afterDuty;
    int beforeN, afterN, afterP, afterR;
};
constexpr std::array<PwmChannelPlan, 4> kPlans{{
    {3, 40, kNone, kNone, kNone, 80},
    {1, 60, 65, kNone, 75, kNone},
    {1, 40, kNone, 60, kNone, kNone},
    {1, 40, kNone, 60, kNone, kNone},
}};

struct Coefficient {
    long long value;  // trunc(a x scale)
    unsigned address;
};

// The bytes one pass sends, computed once before the first pass.
struct PwmValues {
    StraightLine lineA;
    StraightLine lineB;
    std::array<Coefficient, 4> cubic;  // N, P, R, U
};

PwmValues pwmValues(const TuningModel& model, int channel) {
    const CubicCoefficients c = fitCubic(model.dutyCurve(channel));
    const PwmFitAddresses a = pwmFitAddresses(channel);
    const auto scaled = [](float v, double m) {
        return fitted::truncate(static_cast<double>(v) * m);
    };
    PwmValues v;
    v.lineA = computeLineA(model.tpsCurve(channel));
    v.lineB = computeLineB(model.tpsCurve(channel));
    v.cubic = {{{scaled(c.a3, 1e6), a.cubicN},
                {scaled(c.a2, 1e3), a.cubicP},
                {scaled(c.a1, 1e3), a.cubicR},
                {scaled(c.a0, 1e2), a.cubicU}}};
    return v;
}

void writePoint(TransferRun& run, const Point& p, unsigned address) {
    const auto b = encodePwmPoint(p);
    run.write(b[0], address);
    run.write(b[1], address + 1);
}

void gaugeIf(TransferRun& run, int value) {
    if (value != kNone) run.gauge(gauges::kPwm, value);
}

void pwmPass(TransferRun& run, const TuningModel& model, int channel, const PwmValues& v) {
    const PwmChannelPlan& plan = kPlans[static_cast<std::size_t>(channel - 6)];
    const PointList& tps = model.tpsCurve(channel);
    const PointList& duty = model.dutyCurve(channel);
    const int tpsCount = std::min<int>(kTpsPoints, static_cast<int>(tps.size()));
    const int dutyCount = std::min<int>(kDutyPoints, static_cast<int>(duty.size()));

    // All four TPS points from block T (the duty points overwrite points 2 and 3 there), then
    // points 2 and 3 at their own addresses.
    const unsigned block = pwmTpsBlockAddress(channel);
    for (int i = 0; i < tpsCount; ++i) writePoint(run, tps[i], block + 2 * i);
    for (int i = 2; i < tpsCount; ++i) writePoint(run, tps[i], pwmTpsPointAddress(channel, i));
    run.gauge(gauges::kPwm, 20);
    for (int i = 0; i < dutyCount; ++i) writePoint(run, duty[i], pwmDutyPointAddress(channel, i));
    run.gauge(gauges::kPwm, plan.afterDuty);

    const PwmFitAddresses a = pwmFitAddresses(channel);
    // Line A: sign of C, trunc(|M|), |C| split on 255, sign of M.
    const long long c = v.lineA.lineIntercept;
    const auto cSplit = fitted::splitMagnitude(c);
    run.write(signByte(static_cast<double>(c)), a.lineASignC);
    run.write(wire(fitted::scaledMagnitude(v.lineA.lineSlope, 1.0)), a.lineA);
    run.write(wire(cSplit.quotient), a.lineA + 1);
    run.write(wire(cSplit.remainder), a.lineA + 2);
    run.write(signByte(v.lineA.lineSlope), a.lineASignM);
    // Line B: trunc(|M2|), C2 split on 255 as it stands (no sign byte), sign of M2.
    const int c2 = v.lineB.lineIntercept;
    run.write(wire(fitted::scaledMagnitude(v.lineB.lineSlope, 1.0)), a.lineB);
    run.write(c2 / 255, a.lineB + 1);
    run.write(c2 % 255, a.lineB + 2);
    run.write(signByte(v.lineB.lineSlope), a.lineB + 3);

    // N, P, R, U: |v| split on 255, then the sign of v.
    const std::array<int, 4> gaugeAfter{plan.afterN, plan.afterP, plan.afterR, kNone};
    gaugeIf(run, plan.beforeN);
    for (std::size_t k = 0; k < v.cubic.size(); ++k) {
        const Coefficient& co = v.cubic[k];
        const auto split = fitted::splitMagnitude(co.value);
        run.write(wire(split.quotient), co.address);
        run.write(wire(split.remainder), co.address + 1);
        run.write(signByte(static_cast<double>(co.value)), co.address + 2);
        gaugeIf(run, gaugeAfter[k]);
    }
    run.gauge(gauges::kPwm, 100);

    RecordingNotifier quiet;
    run.write(itemWrites(MemoryItemId::MakeDigitalBits, model, ControlSettings{}, quiet));
    run.gauge(gauges::kPwm, 0);
}

}  // namespace

namespace transfer_steps {

std::string pwmChannelName(int channel) {
    return "the channel " + std::to_string(channel) + " PWM transfer";
}

bool pwmChannel(LinkContext& context, const std::string& what, const TuningModel& model,
                int channel) {
    if (channel < 6 || channel > 9) throw std::out_of_range("PWM channel must be 6 to 9");
    TransferRun run(context, what);
    run.enter();
    const PwmValues values = pwmValues(model, channel);
    const int passes = kPlans[static_cast<std::size_t>(channel - 6)].passes;
    for (int pass = 0; pass < passes && run.ok(); ++pass) pwmPass(run, model, channel, values);
    run.leave();
    return run.ok();
}

}  // namespace transfer_steps

bool transferPwmChannel(LinkContext& context, const TuningModel& model, int channel) {
    return transfer_steps::pwmChannel(context, transfer_steps::pwmChannelName(channel), model,
                                      channel);
}
