// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated controller on a pseudo-terminal: a worker thread reads what the tool sends,
// runs it through ControllerCore, and writes replies and stream frames back.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/controller_core.h"

namespace tcusim {

/** How the simulator runs. Paths left empty are not used. */
struct SimOptions {
    std::string linkPath;        ///< symlink to the device, created on start and removed on stop
    std::string loadMemory;      ///< raw memory image loaded on start (regular file, <= 1026 bytes)
    std::string saveMemory;      ///< raw memory image written on stop (temporary file, then rename)
    std::string rxLog;           ///< every received byte is appended here as it arrives
    int baud = 0;                ///< > 0 paces both directions as an 8N1 line; 0 = unpaced
    double dropProbability = 0;  ///< per byte sent
    double corruptProbability = 0;    ///< per byte sent: one random bit flipped
    double rxDropProbability = 0;     ///< per byte received: lost before the controller sees it
    double rxCorruptProbability = 0;  ///< per byte received: one random bit flipped
    bool silent = false;              ///< never answer (still logs and stores)
    long long hangupAfter = -1;       ///< close the line after this many received bytes; < 0 never
    int dumpLength = 1026;        ///< the dump covers addresses 0 to dumpLength - 1 (at most 1026)
    unsigned seed = 1;            ///< seed of the fault injection
    int firmwareMajor = -1;       ///< >= 0: version byte at 1024, applied after loadMemory
    int firmwareMinor = -1;       ///< >= 0: version byte at 1025, applied after loadMemory
    std::vector<int> errorFlags;  ///< error codes 1..5 to set, applied after loadMemory
};

/** Live frames and graph frames go out every this many milliseconds while switched on. */
constexpr int kStreamIntervalMs = 50;

/**
 * A simulated controller behind a pseudo-terminal. start() makes the line (raw mode, our own
 * slave descriptor held so the tool may close and reopen it), then a worker serves it until
 * stop(). Every accessor is thread-safe.
 */
class PtySimulator {
public:
    explicit PtySimulator(SimOptions options = {});
    ~PtySimulator();
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;

    /** Opens the line, loads memory, creates the link and starts the worker. On failure
     *  returns false with a message naming the file or device in `error` (if given). */
    bool start(std::string* error = nullptr);
    /** Ends the worker, saves memory if asked and removes the link. Idempotent. Returns false
     *  (message in `error`) when the memory could not be saved. */
    bool stop(std::string* error = nullptr);

    /** The /dev/pts/N path of the line; empty before start. */
    std::string devicePath() const;
    const SimOptions& options() const { return m_options; }
    /** True from a successful start until the line hung up or stop() ran. */
    bool running() const;
    /** True once hangupAfter closed the line. */
    bool hungUp() const;

    /** Every byte received, in order. */
    std::vector<uint8_t> received() const;
    size_t receivedCount() const;
    /** Waits until at least `count` bytes were received and processed; false on time-out. */
    bool waitForReceived(size_t count, int timeoutMs) const;
    /** Waits until everything queued for sending was written (or dropped); false on time-out. */
    bool waitForOutputDrained(int timeoutMs) const;

    /** A copy of the controller memory (1026 bytes). */
    std::vector<uint8_t> memory() const;
    /** Sets one memory byte; addresses past the memory are ignored. */
    void setMemoryByte(unsigned address, uint8_t value);
    /** A worn memory cell that keeps `value` whatever is written there. */
    void setStuckByte(unsigned address, uint8_t value);
    /** Bytes 1024 and 1025 (low 8 bits of each). */
    void setFirmwareVersion(int major, int minor);
    /** Error code #01 to #05: 100 at address 993 + code when set, 0 when cleared. */
    void setErrorFlag(int code1to5, bool set);

    bool inProgramMode() const;
    bool liveStreaming() const;
    bool graphStreaming() const;
    ThrottleCalibration throttleCalibration() const;
    WriteCounters writeCounters() const;

    /** Bytes written to the line, and bytes the fault injection dropped or corrupted. */
    long long sentBytes() const;
    long long droppedBytes() const;
    long long corruptedBytes() const;
    /** Received bytes the noise on the receiving side dropped or corrupted. */
    long long rxDroppedBytes() const;
    long long rxCorruptedBytes() const;

    /** Stream frames whose last byte went out on the line (fault injection may have dropped
     *  or damaged some of their bytes). */
    long long liveFramesSent() const;
    long long graphFramesSent() const;

private:
    enum class FrameKind { Live, Graph };
    struct FrameEnd {
        long long end;  // queued byte count once the frame's last byte is queued
        FrameKind kind;
    };

    void run();
    void receive(const uint8_t* bytes, size_t count);
    /** What the controller hears of received bytes on a noisy line (under m_mutex). */
    std::vector<uint8_t> disturbReceived(const uint8_t* bytes, size_t count);
    void queueOutput(const uint8_t* bytes, size_t count);
    void queueFrame(const uint8_t* bytes, size_t count, FrameKind kind);
    void countWritten(size_t written);
    void hangUp();
    void closeFds();

    SimOptions m_options;
    ControllerCore m_core;
    std::string m_devicePath;
    std::string m_createdLink;

    int m_master = -1;
    int m_slave = -1;  // held open, never read
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    int m_rxLog = -1;
    std::thread m_worker;
    bool m_started = false;
    bool m_stopped = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_running = false;
    bool m_hungUp = false;
    bool m_stopRequested = false;
    std::vector<uint8_t> m_received;
    std::deque<uint8_t> m_outQueue;
    std::mt19937 m_rng;
    long long m_sent = 0;
    long long m_dropped = 0;
    long long m_corrupted = 0;
    /** Noise on the receiving side has its own generator, so the faults of sent bytes stay
     *  the same sequence for a seed whether or not received bytes are disturbed too. */
    std::mt19937 m_rxRng;
    long long m_rxDropped = 0;
    long long m_rxCorrupted = 0;
    long long m_queued = 0;  // bytes that entered m_outQueue
    std::deque<FrameEnd> m_frameEnds;
    long long m_liveFramesSent = 0;
    long long m_graphFramesSent = 0;
};

}  // namespace tcusim
