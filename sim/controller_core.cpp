// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/controller_core.h"

#include <algorithm>
#include <cstdlib>

namespace tcusim {

namespace {

// Simulates the controller's end of the serial line over a block of memory and a vehicle model.
// Received bytes go through feed, which assembles write frames or recognises letter commands;
// frames change memory only in programming mode, and a dump request appends its answer to the
// caller's buffer. Memory changes mark the calibration stale, and it is rebuilt before the vehicle
// next steps or a live or graph frame is built. Parser state lives in members, so frames and
// commands may be split across calls.
constexpr uint8_t kFrameStart = 0x0D;
constexpr uint8_t kFrameEnd = 0x0A;

constexpr uint8_t kDefaultFirmwareMajor = 1;
constexpr uint8_t kDefaultFirmwareMinor = 6;

// Splits in base 255, not 256: 3000 becomes 11 and 195, as 11 * 255 + 195 = 3000. The value must
// lie in 0 to 65279 for the high part to fit its byte.
void putPair(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>(value / 255);
    at[1] = static_cast<uint8_t>(value % 255);
}

// Writes magnitude, then sign: -300 becomes 1, 45, 1. The cap of 65024 keeps both magnitude bytes
// at 254 or below.
void putSigned(uint8_t* at, int value) {
    const int magnitude = value < 0 ? -value : value;
    putPair(at, std::min(magnitude, 255 * 255 - 1));
    at[2] = value < 0 ? 1 : 0;
}

}  // namespace

// Members are initialised in declaration order, so m_memory must be declared before m_vehicle,
// whose first calibration is read from the zeroed memory.
ControllerCore::ControllerCore(size_t memorySize)
    : m_memory(std::max(memorySize, kMemorySize), 0),
      m_vehicle(calibrationFromMemory(m_memory)),
      m_dumpLength(kMemorySize) {
    setFirmwareVersion(kDefaultFirmwareMajor, kDefaultFirmwareMinor);
}

bool ControllerCore::setMemoryByte(unsigned address, uint8_t value) {
    if (address >= m_memory.size()) return false;
    m_memory[address] = value;
    m_calibrationStale = true;
    return true;
}

// The stored value also replaces the payload of later frames for this address, in frameByte.
void ControllerCore::setStuckByte(unsigned address, uint8_t value) {
    m_stuckBytes[address] = value;
    setMemoryByte(address, value);
}

// A shorter image leaves the bytes beyond it unchanged; a longer one is refused before anything is
// copied.
bool ControllerCore::loadMemory(const std::vector<uint8_t>& image) {
    if (image.size() > m_memory.size()) return false;
    std::copy(image.begin(), image.end(), m_memory.begin());
    m_calibrationStale = true;
    return true;
}

void ControllerCore::setFirmwareVersion(int major, int minor) {
    const unsigned address = memoryItem(MemoryItemId::FirmwareVersion).address;
    m_memory[address] = static_cast<uint8_t>(major);
    m_memory[address + 1] = static_cast<uint8_t>(minor);
}

bool ControllerCore::setErrorFlag(int code, bool set) {
    if (code < 1 || code > 5) return false;
    m_memory[errorFlagAddress(code)] = set ? ::kErrorFlagSet : 0;
    return true;
}

// The clamp keeps appendDump inside m_memory; a smaller length gives a shortened dump.
void ControllerCore::setDumpLength(size_t length) {
    m_dumpLength = std::min(length, m_memory.size());
}

void ControllerCore::feed(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < count; ++i) feed(bytes[i], out);
}

void ControllerCore::feed(uint8_t byte, std::vector<uint8_t>& out) {
    // Inside a frame every byte belongs to it, so a payload value equal to kFrameStart does not
    // begin a new one.
    if (m_frameFill > 0) {
        frameByte(byte);
        return;
    }
    if (byte == kFrameStart) {
        m_frameFill = 1;
        // Forgetting the letters seen so far keeps a command from being completed across a frame.
        m_historyFill = 0;
        return;
    }
    command(byte, out);
}

// m_frameFill counts the bytes held, start byte included: 1 to 3 mean a payload byte is due, 4 the
// end byte.
void ControllerCore::frameByte(uint8_t byte) {
    if (m_frameFill < 4) {
        m_framePayload[static_cast<size_t>(m_frameFill - 1)] = byte;
        ++m_frameFill;
        return;
    }
    m_frameFill = 0;
    if (byte != kFrameEnd) {
        ++m_counters.malformed;
        // A start byte in the end position is most likely the next frame after a lost byte.
        if (byte == kFrameStart) m_frameFill = 1;
        return;
    }
    // A well-formed frame outside programming mode is counted but leaves memory alone.
    if (!m_programMode) {
        ++m_counters.rejected;
        return;
    }
    // Address bytes 1 and 5 give 255 + 5 = 260.
    const unsigned address = 255u * m_framePayload[0] + m_framePayload[1];
    const auto stuck = m_stuckBytes.find(address);
    const uint8_t value = stuck != m_stuckBytes.end() ? stuck->second : m_framePayload[2];
    if (setMemoryByte(address, value))
        ++m_counters.accepted;
    else
        ++m_counters.outOfRange;
}

