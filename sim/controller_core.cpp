#include "sim/controller_core.h"

#include <algorithm>
#include <cmath>

namespace tcusim {

namespace {

constexpr uint8_t kFrameStart = 0x0D;
constexpr uint8_t kFrameEnd = 0x0A;

constexpr uint8_t kDefaultFirmwareMajor = 1;
constexpr uint8_t kDefaultFirmwareMinor = 6;

// One drive cycle of the simulated vehicle: pull away, cruise, slow down, stop.
constexpr double kCycleTicks = 1200.0;  // 60 s at 50 ms per tick
constexpr double kPi = 3.14159265358979323846;

// Four-speed gearbox driving the live values.
constexpr double kGearRatios[] = {2.80, 1.53, 1.00, 0.70};
constexpr double kFinalDrive = 3.9;
constexpr double kWheelCircumference = 1.95;  // metres
constexpr int kIdleRpm = 750;

struct DriveSample {
    int speed;  // km/h
    int tps;    // percent
    int gear;   // 1..4
    int rpm;
    int oilTemp;        // degrees C
    int oilSensorRaw;   // 0..255, falls as the oil warms
    int ratio;          // hundredths
    int lineComp;       // hundredths of a percent, signed
    int converterComp;  // hundredths of a percent, signed
    int accComp;        // hundredths of a percent, signed
    int converterSlip;  // rpm shown under "TC"
    bool lockedUp;
    int jitter;  // -2..2, small noise on the raw selector readings
};

int clampInt(double v, int lo, int hi) {
    return std::min(hi, std::max(lo, static_cast<int>(std::lround(v))));
}

DriveSample sampleAt(uint64_t tick) {
    DriveSample s{};
    const double theta = 2.0 * kPi * static_cast<double>(tick % 1200) / kCycleTicks;
    s.speed = clampInt(60.0 - 60.0 * std::cos(theta), 0, 250);
    s.tps = clampInt(12.0 + 40.0 * std::sin(theta) + 6.0 * std::sin(7.0 * theta), 0, 100);
    s.gear = s.speed < 15 ? 1 : s.speed < 35 ? 2 : s.speed < 60 ? 3 : 4;
    const double ratio = kGearRatios[s.gear - 1];
    const double wheelRpm = s.speed / 3.6 / kWheelCircumference * 60.0;
    s.rpm = std::max(kIdleRpm, clampInt(wheelRpm * ratio * kFinalDrive, 0, 8000));
    s.ratio = clampInt(ratio * 100.0, 0, 400);

    // The oil warms from 20 C towards 85 C over a few minutes, with a slow wobble.
    const double t = static_cast<double>(tick);
    s.oilTemp =
        clampInt(20.0 + 65.0 * (1.0 - std::exp(-t / 2400.0)) + 2.0 * std::sin(t / 300.0), -40, 150);
    s.oilSensorRaw = clampInt(220.0 - 1.6 * s.oilTemp, 0, 255);

    // Compensations follow the oil temperature around 60 C.
    s.lineComp = (60 - s.oilTemp) * 12;
    s.converterComp = (60 - s.oilTemp) * 8;
    s.accComp = (60 - s.oilTemp) * 5;

    s.lockedUp = s.gear == 4 && s.tps < 60;
    s.converterSlip = s.lockedUp ? 0 : clampInt(60.0 + 3.0 * s.tps, 0, 2000);
    s.jitter = static_cast<int>((tick * 37) % 5) - 2;
    return s;
}

void putPair(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>(value / 255);
    at[1] = static_cast<uint8_t>(value % 255);
}

void putSigned(uint8_t* at, int value) {
    const int magnitude = value < 0 ? -value : value;
    putPair(at, std::min(magnitude, 255 * 255 - 1));
    at[2] = value < 0 ? 1 : 0;
}

}  // namespace

ControllerCore::ControllerCore(size_t memorySize)
    : m_memory(std::max(memorySize, kMemorySize), 0), m_dumpLength(kMemorySize) {
    setFirmwareVersion(kDefaultFirmwareMajor, kDefaultFirmwareMinor);
}

bool ControllerCore::setMemoryByte(unsigned address, uint8_t value) {
    if (address >= m_memory.size()) return false;
    m_memory[address] = value;
    return true;
}

bool ControllerCore::loadMemory(const std::vector<uint8_t>& image) {
    if (image.size() > m_memory.size()) return false;
    std::copy(image.begin(), image.end(), m_memory.begin());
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

void ControllerCore::setDumpLength(size_t length) {
    m_dumpLength = std::min(length, m_memory.size());
}

void ControllerCore::feed(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < count; ++i) feed(bytes[i], out);
}

void ControllerCore::feed(uint8_t byte, std::vector<uint8_t>& out) {
    if (m_frameFill > 0) {
        frameByte(byte);
        return;
    }
    if (byte == kFrameStart) {
        m_frameFill = 1;
        m_historyFill = 0;
        return;
    }
    command(byte, out);
}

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
    if (!m_programMode) {
        ++m_counters.rejected;
        return;
    }
    const unsigned address = 255u * m_framePayload[0] + m_framePayload[1];
    if (setMemoryByte(address, m_framePayload[2]))
        ++m_counters.accepted;
    else
        ++m_counters.outOfRange;
}

