// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfers/verified_send.h"

#include <cstdint>
#include <set>

#include "transfers/transfer_run.h"
#include "transfers/transfers.h"

// Works out what the controller's memory must hold after a send, sends it, and compares a
// read-back with that image. readThenSend obtains the memory's earlier contents where they are
// needed, and sendAndVerify plans and sends either the full stream or just the differing bytes.
// verifyAndRepair then alternates reading and rewriting until the images agree or it has to stop.
// The same recorded streams that describe a send also supply the byte counts for the progress
// share.
std::string countOf(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string bytesCount(std::size_t count) {
    return countOf(count, "byte", "bytes");
}

bool controllerOwnsAddress(unsigned address) {
    for (int code = 1; code <= 5; ++code) {
        if (address == errorFlagAddress(code)) return true;
    }
    return false;
}

MemoryImage expectedAfterSend(const LastWrites& planned, const MemoryImage& before) {
    MemoryImage expected = before;
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        // Tests whether a byte is planned, not its value, so a planned 0 over an old 7 gives 0.
        // Unplanned addresses keep what `before` held.
        if (planned[a]) expected[a] = *planned[a];
    }
    return expected;
}

std::vector<unsigned> differingAddresses(const MemoryImage& expected, const MemoryImage& image) {
    std::vector<unsigned> out;
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        // Without the second test, an error flag the controller changed after the send would count
        // as a difference and be overwritten by the repair.
        if (expected[a] != image[a] && !controllerOwnsAddress(a)) out.push_back(a);
    }
    return out;
}

std::vector<MemoryWrite> changedWrites(const LastWrites& planned, const MemoryImage& current) {
    std::vector<MemoryWrite> writes;
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        // An address the plan does not write is skipped whatever it holds, and a planned 120 where
        // the controller already has 120 costs nothing.
        if (planned[a] && *planned[a] != current[a]) writes.push_back({a, *planned[a]});
    }
    return writes;
}

std::size_t itemsTouched(const std::vector<MemoryWrite>& writes) {
    // A set, so two bytes of one item count once, while an address shared by two items counts
    // both.
    std::set<MemoryItemId> items;
    for (const MemoryWrite& w : writes) {
        for (MemoryItemId id : itemsAt(w.address)) items.insert(id);
    }
    return items.size();
}

bool writeInOneStretch(LinkContext& context, const std::vector<MemoryWrite>& writes,
                       const std::string& what) {
    TransferRun run(context, what);
    // The single results can be ignored: after a failure the run sends nothing more, and ok()
    // keeps the outcome.
    run.enter();
    run.write(writes);
    run.leave();
    return run.ok();
}

std::size_t stretchBytes(const std::vector<MemoryWrite>& writes) {
    // Measures the real routine on a recorded stream, so the bytes for entering and leaving
    // programming mode are included and the figure follows changes to writeInOneStretch.
    return recordStream([&](LinkContext& c) { return writeInOneStretch(c, writes, "the writes"); })
        .bytes.size();
}

VerifyOutcome verifyAndRepair(LinkContext& context, const MemoryImage& expected, int rounds) {
    VerifyOutcome outcome;
    // The loop has no end condition because each way out is a return inside it. With `rounds` at 3
    // there are at most four reads and three repairs.
    for (int round = 0;; ++round) {
        context.step("reading back", StepKind::ReadsBack);
        const LoadResult loaded = loadMapFromController(context);
        if (!loaded.image) return outcome;  // the load left its own message
        outcome.read = true;
        outcome.image = *loaded.image;
        outcome.differing = differingAddresses(expected, outcome.image);
        if (outcome.differing.empty()) {
            outcome.exact = true;
            return outcome;
        }
        // Tested after the comparison, so the last repair is still read back before the loop gives
        // up.
        if (round == rounds || context.stopRequested()) return outcome;
        std::vector<MemoryWrite> again;
        for (unsigned a : outcome.differing) again.push_back({a, expected[a]});
        context.step("writing " + bytesCount(again.size()) + " again", StepKind::Writes);
        // What has already passed, plus this repair, plus the read that checks it; each further
        // round extends the total again.
        context.expectLineBytes(context.lineBytes() + stretchBytes(again) + loadLineBytes());
        ++outcome.repairRounds;
        outcome.bytesRewritten += again.size();
        if (!writeInOneStretch(context, again, "the verification's repair")) return outcome;
    }
}