void ControllerCore::command(uint8_t byte, std::vector<uint8_t>& out) {
    // m_history[1] is the latest letter and m_history[0] the one before; m_historyFill tells how
    // many of them are valid.
    const uint8_t last = m_history[1];
    const bool afterXD = m_historyFill >= 2 && m_history[0] == 'X' && last == 'D';
    const bool afterRD = m_historyFill >= 2 && m_history[0] == 'R' && last == 'D';

    bool matched = false;
    // In programming mode only XDM is recognised, so a dump or stream request has no effect until
    // the mode is left.
    if (m_programMode) {
        if (afterXD && byte == 'M') {
            m_programMode = false;
            matched = true;
        }
    } else if (m_historyFill >= 1) {
        // Assumes a match; the final else takes it back, so each new branch counts as a command by
        // itself.
        matched = true;
        if (last == 'X' && byte == 'Y') {
            appendDump(out);
        } else if (last == 'S' && byte == 'M') {
            m_liveStreaming = true;
        } else if (last == 'G' && byte == 'P') {
            m_graphStreaming = true;
        } else if ((last == 'Q' && byte == 'T') || (last == 'c' && byte == 'Y')) {
            m_liveStreaming = false;
            m_graphStreaming = false;
        } else if (last == 'L' && byte == 'T') {
            m_graphStreaming = false;
        } else if (last == 'C' && (byte == '0' || byte == '1')) {
            const bool zero = byte == '0';
            ++(zero ? m_calibration.zeroRequests : m_calibration.fullRequests);
            m_calibration.active = true;
            m_calibrationZero = zero;
        } else if (last == 'X' && byte == 'X') {
            // XX counts a calibration only if C0 or C1 opened one, and m_calibrationZero remembers
            // which.
            if (m_calibration.active)
                ++(m_calibrationZero ? m_calibration.zeroCalibrations
                                     : m_calibration.fullCalibrations);
            m_calibration.active = false;
        } else if (afterRD && byte == 'M') {
            m_programMode = true;
        } else if (afterXD && byte == 'M') {
            // Leaving a mode we are not in: nothing to do.
        } else {
            matched = false;
        }
    }
    if (matched) {
        // A finished command's last letter cannot start another: in XXY the XX matches and the Y
        // then stands alone, so no dump follows.
        m_historyFill = 0;
        return;
    }
    m_history[0] = last;
    m_history[1] = byte;
    m_historyFill = std::min(m_historyFill + 1, 2);
}

// Addresses are not sent; a byte's place in the sequence tells its address. A length of 1026
// yields 3078 bytes.
void ControllerCore::appendDump(std::vector<uint8_t>& out) {
    ++m_counters.dumps;
    out.reserve(out.size() + 3 * m_dumpLength);
    for (size_t address = 0; address < m_dumpLength; ++address) {
        out.push_back(kFrameStart);
        out.push_back(m_memory[address]);
        out.push_back(kFrameEnd);
    }
}

// Rebuilding on demand lets a long run of byte writes cost one calibration instead of one per
// byte.
void ControllerCore::refreshCalibration() {
    if (!m_calibrationStale) return;
    m_vehicle.setCalibration(calibrationFromMemory(m_memory));
    m_calibrationStale = false;
}

// tick is an absolute target, not a step count; one already reached does nothing.
void ControllerCore::advanceTo(uint64_t tick) {
    if (tick <= m_vehicle.state().tick) return;
    refreshCalibration();
    while (m_vehicle.state().tick < tick) m_vehicle.step();
}

LiveFrame ControllerCore::liveFrame() {
    refreshCalibration();
    const VehicleState& s = m_vehicle.state();
    LiveFrame f{};
    f[0] = 0x0A;
    f[1] = 'S';
    f[2] = static_cast<uint8_t>(s.speedKmh);
    f[3] = static_cast<uint8_t>(s.tps);
    f[4] = 'D';  // gear lever in Drive
    f[5] = static_cast<uint8_t>(s.gear);
    f[6] = 0;
    f[7] = 'E';  // economy mode: the economy map chooses the gears
    f[8] = 'N';  // overdrive not disabled
    putPair(&f[9], s.rpm);
    for (size_t i = 0; i < s.selectorReading.size(); ++i)
        f[11 + i] = static_cast<uint8_t>(s.selectorReading[i]);
    f[15] = 0;
    putPair(&f[16], s.converterSlip);
    putSigned(&f[18], s.lineCompensation);
    putSigned(&f[21], s.converterCompensation);
    // Temperature has one magnitude byte, capped at 255, and a sign byte: -10 becomes 10, 1.
    f[24] = static_cast<uint8_t>(std::min(std::abs(s.oilTemperature), 255));
    f[25] = s.oilTemperature < 0 ? 1 : 0;
    putSigned(&f[26], s.accumulatorCompensation);
    f[29] = static_cast<uint8_t>(s.oilSensorRaw);
    f[30] = '4';  // low range off
    f[31] = 'E';
    f[32] = 0x0A;
    return f;
}

GraphFrame ControllerCore::graphFrame() {
    refreshCalibration();
    const VehicleState& s = m_vehicle.state();
    const auto duty = [&](int channel) {
        return static_cast<uint8_t>(m_vehicle.channelDuty(channel));
    };
    GraphFrame f{};
    // d skips the leading 'G', so d[n] is f[n + 1].
    uint8_t* d = &f[1];
    f[0] = 'G';
    d[0] = static_cast<uint8_t>(s.speedKmh);
    d[1] = static_cast<uint8_t>(s.tps);
    // The rpm pair is split around a zero byte, so putPair does not fit here: 3000 gives 11, 0,
    // 195.
    d[2] = static_cast<uint8_t>(s.rpm / 255);
    d[3] = 0;
    d[4] = static_cast<uint8_t>(s.rpm % 255);
    d[5] = duty(7);
    d[6] = duty(6);
    d[7] = duty(1);
    d[8] = duty(2);
    d[9] = 0;
    d[10] = duty(3);
    d[11] = duty(8);
    d[12] = duty(4);
    d[13] = duty(5);
    // putPair needs a non-negative value, hence the floor at 0.
    putPair(&d[14], std::max(0, hundredthsOf(s.gearRatio)));
    f[17] = 'P';
    return f;
}

}  // namespace tcusim