void ControllerCore::command(uint8_t byte, std::vector<uint8_t>& out) {
    const uint8_t last = m_history[1];
    const bool afterXD = m_historyFill >= 2 && m_history[0] == 'X' && last == 'D';
    const bool afterRD = m_historyFill >= 2 && m_history[0] == 'R' && last == 'D';

    bool matched = false;
    if (m_programMode) {
        if (afterXD && byte == 'M') {
            m_programMode = false;
            matched = true;
        }
    } else if (m_historyFill >= 1) {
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
        m_historyFill = 0;
        return;
    }
    m_history[0] = last;
    m_history[1] = byte;
    m_historyFill = std::min(m_historyFill + 1, 2);
}

void ControllerCore::appendDump(std::vector<uint8_t>& out) {
    ++m_counters.dumps;
    out.reserve(out.size() + 3 * m_dumpLength);
    for (size_t address = 0; address < m_dumpLength; ++address) {
        out.push_back(kFrameStart);
        out.push_back(m_memory[address]);
        out.push_back(kFrameEnd);
    }
}

LiveFrame ControllerCore::liveFrame(uint64_t tick) {
    const DriveSample s = sampleAt(tick);
    LiveFrame f{};
    f[0] = 0x0A;
    f[1] = 'S';
    f[2] = static_cast<uint8_t>(s.speed);
    f[3] = static_cast<uint8_t>(s.tps);
    f[4] = 'D';  // gear lever in Drive
    f[5] = static_cast<uint8_t>(s.gear);
    f[6] = 0;
    f[7] = 'E';  // economy mode
    f[8] = 'N';  // overdrive not disabled
    putPair(&f[9], s.rpm);
    f[11] = static_cast<uint8_t>(150 + s.jitter);  // gear lever raw reading (Drive)
    f[12] = static_cast<uint8_t>(40 + s.jitter);   // driving mode raw reading (Economy)
    f[13] = static_cast<uint8_t>(210 + s.jitter);  // overdrive switch raw reading
    f[14] = static_cast<uint8_t>(90 + s.jitter);   // low range / lock gear raw reading
    f[15] = 0;
    putPair(&f[16], s.converterSlip);
    putSigned(&f[18], s.lineComp);
    putSigned(&f[21], s.converterComp);
    f[24] = static_cast<uint8_t>(s.oilTemp < 0 ? -s.oilTemp : s.oilTemp);
    f[25] = s.oilTemp < 0 ? 1 : 0;
    putSigned(&f[26], s.accComp);
    f[29] = static_cast<uint8_t>(s.oilSensorRaw);
    f[30] = '4';  // low range off
    f[31] = 'E';
    f[32] = 0x0A;
    return f;
}

GraphFrame ControllerCore::graphFrame(uint64_t tick) {
    const DriveSample s = sampleAt(tick);
    // Shift solenoids (CH1, CH2) by gear, as on a common four-speed: on = 100.
    static constexpr uint8_t kShiftA[] = {100, 100, 0, 0};
    static constexpr uint8_t kShiftB[] = {0, 100, 100, 0};
    GraphFrame f{};
    uint8_t* d = &f[1];
    f[0] = 'G';
    d[0] = static_cast<uint8_t>(s.speed);
    d[1] = static_cast<uint8_t>(s.tps);
    d[2] = static_cast<uint8_t>(s.rpm / 255);
    d[3] = 0;
    d[4] = static_cast<uint8_t>(s.rpm % 255);
    d[5] = static_cast<uint8_t>(20 + s.tps / 3);  // CH7 duty
    d[6] = static_cast<uint8_t>(30 + s.tps / 2);  // CH6 duty (line pressure)
    d[7] = kShiftA[s.gear - 1];                   // CH1
    d[8] = kShiftB[s.gear - 1];                   // CH2
    d[9] = 0;
    d[10] = s.lockedUp ? 100 : 0;                       // CH3 lock-up
    d[11] = static_cast<uint8_t>(s.lockedUp ? 75 : 0);  // CH8 lock-up duty
    d[12] = 0;                                          // CH4
    d[13] = 0;                                          // CH5
    putPair(&d[14], s.ratio);
    f[17] = 'P';
    return f;
}

}  // namespace tcusim
