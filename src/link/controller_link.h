// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link to one controller (port plus connected flag) and the programming primitives.
// Every transfer runs enterProgramMode, any number of writeByteAt, leaveProgramMode.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "link/serial_port.h"
#include "link/stop_flag.h"

/** Bytes moved through a link: written bytes that have crossed the line, and bytes read. */
struct LineBytes {
    std::uint64_t sent = 0;
    std::uint64_t read = 0;
    std::uint64_t total() const { return sent + read; }
};

/**
 * When the bytes written so far will have crossed the line: ten bits a byte at the port's baud
 * rate, pushed later when the driver reports more bytes queued than that. The driver takes
 * kilobytes at once, so a write returning says nothing about the wire. Written by the thread
 * that writes; read from any thread.
 */
class LineClock {
public:
    using Clock = std::chrono::steady_clock;
    /** One byte handed to the driver at `now`, `byteTime` long on the line. */
    void noteWritten(Clock::time_point now, std::chrono::nanoseconds byteTime);
    /** The driver still holds `queued` bytes at `now`: the line is busy at least that long. */
    void noteQueued(Clock::time_point now, int queued, std::chrono::nanoseconds byteTime);
    Clock::time_point freeAt() const;
    /** Written bytes that have not crossed the line by `now`. */
    std::uint64_t pendingAt(Clock::time_point now) const;

private:
    std::atomic<std::int64_t> m_freeAt{0};    ///< nanoseconds of Clock
    std::atomic<std::int64_t> m_byteTime{0};  ///< of the last byte noted
};

/** The port and whether a connect succeeded. Owned by whoever runs controller operations
 *  (the link worker in the window, the CLI, tests); never shared between two threads at once. */
struct ControllerLink {
    SerialPort port;
    bool connected = false;
    /** Set when a write failed (hang-up, write error, closed under us); cleared by every
     *  connect attempt and by disconnect, which close the line it describes. */
    bool lost = false;
    /** Stop request of the operation running on this link, or null; primitives check it
     *  between bytes and around every wait. */
    StopFlag* stop = nullptr;
    /** When the bytes written so far will have crossed the line. */
    LineClock lineClock;

    /** When set, the primitives touch no port and wait for nothing: the bytes they would
     *  send are appended here. Working out what a transfer writes runs it this way. */
    std::vector<uint8_t>* dryRun = nullptr;
    bool stopRequested() const { return stop != nullptr && stop->requested(); }
};

/** The link's bytes on the line at `now`, counted since its port object was made; safe to
 *  call from any thread while the link lives. Bytes still queued count as not yet sent. */
LineBytes lineBytesAt(const ControllerLink& link,
                      LineClock::Clock::time_point now = LineClock::Clock::now());

/** Highest address the frame can carry: hi and lo are one byte each (255 * 255 + 255). */
constexpr unsigned kMaxEncodableAddress = 255u * 255u + 255u;
/** True when `address` fits the write frame; writeByteAt sends nothing for other addresses. */
bool addressEncodable(unsigned address);

/** Base-255 address split: (hi, lo) with address == 255 * hi + lo, lo in 1..255 when hi > 0.
 *  Only meaningful for encodable addresses (see addressEncodable). */
std::pair<uint8_t, uint8_t> splitAddress(unsigned address);

// Every primitive returns false when the caller must stop now: the line failed (a write error,
// a hang-up, the port closed while connected; `lost` is then set) or a stop was requested.
// Once `lost` is set they send nothing more and keep returning false until the next connect.
// While the link is healthy the bytes on the wire are exactly the protocol's.

/** Writes one byte when the port is open, connected or not. A closed port sends nothing; that
 *  is a failure (a lost line) only while the link counts as connected. */
bool sendByte(ControllerLink& link, uint8_t value);
/** Sends `count` bytes, one write per byte, as one unit (a frame, a command): a stop request
 *  is honoured before the first byte, never inside, so the controller never sees it cut. */
bool sendBytes(ControllerLink& link, const uint8_t* bytes, int count);
/** When connected: R D M ten times, then a 200 ms wait that a stop request ends early.
 *  Not connected: sends nothing, does not wait, returns true. */
[[nodiscard]] bool enterProgramMode(ControllerLink& link);
/** When connected: the write frame 0x0D hi lo value 0x0A four times (low 8 bits of value).
 *  Sends nothing for an address that is not encodable. A stop is honoured between frames. */
[[nodiscard]] bool writeByteAt(ControllerLink& link, int value, unsigned address);
/** When connected: X D M ten times. A stop request does not cut it short (about 31 ms), so a
 *  stopped transfer still takes the controller out of programming mode; false only when the
 *  line failed. */
[[nodiscard]] bool leaveProgramMode(ControllerLink& link);

/** What to tell the user after a primitive returned false during `operation` (e.g. "the
 *  economy map transfer"): the connection was lost on the port, or the operation was stopped. */
std::string interruptionMessage(const ControllerLink& link, const std::string& operation);
