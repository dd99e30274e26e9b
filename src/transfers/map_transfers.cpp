// SPDX-License-Identifier: GPL-3.0-or-later
// Economy, sport and RPM shift map transfers.

#include "link/controller_link.h"
#include "link/memory_layout.h"
#include "model/encodings.h"
#include "transfers/transfer_run.h"
#include "transfers/transfer_steps.h"
#include "transfers/transfers.h"

namespace {

using Id = MemoryItemId;

constexpr int kSportFrameRepeats = 6;

// One walk over a shift map: the speed bytes (byte 0) or the throttle bytes (byte 1) of every
// point, line by line, at running addresses two apart inside the map's region; the gauge after
// each line shows 100 x (line div 5).
template <typename Send>
void shiftMapWalk(TransferRun& run, const LineSet& map, const MemoryItem& item, int byte,
                  const char* gauge, Send send) {
    unsigned address = item.address + static_cast<unsigned>(byte);
    for (std::size_t line = 0; line < map.size() && run.ok(); ++line) {
        for (const Point& p : map[line]) {
            if (address < item.end()) {
                const int value = byte == 0 ? encodeSpeed(p.x) : encodeThrottle(p.y);
                if (!send(value, address)) return;
            }
            address += 2;
        }
        run.gauge(gauge, 100 * static_cast<int>(line / 5));
    }
}

template <typename Send>
bool shiftMapTransfer(TransferRun& run, const LineSet& map, Id id, const char* gauge, Send send) {
    run.enter();
    const MemoryItem& item = memoryItem(id);
    shiftMapWalk(run, map, item, 0, gauge, send);
    shiftMapWalk(run, map, item, 1, gauge, send);
    run.gauge(gauge, 0);
    run.leave();
    return run.ok();
}

}  // namespace

namespace transfer_steps {

bool economyMap(LinkContext& context, const std::string& what, const TuningModel& model) {
    TransferRun run(context, what);
    return shiftMapTransfer(run, model.economyMap, Id::EconomyMap, gauges::kEconomy,
                            [&](int value, unsigned address) { return run.write(value, address); });
}

bool sportMap(LinkContext& context, const std::string& what, const TuningModel& model) {
    TransferRun run(context, what);
    // Its own frames, six times, sent on an open port whether or not the link counts as
    // connected.
    return shiftMapTransfer(run, model.sportMap, Id::SportMap, gauges::kSport,
                            [&](int value, unsigned address) {
                                const auto [hi, lo] = splitAddress(address);
                                const uint8_t frame[5] = {0x0D, hi, lo, lowByte(value), 0x0A};
                                for (int i = 0; i < kSportFrameRepeats; ++i) {
                                    if (!run.send(frame, 5)) return false;
                                }
                                return true;
                            });
}

bool rpmMap(LinkContext& context, const std::string& what, const TuningModel& model) {
    TransferRun run(context, what);
    const MemoryItem& item = memoryItem(Id::RpmMap);
    run.enter();
    for (int pass = 1; pass <= 2 && run.ok(); ++pass) {
        // Running addresses: a line without points takes none.
        unsigned address = item.address;
        for (const PointList& line : model.rpmMap) {
            for (const Point& p : line) {
                if (address + 3 > item.end()) break;
                const auto bytes = encodeRpmPoint(p);
                for (unsigned k = 0; k < 3; ++k) run.write(bytes[k], address + k);
                address += 3;
            }
        }
        run.gauge(gauges::kRpmShift, 20 * pass);
    }
    run.gauge(gauges::kRpmShift, 0);
    run.leave();
    return run.ok();
}

}  // namespace transfer_steps

bool transferEconomyMap(LinkContext& context, const TuningModel& model) {
    return transfer_steps::economyMap(context, transfer_steps::kEconomyMap, model);
}

bool transferSportMap(LinkContext& context, const TuningModel& model) {
    return transfer_steps::sportMap(context, transfer_steps::kSportMap, model);
}

bool transferRpmMap(LinkContext& context, const TuningModel& model) {
    return transfer_steps::rpmMap(context, transfer_steps::kRpmMap, model);
}
