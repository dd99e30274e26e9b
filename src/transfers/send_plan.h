// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Send Map To Chip writes, address by address, without a controller: the send runs through
// the same transfers on a link that records its bytes instead of sending them, and the bytes are
// read as the controller reads them. Running the real send (rather than listing the items) keeps
// the computed bytes (line fits, cubic coefficients, road-speed digits) and the order of the
// transfers exactly as the window and `tcu-cli send` produce them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/link_worker.h"
#include "link/memory_items.h"
#include "link/memory_layout.h"
#include "model/control_settings.h"
#include "model/edit_history.h"
#include "model/tuning_model.h"

/** Per address, the last byte written there; empty where nothing is written. */
using LastWrites = std::array<std::optional<uint8_t>, kControllerMemorySize>;

/** The writes a byte stream of the programming protocol makes: R D M enters programming mode,
 *  X D M leaves it, 0x0D hi lo value 0x0A stores value at 255 hi + lo while in it. Anything
 *  else in the stream is an error (the stream comes from our own primitives). */
struct StreamWrites {
    bool ok = false;
    std::string error;
    LastWrites last{};
    std::size_t frames = 0;       ///< write frames that stored a byte
    std::size_t streamBytes = 0;  ///< bytes of the whole stream
};
StreamWrites writesOfStream(const std::vector<uint8_t>& stream);

/** The bytes `operation` sends, run on a recording link (connected, no port, no waits). */
struct RecordedStream {
    bool ok = false;
    std::string error;  ///< the operation's first message when it failed
    std::vector<uint8_t> bytes;
};
RecordedStream recordStream(const std::function<bool(LinkContext&)>& operation);

/** Runs sendAllToController for `model` and `settings` on a recording link and reads back what
 *  it wrote. Takes no time on any line; fails only when a field cannot be sent. */
StreamWrites planSendAll(const TuningModel& model, const ControlSettings& settings);

/** planSendAll of a calibration, the solenoid masks taken from its Solenoids page as a send
 *  takes them. */
StreamWrites planSendAll(const CalibrationState& state);

/** Whether Send Map To Chip writes the same bytes for both calibrations, so a controller that
 *  holds the first holds the second; false when either cannot be sent. The first one's bytes
 *  are worked out once while it stays the same (the one the controller holds, asked about
 *  after every edit). */
class ControllerMatchCache {
public:
    bool operator()(const CalibrationState& held, const CalibrationState& current);

private:
    std::shared_ptr<std::pair<CalibrationState, StreamWrites>> m_held;
};