std::string verifyOutcomeText(const VerifyOutcome& outcome, const MemoryImage& expected) {
    if (!outcome.read) return "The controller could not be read back; the send is not verified.";
    if (outcome.exact) {
        if (outcome.repairRounds == 0) return "Sent and verified.";
        return "Sent and verified (" + bytesCount(outcome.bytesRewritten) + " written again).";
    }
    std::string text =
        bytesCount(outcome.differing.size()) +
        (outcome.differing.size() == 1 ? " still differs after " : " still differ after ") +
        countOf(outcome.repairRounds, "round", "rounds") + " of writing " +
        (outcome.differing.size() == 1 ? "it" : "them") + " again:";
    for (unsigned a : outcome.differing) {
        text += "\n  address " + std::to_string(a) + " (" + describeAddress(a) + "): controller " +
                std::to_string(outcome.image[a]) + ", sent " + std::to_string(expected[a]);
    }
    return text;
}

VerifiedSend sendAndVerify(LinkContext& context, const TuningModel& model,
                           const ControlSettings& settings, SendScope scope,
                           const MemoryImage& before, bool verify) {
    VerifiedSend out;
    // Planning comes before any traffic, so a field that cannot be sent ends here with planError
    // set and the controller untouched.
    const StreamWrites planned = planSendAll(model, settings);
    if (!planned.ok) {
        out.planError = planned.error;
        return out;
    }
    out.formed = true;
    // The share done is counted in bytes on the line: the writes, then one read-back.
    const std::uint64_t readBack = verify ? loadLineBytes() : 0;
    if (scope == SendScope::Changes) {
        const std::vector<MemoryWrite> writes = changedWrites(planned.last, before);
        out.bytesWritten = writes.size();
        out.itemsWritten = itemsTouched(writes);
        // An empty list is counted as 0 rather than measured, since a stretch without writes would
        // still count the traffic of entering and leaving.
        context.expectLineBytes(context.lineBytes() + (writes.empty() ? 0 : stretchBytes(writes)) +
                                readBack);
        context.step("changes", StepKind::Writes);
        // Nothing to change counts as sent, and a requested verification still runs.
        out.sent = writes.empty() || writeInOneStretch(context, writes, "Send Changes To Chip");
    } else {
        context.expectLineBytes(context.lineBytes() + planned.streamBytes + readBack);
        out.sent = sendAllToController(context, model, settings);
    }
    if (!out.sent || !verify) return out;
    out.verified = true;
    // Addresses outside the plan are compared with `before`, so it must be a true image of the
    // controller whenever `verify` is set.
    out.expected = expectedAfterSend(planned.last, before);
    out.verify = verifyAndRepair(context, out.expected);
    return out;
}

VerifiedSend readThenSend(LinkContext& context, const TuningModel& model,
                          const ControlSettings& settings, SendScope scope,
                          const std::optional<MemoryImage>& before, bool verify) {
    // The send's page gauges show the share from the first byte, the read before included.
    if (scope == SendScope::Everything) context.shareGauges(sendAllGauges());
    // A full send without verification never looks at `before`, so the blank image passed for it
    // has no effect and the read is saved.
    if (before || (scope == SendScope::Everything && !verify)) {
        return sendAndVerify(context, model, settings, scope, before.value_or(MemoryImage{}),
                             verify);
    }
    const StreamWrites planned = planSendAll(model, settings);
    // Room for the read before, the whole stream and the read-back. The differences are not known
    // yet, so the full stream stands for the writes until sendAndVerify gives its own figure.
    context.expectLineBytes(2 * loadLineBytes() + planned.streamBytes);
    context.step("reading the controller", StepKind::Reads);
    const LoadResult loaded = loadMapFromController(context);
    if (loaded.image) return sendAndVerify(context, model, settings, scope, *loaded.image, verify);
    VerifiedSend out;
    out.formed = planned.ok;
    out.planError = planned.error;
    out.readBeforeFailed = true;
    // Changes are worked out against the controller; a full send goes ahead, unverified, as
    // nothing tells what the addresses it does not write should hold.
    if (scope == SendScope::Changes || !planned.ok || context.stopRequested() || context.link.lost)
        return out;
    // Drops the failed read's messages, so a full send that succeeds does not end with an error on
    // show; readBeforeFailed still tells the caller. `verified` stays false on this path.
    context.messages.messages.clear();
    context.expectLineBytes(context.lineBytes() + planned.streamBytes);
    out.sent = sendAllToController(context, model, settings);
    return out;
}
