// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfers/verified_send.h"

#include <set>

#include "transfers/transfer_run.h"
#include "transfers/transfers.h"

bool controllerOwnsAddress(unsigned address) {
    for (int code = 1; code <= 5; ++code) {
        if (address == errorFlagAddress(code)) return true;
    }
    return false;
}

MemoryImage expectedAfterSend(const LastWrites& planned, const MemoryImage& before) {
    MemoryImage expected = before;
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        if (planned[a]) expected[a] = *planned[a];
    }
    return expected;
}

std::vector<unsigned> differingAddresses(const MemoryImage& expected, const MemoryImage& image) {
    std::vector<unsigned> out;
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        if (expected[a] != image[a] && !controllerOwnsAddress(a)) out.push_back(a);
    }
    return out;
}

std::vector<MemoryWrite> changedWrites(const LastWrites& planned, const MemoryImage& current) {
    std::vector<MemoryWrite> writes;
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        if (planned[a] && *planned[a] != current[a]) writes.push_back({a, *planned[a]});
    }
    return writes;
}

std::size_t itemsTouched(const std::vector<MemoryWrite>& writes) {
    std::set<MemoryItemId> items;
    for (const MemoryWrite& w : writes) {
        for (MemoryItemId id : itemsAt(w.address)) items.insert(id);
    }
    return items.size();
}

bool writeInOneStretch(LinkContext& context, const std::vector<MemoryWrite>& writes,
                       const std::string& what) {
    TransferRun run(context, what);
    run.enter();
    run.write(writes);
    run.leave();
    return run.ok();
}

VerifyOutcome verifyAndRepair(LinkContext& context, const MemoryImage& expected, int rounds) {
    VerifyOutcome outcome;
    for (int round = 0;; ++round) {
        const LoadResult loaded = loadMapFromController(context);
        if (!loaded.image) return outcome;  // the load left its own message
        outcome.read = true;
        outcome.image = *loaded.image;
        outcome.differing = differingAddresses(expected, outcome.image);
        if (outcome.differing.empty()) {
            outcome.exact = true;
            return outcome;
        }
        if (round == rounds || context.stopRequested()) return outcome;
        std::vector<MemoryWrite> again;
        for (unsigned a : outcome.differing) again.push_back({a, expected[a]});
        ++outcome.repairRounds;
        outcome.bytesRewritten += again.size();
        if (!writeInOneStretch(context, again, "the verification's repair")) return outcome;
    }
}

std::string verifyOutcomeText(const VerifyOutcome& outcome, const MemoryImage& expected) {
    if (!outcome.read) return "The controller could not be read back; the send is not verified.";
    if (outcome.exact) {
        if (outcome.repairRounds == 0) return "Sent and verified.";
        return "Sent and verified (" + std::to_string(outcome.bytesRewritten) +
               " bytes written again).";
    }
    std::string text = std::to_string(outcome.differing.size()) + " bytes still differ after " +
                       std::to_string(outcome.repairRounds) + " rounds of writing them again:";
    for (unsigned a : outcome.differing) {
        text += "\n  address " + std::to_string(a) + " (" + describeAddress(a) +
                "): controller " + std::to_string(outcome.image[a]) + ", sent " +
                std::to_string(expected[a]);
    }
    return text;
}

VerifiedSend sendAndVerify(LinkContext& context, const TuningModel& model,
                           const ControlSettings& settings, SendScope scope,
                           const MemoryImage& before, bool verify) {
    VerifiedSend out;
    const StreamWrites planned = planSendAll(model, settings);
    if (!planned.ok) {
        out.planError = planned.error;
        return out;
    }
    out.formed = true;
    if (scope == SendScope::Changes) {
        const std::vector<MemoryWrite> writes = changedWrites(planned.last, before);
        out.bytesWritten = writes.size();
        out.itemsWritten = itemsTouched(writes);
        out.sent = writes.empty() || writeInOneStretch(context, writes, "Send Changes To Chip");
    } else {
        out.sent = sendAllToController(context, model, settings);
    }
    if (!out.sent || !verify) return out;
    out.verified = true;
    out.expected = expectedAfterSend(planned.last, before);
    out.verify = verifyAndRepair(context, out.expected);
    return out;
}
