// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte logic of the simulated transmission controller: programming mode, write frames, memory
// dump, stream switches and throttle calibration, and the stream frames of the simulated
// vehicle it drives with its own memory. No I/O; the pseudo-terminal host feeds it received
// bytes and sends what it returns.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "link/memory_layout.h"
#include "sim/vehicle_model.h"

namespace tcusim {

/** Bytes of controller memory the tool reads back (addresses 0 to 1025). */
constexpr size_t kMemorySize = kControllerMemorySize;

constexpr size_t kLiveFrameSize = 33;
constexpr size_t kGraphFrameSize = 18;
using LiveFrame = std::array<uint8_t, kLiveFrameSize>;
using GraphFrame = std::array<uint8_t, kGraphFrameSize>;

/** What the throttle commands did: C0 / C1 take the present pedal position as 0 % / 100 %,
 *  X X ends the calibration. A calibration counts as done when X X follows C0 or C1. */
struct ThrottleCalibration {
    int zeroRequests = 0;      ///< C0 commands received
    int fullRequests = 0;      ///< C1 commands received
    int zeroCalibrations = 0;  ///< 0 % calibrations ended by X X
    int fullCalibrations = 0;  ///< 100 % calibrations ended by X X
    bool active = false;       ///< a C0 or C1 is waiting for its X X
};

/** Counters of the programming protocol, for tests and diagnostics. */
struct WriteCounters {
    long long accepted = 0;    ///< frames stored (in programming mode, address in range)
    long long outOfRange = 0;  ///< frames in programming mode whose address is past the memory
    long long rejected = 0;    ///< whole frames received outside programming mode
    long long malformed = 0;   ///< frames dropped for a wrong end byte
    long long dumps = 0;       ///< memory dump requests answered
};

/**
 * The controller's reaction to received bytes.
 *
 * Outside programming mode two-letter commands are recognised (X Y dump, S M live stream on,
 * G P graph stream on, Q T and c Y all streams off, L T graph stream off, C 0 / C 1 throttle
 * calibration, X X end of calibration) plus R D M, which enters programming mode. The bytes of
 * a command are used once: "QTQTQ" is two Q T commands and a lone Q. A 0x0D starts a write
 * frame, which outside programming mode is read whole and thrown away, so that its address
 * and value bytes are never taken for letters.
 *
 * In programming mode only write frames and X D M count. Frames are parsed first, so address
 * and value bytes that spell X D M do not leave the mode.
 */
class ControllerCore {
public:
    explicit ControllerCore(size_t memorySize = kMemorySize);

    /** Consumes one received byte and appends any reply bytes to `out`. */
    void feed(uint8_t byte, std::vector<uint8_t>& out);
    void feed(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out);

    const std::vector<uint8_t>& memory() const { return m_memory; }
    /** Sets one byte; false when the address is past the memory. */
    bool setMemoryByte(unsigned address, uint8_t value);
    /** Copies `image` to the start of memory; false (and nothing changed) when it is larger. */
    bool loadMemory(const std::vector<uint8_t>& image);
    /** A worn memory cell: it holds `value` whatever a write frame stores there. */
    void setStuckByte(unsigned address, uint8_t value);
    void setFirmwareVersion(int major, int minor);
    /** Sets (100) or clears (0) error code #`code` (1 to 5); false for other codes. */
    bool setErrorFlag(int code, bool set);

    /** Addresses answered by a dump: 0 to length - 1, at most the memory size. */
    void setDumpLength(size_t length);
    size_t dumpLength() const { return m_dumpLength; }

    bool inProgramMode() const { return m_programMode; }
    bool liveStreaming() const { return m_liveStreaming; }
    bool graphStreaming() const { return m_graphStreaming; }
    const ThrottleCalibration& throttleCalibration() const { return m_calibration; }
    const WriteCounters& writeCounters() const { return m_counters; }

    /** Drives the vehicle on to step `tick` (50 ms each, counted from the start) with the
     *  calibration now in memory; a tick already reached changes nothing. */
    void advanceTo(uint64_t tick);
    /** The vehicle; its calibration is the memory's as of the last step or frame. */
    const VehicleModel& vehicle() const { return m_vehicle; }
    /** The live frame of the vehicle as it is now, with the calibration now in memory. */
    LiveFrame liveFrame();
    /** The graph frame of the vehicle as it is now, with the calibration now in memory. */
    GraphFrame graphFrame();

private:
    void command(uint8_t byte, std::vector<uint8_t>& out);
    void frameByte(uint8_t byte);
    void appendDump(std::vector<uint8_t>& out);
    void refreshCalibration();

    std::vector<uint8_t> m_memory;
    VehicleModel m_vehicle;
    bool m_calibrationStale = false;  // memory changed since the vehicle read it
    size_t m_dumpLength;
    std::map<unsigned, uint8_t> m_stuckBytes;
    bool m_programMode = false;
    bool m_liveStreaming = false;
    bool m_graphStreaming = false;
    ThrottleCalibration m_calibration;
    bool m_calibrationZero = false;  // the pending calibration is the 0 % one
    WriteCounters m_counters;

    // Write frame in progress: 0 = none, 1..4 = bytes of the frame received so far.
    int m_frameFill = 0;
    std::array<uint8_t, 3> m_framePayload{};
    // Command letters received since the last recognised command or frame (newest last).
    std::array<uint8_t, 2> m_history{};
    int m_historyFill = 0;
};

}  // namespace tcusim
