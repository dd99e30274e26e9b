// SPDX-License-Identifier: GPL-3.0-or-later
// Main Setup, Solenoids and A650E transfers.

#include <cctype>

#include "link/memory_items.h"
#include "link/memory_layout.h"
#include "model/notifier.h"
#include "transfers/transfer_run.h"
#include "transfers/transfer_steps.h"
#include "transfers/transfers.h"

namespace {

using Id = MemoryItemId;

// One step of a settings transfer: write an item from the table, set the gauge, or send the
// road-speed constant.
struct Step {
    // Decides which other member counts: item for Item, gauge for Gauge, neither for RoadSpeed.
    enum Kind { Item, Gauge, RoadSpeed } kind;
    Id item;
    int gauge;
};
constexpr Step W(Id id) {
    return {Step::Item, id, 0};
}
constexpr Step G(int value) {
    // Id::Count only fills the unused member; runSteps does not look up an item for a gauge step.
    return {Step::Gauge, Id::Count, value};
}
constexpr Step kRoadSpeed{Step::RoadSpeed, Id::Count, 0};

// clang-format off
constexpr Step kMainSetupSteps[] = {
    W(Id::MainSetupMarker), W(Id::GearCount),
    W(Id::MaxRpmAfterGearDown), W(Id::MinRpmAfterGearUp), G(10),
    W(Id::GearDownRpm), W(Id::GearUpRpm),
    W(Id::EnginePulsesChoice), W(Id::TorqueLockup),
    W(Id::TyreWidthChoice), W(Id::RimSizeChoice), W(Id::AspectRatioChoice), G(50),
    W(Id::FinalDriveRatio), W(Id::RoadPulsesChoice),
    W(Id::GearRatio1), W(Id::GearRatio2), W(Id::GearRatio3), W(Id::GearRatio4),
    W(Id::GearRatio5), W(Id::GearRatio6), W(Id::GearRatio7), G(100), W(Id::GearRatio8), G(0),
    kRoadSpeed, W(Id::EnginePulsesPerRev),
    W(Id::A650eEnabled), W(Id::ConverterTeethChoice),
    W(Id::TransferCaseRatio),
};

// The array order is the order on the link, and each G shows its value only after the writes
// before it were requested. Moving an entry therefore changes both the byte stream and the
// progress shown.
constexpr Step kA650eSteps[] = {
    W(Id::A650e12Pwm0), G(50), W(Id::A650e12Pwm100), G(45),
    W(Id::A650e12Accumulator), W(Id::A650e23Pwm0), W(Id::A650e23Pwm100), G(80),
    W(Id::A650e23Accumulator), W(Id::A650e21Pwm0), W(Id::A650e21Pwm100),
    W(Id::A650e21Accumulator), W(Id::A650e32Pwm0), W(Id::A650e32Pwm100),
    W(Id::A650e32Accumulator),
    W(Id::A650eLowTps21Pwm0), W(Id::A650eLowTps21Accumulator),
    W(Id::A650eLowTps32Pwm0), W(Id::A650eLowTps32Accumulator),
    W(Id::A650eSlope21),
    W(Id::A650eRatio12), W(Id::A650eRatio23), W(Id::A650eRatio32Again), W(Id::A650eRatio32),
    W(Id::A650eRatio21),
    W(Id::A650eSlope12), W(Id::A650eSlope32), G(0),
};
// clang-format on

template <std::size_t N>
void runSteps(TransferRun& run, const Step (&steps)[N], const char* gauge, const TuningModel& model,
              const ControlSettings& settings) {
    // The fields were checked before; the readers have nothing to say here.
    RecordingNotifier quiet;
    for (const Step& s : steps) {
        // Checked before every step, so after a failure no further item is read and the gauge
        // stays where it was.
        if (!run.ok()) return;
        switch (s.kind) {
            case Step::Item:
                run.write(itemWrites(s.item, model, settings, quiet));
                break;
            case Step::Gauge:
                run.gauge(gauge, s.gauge);
                break;
            // These bytes are computed from several settings and do not come from itemWrites,
            // which is why they need a step kind of their own.
            case Step::RoadSpeed: {
                // Units, tenths and hundredths digits, then the road-speed pulses.
                const RoadSpeedConstant road = computeRoadSpeedConstant(settings);
                for (int d = 0; d < 3; ++d) run.write(road.digit(d), roadSpeedDigitAddress(d));
                // Only the address is taken from the item table; the value is the one computed
                // together with the digits, so the four bytes belong to the same constant.
                run.write(road.pulsesPerRevolution, memoryItem(Id::PulsesPerRevolution).address);
                break;
            }
        }
    }
}

// Changes only the first character, for names that open a sentence: "the channel 6" becomes "The
// channel 6". The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string capitalised(std::string text) {
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

namespace transfer_steps {

// The gate in front of a transfer. With no problems it has no effect and returns true; otherwise
// it shows them, marks the context as failed and returns false, so a caller that joins it with &&
// never enters programming mode.
bool acceptFields(LinkContext& context, const FieldProblems& problems, const std::string& what) {
    if (problems.empty()) return true;
    showProblems(context.messages, problems);
    context.fail(capitalised(what) + " sent nothing. Correct the fields listed and send again.");
    return false;
}

// Expects settings that have passed validation, since runSteps discards what the readers report.
// Both transferMainSetup and sendAllToController check them first.
bool mainSetup(LinkContext& context, const std::string& what, const TuningModel& model,
               const ControlSettings& settings) {
    TransferRun run(context, what);
    run.enter();
    runSteps(run, kMainSetupSteps, gauges::kMainSetup, model, settings);
    run.leave();
    run.leave();
    return run.ok();
}

bool solenoids(LinkContext& context, const std::string& what, const TuningModel& model) {
    // Without a connection this counts as success and writes nothing, so a chain of transfers goes
    // on to the next one. The recording link used for planning sets connected to true, so the
    // masks do appear in a plan.
    if (!context.link.connected) return true;
    TransferRun run(context, what);
    RecordingNotifier quiet;
    // The rows are worked out before programming mode is entered. Their order has to match
    // SolenoidRow, because the enum values are used below as indices into this list.
    const std::vector<MemoryWrite> rows =
        itemWrites(Id::SolenoidMasks, model, ControlSettings{}, quiet);
    // Sends the half-open range from..to, so neighbouring calls share a boundary without sending a
    // row twice. The second test stops at the end of a list shorter than the enum suggests.
    const auto some = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < rows.size(); ++i) run.write(rows[i]);
    };
    run.enter();
    run.gauge(gauges::kSolenoids, 20);
    const auto row = [](SolenoidRow r) { return static_cast<std::size_t>(r); };
    some(0, row(SolenoidRow::Drive7));  // park .. drive 6
    run.gauge(gauges::kSolenoids, 60);
    some(row(SolenoidRow::Drive7), row(SolenoidRow::Eb2));  // drive 7 .. eb 1
    run.gauge(gauges::kSolenoids, 100);
    some(row(SolenoidRow::Eb2), rows.size());  // eb 2 .. eb 4
    // The channel 9 masks are a separate item and follow all the rows, still within the same
    // programming session.
    run.write(itemWrites(Id::Channel9Masks, model, ControlSettings{}, quiet));
    run.gauge(gauges::kSolenoids, 0);
    run.leave();
    return run.ok();
}

