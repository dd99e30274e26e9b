// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sends that end verified. The controller never answers a write, so after a send the tool reads
// the memory back and compares it with what must be there: what the send wrote at the addresses
// it writes, what the read before the send found everywhere else. Bytes that differ are written
// again (inside programming mode, each frame four times) and checked again, a few rounds at
// most. "Send changes" uses the same read: it writes only the bytes that differ from what a full
// send would leave.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "link/link_worker.h"
#include "link/load_from_chip.h"
#include "link/memory_items.h"
#include "transfers/send_plan.h"

/** "1 byte", "3 bytes": a count and its noun, singular for exactly one. */
std::string countOf(std::size_t count, const std::string& one, const std::string& many);
/** countOf(count, "byte", "bytes"). */
std::string bytesCount(std::size_t count);

/** Addresses the controller changes by itself (the error flags); a verification leaves them. */
bool controllerOwnsAddress(unsigned address);

/** What the controller must hold after a send planned as `planned`, starting from `before`. */
MemoryImage expectedAfterSend(const LastWrites& planned, const MemoryImage& before);

/** Addresses where `image` differs from `expected`, leaving the controller's own. */
std::vector<unsigned> differingAddresses(const MemoryImage& expected, const MemoryImage& image);

/** The planned bytes that `current` does not hold yet, in address order. Every memory cell
 *  stands alone, so writing only these leaves the controller as a full send would; a changed
 *  shift point costs its own two bytes rather than the whole map. */
std::vector<MemoryWrite> changedWrites(const LastWrites& planned, const MemoryImage& current);

/** How many memory items `writes` touch. */
std::size_t itemsTouched(const std::vector<MemoryWrite>& writes);

/** Writes `writes` in one programming-mode stretch (enter, 200 ms, frames, leave). `what` names
 *  it in messages ("the changes"). */
bool writeInOneStretch(LinkContext& context, const std::vector<MemoryWrite>& writes,
                       const std::string& what);

struct VerifyOutcome {
    bool read = false;                ///< every read-back came back whole
    bool exact = false;               ///< the controller holds `expected` (bar its own addresses)
    int repairRounds = 0;             ///< rounds that wrote bytes again
    std::size_t bytesRewritten = 0;   ///< write frames sent again, over all rounds
    std::vector<unsigned> differing;  ///< addresses that still differ at the end
    MemoryImage image{};              ///< the last image read
};

/** Reads back and repairs up to `rounds` times. Stops early when a read or a write fails or a
 *  stop is requested (then `read` or `exact` is false). */
VerifyOutcome verifyAndRepair(LinkContext& context, const MemoryImage& expected, int rounds = 3);

/** "Sent and verified", or what still differs, one line per address naming its item. */
std::string verifyOutcomeText(const VerifyOutcome& outcome, const MemoryImage& expected);

/** Everything, as Send Map To Chip; or only the bytes that differ from the controller. */
enum class SendScope { Everything, Changes };

struct VerifiedSend {
    bool formed = false;            ///< the plan could be worked out (every field sendable)
    std::string planError;          ///< why not
    bool sent = false;              ///< the writes ran to their end
    std::size_t bytesWritten = 0;   ///< addresses written (Changes); 0 for Everything
    std::size_t itemsWritten = 0;   ///< memory items they belong to (Changes)
    bool verified = false;          ///< a read-back was asked for
    bool readBeforeFailed = false;  ///< the controller could not be read before the send
    VerifyOutcome verify;
    MemoryImage expected{};
};

/** Sends `model` and `settings` to a controller that held `before` (read just now), then, with
 *  `verify`, reads back and repairs. Everything sends the whole Send Map To Chip stream. */
VerifiedSend sendAndVerify(LinkContext& context, const TuningModel& model,
                           const ControlSettings& settings, SendScope scope,
                           const MemoryImage& before, bool verify);

/** As sendAndVerify; without `before` (no backup was read) the controller is read first when
 *  the send needs it. When that read fails, changes are not sent and a full send goes ahead
 *  unverified; `readBeforeFailed` tells. */
VerifiedSend readThenSend(LinkContext& context, const TuningModel& model,
                          const ControlSettings& settings, SendScope scope,
                          const std::optional<MemoryImage>& before, bool verify);
