// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfers/send_plan.h"

#include "link/controller_link.h"
#include "link/link_worker.h"
#include "model/solenoid_table_rules.h"
#include "transfers/transfers.h"

namespace {

constexpr uint8_t kFrameStart = 0x0D;
constexpr uint8_t kFrameEnd = 0x0A;
constexpr std::size_t kFrameLength = 5;

// The length test comes first, so a command cut off at the end of the stream does not match and
// nothing is read past it.
bool command(const std::vector<uint8_t>& s, std::size_t i, const char* word) {
    return i + 3 <= s.size() && s[i] == word[0] && s[i + 1] == word[1] && s[i + 2] == word[2];
}

}  // namespace

StreamWrites writesOfStream(const std::vector<uint8_t>& s) {
    StreamWrites out;
    bool programming = false;
    std::size_t i = 0;
    // Each branch either moves i forward or returns, so the loop ends on any input.
    while (i < s.size()) {
        // A frame is taken as a whole once both its ends match. Its address and value bytes may
        // themselves be 0x0D or 0x0A, so they must not be looked at as frame marks.
        if (s[i] == kFrameStart && i + kFrameLength <= s.size() &&
            s[i + kFrameLength - 1] == kFrameEnd) {
            // A frame outside programming mode is stepped over without being stored or counted; it
            // is not an error.
            if (programming) {
                // The high byte counts in 255s, not 256s: hi 2 and lo 10 give 520.
                const unsigned address = 255u * s[i + 1] + s[i + 2];
                if (address < kControllerMemorySize) {
                    out.last[address] = s[i + 3];
                    ++out.frames;
                }
            }
            i += kFrameLength;
        } else if (command(s, i, "RDM")) {
            programming = true;
            i += 3;
        } else if (command(s, i, "XDM")) {
            programming = false;
            i += 3;
        } else {
            // Returns with ok still false; last and frames keep what was read up to this byte.
            out.error = "unexpected byte " + std::to_string(s[i]) + " at position " +
                        std::to_string(i) + " of the recorded send";
            return out;
        }
    }
    out.ok = true;
    return out;
}

RecordedStream recordStream(const std::function<bool(LinkContext&)>& operation) {
    RecordedStream out;
    ControllerLink link;
    link.connected = true;
    // The link writes straight into out.bytes, so out has to outlive the operation, as do link,
    // messages and stop, which the context uses.
    link.dryRun = &out.bytes;
    StopFlag stop;
    link.stop = &stop;
    RecordingNotifier messages;
    LinkContext context(link, messages, stop, nullptr);
    out.ok = operation(context);
    if (!out.ok) {
        out.error = messages.messages.empty() ? "the operation cannot be formed"
                                              : messages.messages.front().text;
    }
    return out;
}

StreamWrites planSendAll(const TuningModel& model, const ControlSettings& settings) {
    const RecordedStream stream = recordStream(
        [&](LinkContext& context) { return sendAllToController(context, model, settings); });
    // On failure the result carries only the error; the bytes recorded before it are not
    // interpreted.
    if (!stream.ok) {
        StreamWrites failed;
        failed.error = stream.error;
        return failed;
    }
    StreamWrites writes = writesOfStream(stream.bytes);
    writes.streamBytes = stream.bytes.size();
    return writes;
}

StreamWrites planSendAll(const CalibrationState& state) {
    // Works on a copy because rebuilding the masks changes the model, and the caller's calibration
    // must stay as it is.
    TuningModel model = state.model;
    rebuildSolenoidMasks(state.solenoids, model.solenoids);
    return planSendAll(model, state.settings);
}

bool ControllerMatchCache::operator()(const CalibrationState& held,
                                      const CalibrationState& current) {
    // A failed plan is cached too, so an unsendable held calibration is not worked out again until
    // it changes. The pair is replaced, not modified, so copies of this object sharing it are
    // unaffected.
    if (!m_held || m_held->first != held)
        m_held =
            std::make_shared<std::pair<CalibrationState, StreamWrites>>(held, planSendAll(held));
    if (!m_held->second.ok) return false;
    const StreamWrites now = planSendAll(current);
    // Compares the final byte per address, including which addresses are left unwritten. Write
    // order and repeated writes make no difference.
    return now.ok && now.last == m_held->second.last;
}
