// SPDX-License-Identifier: GPL-3.0-or-later
// Programming primitives. The controller never answers; robustness comes from repetition:
// mode commands go out ten times, every write frame four times.

#include "link/controller_link.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace {

constexpr int kCommandRepeats = 10;
constexpr int kFrameRepeats = 4;
constexpr uint8_t kFrameStart = 0x0D;
constexpr uint8_t kFrameEnd = 0x0A;
constexpr auto kProgramModeSettle = std::chrono::milliseconds(200);

// Ten bits of 8N1 per byte at the port's baud rate.
std::chrono::nanoseconds byteTime(const ControllerLink& link) {
    const int baud = link.port.baudRate() > 0 ? link.port.baudRate() : 9600;
    return std::chrono::nanoseconds(10'000'000'000LL / baud);
}

std::int64_t sinceEpoch(LineClock::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Waits until everything written has left: the line time of the bytes written, and the
// driver's own output queue where the device reports it. False when a stop came first.
bool waitUntilSent(ControllerLink& link) {
    constexpr auto kPoll = std::chrono::milliseconds(5);
    constexpr auto kLimit = std::chrono::seconds(30);  // a stuck queue must not hang the worker
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto freeAt = link.lineClock.freeAt();
        const bool clockDone = now >= freeAt;
        if (now >= deadline) return true;
        if (clockDone) {
            const int queued = link.port.BytesWaitingToSend();
            if (queued == 0) return true;
            // The line is slower than its clock: what the driver holds is not sent yet.
            link.lineClock.noteQueued(now, queued, byteTime(link));
        }
        const auto wait = clockDone ? kPoll
                                    : std::min<std::chrono::steady_clock::duration>(
                                          freeAt - now, std::chrono::milliseconds(50));
        if (link.stop != nullptr) {
            if (!link.stop->sleepFor(wait)) return false;
        } else {
            std::this_thread::sleep_for(wait);
        }
    }
}

// Writes `count` bytes, one write each. The first failure marks the line lost, and a lost line
// takes no more bytes: what follows a gap would reach the controller out of context.
bool writeUnit(ControllerLink& link, const uint8_t* bytes, int count) {
    if (link.dryRun != nullptr) {
        link.dryRun->insert(link.dryRun->end(), bytes, bytes + count);
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (link.lost) return false;
        if (!link.port.isOpen()) {
            if (!link.connected) return true;  // nothing to send to, and nothing was lost
            link.lost = true;                  // connected, but the port is gone
            return false;
        }
        if (!link.port.WriteByte(bytes[i])) {
            link.lost = true;
            return false;
        }
        link.lineClock.noteWritten(std::chrono::steady_clock::now(), byteTime(link));
    }
    return true;
}

// A frame or a command goes out whole or not at all as far as a stop request goes: a cut
// frame followed by other bytes could store a stray value.
bool sendUnit(ControllerLink& link, const uint8_t* bytes, int count) {
    if (link.stopRequested()) return false;
    return writeUnit(link, bytes, count);
}

bool sendCommand(ControllerLink& link, const uint8_t (&command)[3], bool stoppable) {
    for (int i = 0; i < kCommandRepeats; ++i) {
        if (!(stoppable ? sendUnit(link, command, 3) : writeUnit(link, command, 3))) return false;
    }
    return true;
}

}  // namespace

void LineClock::noteWritten(Clock::time_point now, std::chrono::nanoseconds byteTime) {
    const std::int64_t start = std::max(m_freeAt.load(), sinceEpoch(now));
    m_byteTime.store(byteTime.count());
    m_freeAt.store(start + byteTime.count());
}

void LineClock::noteQueued(Clock::time_point now, int queued, std::chrono::nanoseconds byteTime) {
    const std::int64_t until = sinceEpoch(now) + queued * byteTime.count();
    m_byteTime.store(byteTime.count());
    if (until > m_freeAt.load()) m_freeAt.store(until);
}

LineClock::Clock::time_point LineClock::freeAt() const {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(m_freeAt.load())));
}

std::uint64_t LineClock::pendingAt(Clock::time_point now) const {
    const std::int64_t left = m_freeAt.load() - sinceEpoch(now);
    const std::int64_t byte = m_byteTime.load();
    if (left <= 0 || byte <= 0) return 0;
    // The byte on the wire counts as pending until its last bit.
    return static_cast<std::uint64_t>((left + byte - 1) / byte);
}

LineBytes lineBytesAt(const ControllerLink& link, LineClock::Clock::time_point now) {
    // The count before the clock: a byte noted in between is taken as pending, never as sent.
    const std::uint64_t written = link.port.bytesWritten();
    const std::uint64_t pending = link.lineClock.pendingAt(now);
    return {written - std::min(written, pending), link.port.bytesRead()};
}

bool addressEncodable(unsigned address) {
    return address <= kMaxEncodableAddress;
}

std::pair<uint8_t, uint8_t> splitAddress(unsigned address) {
    // hi counts the subtractions of 255 while the rest is still above 255.
    unsigned hi = address <= 255 ? 0 : (address - 1) / 255;
    unsigned lo = address - 255 * hi;
    return {static_cast<uint8_t>(hi), static_cast<uint8_t>(lo)};
}

bool sendByte(ControllerLink& link, uint8_t value) {
    return sendUnit(link, &value, 1);
}

bool sendBytes(ControllerLink& link, const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) return !link.stopRequested() && !link.lost;
    return sendUnit(link, bytes, count);
}

bool enterProgramMode(ControllerLink& link) {
    if (!link.connected) return true;
    static constexpr uint8_t kEnter[3] = {'R', 'D', 'M'};
    if (!sendCommand(link, kEnter, true)) return false;
    if (link.dryRun != nullptr) return true;
    // The controller needs this long after the command reached it, not after the driver took
    // it; earlier bytes may still be queued. A stop ends the wait.
    if (!waitUntilSent(link)) return false;
    if (link.stop != nullptr) return link.stop->sleepFor(kProgramModeSettle);
    std::this_thread::sleep_for(kProgramModeSettle);
    return true;
}

bool writeByteAt(ControllerLink& link, int value, unsigned address) {
    if (!link.connected) return true;
    // An address beyond the two-byte encoding would land somewhere else in memory.
    if (!addressEncodable(address)) return !link.stopRequested() && !link.lost;
    const auto [hi, lo] = splitAddress(address);
    const uint8_t frame[5] = {kFrameStart, hi, lo, static_cast<uint8_t>(value & 0xFF), kFrameEnd};
    for (int i = 0; i < kFrameRepeats; ++i) {
        if (!sendUnit(link, frame, 5)) return false;
    }
    return true;
}

bool leaveProgramMode(ControllerLink& link) {
    if (!link.connected) return true;
    static constexpr uint8_t kLeave[3] = {'X', 'D', 'M'};
    if (!sendCommand(link, kLeave, false)) return false;
    if (link.dryRun != nullptr) return true;
    // A line that hangs up while its queued bytes go out is only seen here.
    if (link.port.BytesWaitingToSend() > 0) waitUntilSent(link);
    if (link.port.HungUp()) {
        link.lost = true;
        return false;
    }
    return true;
}

std::string interruptionMessage(const ControllerLink& link, const std::string& operation) {
    if (link.lost) {
        const std::string& port = link.port.name();
        return "Connection lost" + (port.empty() ? std::string() : " on " + port) + ": " +
               operation +
               " did not finish. Check the cable and the controller's power, then connect "
               "again.";
    }
    std::string text = operation;
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + " was stopped before it finished.";
}
