// SPDX-License-Identifier: GPL-3.0-or-later
// Send Map To Chip, and Clear Codes.

#include <array>
#include <string>

#include "link/memory_items.h"
#include "link/memory_layout.h"
#include "model/notifier.h"
#include "transfers/transfer_run.h"
#include "transfers/transfer_steps.h"
#include "transfers/transfers.h"

namespace {

struct SharedGauge {
    const char* name;
    int range;
};
// The gauges Send Map To Chip moves together, in this order each time.
constexpr std::array<SharedGauge, 11> kSendAllGauges{{
    {gauges::kThrottle, 100},
    {gauges::kMainSetup, 100},
    {gauges::kEconomy, 100},
    {gauges::kSport, 100},
    {gauges::kRpmShift, 100},
    {gauges::kSolenoids, 100},
    {gauges::kPwm, 100},
    {gauges::kSelector1, 255},
    {gauges::kSelector2, 255},
    {gauges::kSelector3, 255},
    {gauges::kSelector4, 255},
}};

// Every shared gauge at `percent` of its range.
bool allGauges(LinkContext& context, int percent) {
    for (const SharedGauge& g : kSendAllGauges) {
        context.progress(g.name, (percent * g.range + 50) / 100);
    }
    return true;
}

const std::string kSendAll = "Send Map To Chip";

std::string within(const std::string& step) {
    return kSendAll + " (" + step + ")";
}

}  // namespace

namespace transfer_steps {

bool spareCurve(LinkContext& context, const std::string& what, const TuningModel& model) {
    TransferRun run(context, what);
    RecordingNotifier quiet;
    run.enter();
    run.write(itemWrites(MemoryItemId::SpareCurve, model, ControlSettings{}, quiet));
    run.leave();
    return run.ok();
}

}  // namespace transfer_steps

bool sendAllToController(LinkContext& context, const TuningModel& model,
                         const ControlSettings& settings) {
    using namespace transfer_steps;
    if (!acceptFields(context, validateSendAll(settings), kSendAll)) return false;
    // Each step is named for the progress shown and for the report of a cancel.
    const auto step = [&](const char* name) {
        context.step(name, StepKind::Writes);
        return true;
    };
    const auto pwm = [&](int channel) {
        context.step("PWM channel " + std::to_string(channel), StepKind::Writes);
        return pwmChannel(context, within(pwmChannelName(channel)), model, channel);
    };
    return step("A650E") && a650e(context, within(kA650e), settings) && step("Main Setup") &&
           mainSetup(context, within(kMainSetup), model, settings) && allGauges(context, 10) &&
           step("solenoids") && solenoids(context, within(kSolenoids), model) &&
           allGauges(context, 20) && step("economy map") &&
           economyMap(context, within(kEconomyMap), model) && step("sport map") &&
           sportMap(context, within(kSportMap), model) && pwm(6) && allGauges(context, 40) &&
           pwm(7) && pwm(8) && pwm(9) && allGauges(context, 80) && step("RPM map") &&
           rpmMap(context, within(kRpmMap), model) && step("oil curves") &&
           oilCompensation(context, within(kOilCompensation), model, SharedOilAddresses::Leave) &&
           step("spare curve") && spareCurve(context, within(kSpareCurve), model) &&
           allGauges(context, 0);
}

bool clearErrorCodes(LinkContext& context) {
    TransferRun run(context, "Clear Codes");
    run.enter();
    for (int code = 1; code <= 5; ++code) run.write(0, errorFlagAddress(code));
    run.leave();
    return run.ok();
}