bool a650e(LinkContext& context, const std::string& what, const ControlSettings& settings) {
    // runSteps needs a model, but this transfer is given only settings, so an empty one built once
    // stands in. An item added to kA650eSteps that reads the model would get its default values.
    static const TuningModel kNoModel{};
    TransferRun run(context, what);
    run.enter();
    runSteps(run, kA650eSteps, gauges::kA650e, kNoModel, settings);
    run.leave();
    return run.ok();
}

}  // namespace transfer_steps

bool transferMainSetup(LinkContext& context, const TuningModel& model,
                       const ControlSettings& settings) {
    using namespace transfer_steps;
    // The && keeps the transfer from starting when a field is refused, so nothing reaches the link
    // in that case.
    return acceptFields(context, validateMainSetup(settings), kMainSetup) &&
           mainSetup(context, kMainSetup, model, settings);
}

// There is no field check here because the masks come from the model and no settings are involved.
bool transferSolenoids(LinkContext& context, const TuningModel& model) {
    return transfer_steps::solenoids(context, transfer_steps::kSolenoids, model);
}

bool transferA650e(LinkContext& context, const ControlSettings& settings) {
    using namespace transfer_steps;
    // Validates only the A650E fields, so a problem on another page does not block this transfer.
    return acceptFields(context, validateA650e(settings), kA650e) &&
           a650e(context, kA650e, settings);
}
