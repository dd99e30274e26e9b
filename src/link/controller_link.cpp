// Programming primitives. The controller never answers; robustness comes from repetition:
// mode commands go out ten times, every write frame four times.

#include "link/controller_link.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kCommandRepeats = 10;
constexpr int kFrameRepeats = 4;
constexpr uint8_t kFrameStart = 0x0D;
constexpr uint8_t kFrameEnd = 0x0A;
constexpr auto kProgramModeSettle = std::chrono::milliseconds(200);

void sendCommand(ControllerLink& link, const uint8_t (&command)[3]) {
    for (int i = 0; i < kCommandRepeats; ++i) sendBytes(link, command, 3);
}

}  // namespace

bool addressEncodable(unsigned address) {
    return address <= kMaxEncodableAddress;
}

std::pair<uint8_t, uint8_t> splitAddress(unsigned address) {
    // hi counts the subtractions of 255 while the rest is still above 255.
    unsigned hi = address <= 255 ? 0 : (address - 1) / 255;
    unsigned lo = address - 255 * hi;
    return {static_cast<uint8_t>(hi), static_cast<uint8_t>(lo)};
}

void sendByte(ControllerLink& link, uint8_t value) {
    if (link.port.isOpen()) link.port.WriteByte(value);
}

void sendBytes(ControllerLink& link, const uint8_t* bytes, int count) {
    if (bytes == nullptr) return;
    for (int i = 0; i < count; ++i) sendByte(link, bytes[i]);
}

void enterProgramMode(ControllerLink& link) {
    if (!link.connected) return;
    static constexpr uint8_t kEnter[3] = {'R', 'D', 'M'};
    sendCommand(link, kEnter);
    // The controller needs this long before the first write frame.
    std::this_thread::sleep_for(kProgramModeSettle);
}

void writeByteAt(ControllerLink& link, int value, unsigned address) {
    if (!link.connected) return;
    // An address beyond the two-byte encoding would land somewhere else in memory.
    if (!addressEncodable(address)) return;
    const auto [hi, lo] = splitAddress(address);
    const uint8_t frame[5] = {kFrameStart, hi, lo, static_cast<uint8_t>(value & 0xFF), kFrameEnd};
    for (int i = 0; i < kFrameRepeats; ++i) sendBytes(link, frame, 5);
}

void leaveProgramMode(ControllerLink& link) {
    if (!link.connected) return;
    static constexpr uint8_t kLeave[3] = {'X', 'D', 'M'};
    sendCommand(link, kLeave);
}
