// SPDX-License-Identifier: GPL-3.0-or-later
// Send Map To Chip, and Clear Codes.

#include <string>
#include <vector>

#include "link/memory_items.h"
#include "link/memory_layout.h"
#include "model/notifier.h"
#include "transfers/transfer_run.h"
#include "transfers/transfer_steps.h"
#include "transfers/transfers.h"

namespace {

const std::string kSendAll = "Send Map To Chip";

// Builds the operation name for a transfer run as part of the full send, for example "Send Map To
// Chip (the channel 6 PWM transfer)", so its messages differ from those of the same transfer
// started alone.
std::string within(const std::string& step) {
    return kSendAll + " (" + step + ")";
}

}  // namespace

std::vector<std::string> sendAllGauges() {
    // "Calibrate TPS" and the selector gauges show readings of the controller's inputs.
    return {gauges::kA650e, gauges::kMainSetup, gauges::kSolenoids, gauges::kEconomy,
            gauges::kSport, gauges::kPwm,       gauges::kRpmShift, gauges::kOil};
}

namespace transfer_steps {

// Default settings are passed, so the user's settings cannot affect these bytes, and anything the
// item reader reports goes to a local notifier and is dropped.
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
    // All fields are checked before the first transfer starts, so a field that cannot be sent does
    // not leave the controller with half a map.
    if (!acceptFields(context, validateSendAll(settings), kSendAll)) return false;
    context.shareGauges(sendAllGauges());
    // Each step is named for the progress shown and for the report of a cancel.
    const auto step = [&](const char* name) {
        // Returns true so that naming a step can sit in the && chain, right before the transfer it
        // names.
        context.step(name, StepKind::Writes);
        return true;
    };
    const auto pwm = [&](int channel) {
        context.step("PWM channel " + std::to_string(channel), StepKind::Writes);
        return pwmChannel(context, within(pwmChannelName(channel)), model, channel);
    };
    // Evaluated left to right, and the first transfer that returns false ends the send. Bytes
    // written by earlier transfers are not taken back. The order also matters where transfers
    // share an address, since the later write is the one that remains.
    return step("A650E") && a650e(context, within(kA650e), settings) && step("Main Setup") &&
           mainSetup(context, within(kMainSetup), model, settings) && step("solenoids") &&
           solenoids(context, within(kSolenoids), model) && step("economy map") &&
           economyMap(context, within(kEconomyMap), model) && step("sport map") &&
           sportMap(context, within(kSportMap), model) && pwm(6) && pwm(7) && pwm(8) && pwm(9) &&
           step("RPM map") && rpmMap(context, within(kRpmMap), model) && step("oil curves") &&
           oilCompensation(context, within(kOilCompensation), model, SharedOilAddresses::Leave) &&
           step("spare curve") && spareCurve(context, within(kSpareCurve), model);
}

bool clearErrorCodes(LinkContext& context) {
    TransferRun run(context, "Clear Codes");
    run.enter();
    // Codes are numbered from 1, so this writes 0 to five flags, inside programming mode like the
    // other memory writes.
    for (int code = 1; code <= 5; ++code) run.write(0, errorFlagAddress(code));
    run.leave();
    return run.ok();
}
