#pragma once
// The link to one controller (port plus connected flag) and the programming primitives.
// Every transfer runs enterProgramMode, any number of writeByteAt, leaveProgramMode.

#include <cstdint>
#include <utility>

#include "link/serial_port.h"

/** The port and whether a connect succeeded. Owned by whoever runs controller operations
 *  (the link worker in the window, the CLI, tests); never shared between two threads at once. */
struct ControllerLink {
    SerialPort port;
    bool connected = false;
};

/** Highest address the frame can carry: hi and lo are one byte each (255 * 255 + 255). */
constexpr unsigned kMaxEncodableAddress = 255u * 255u + 255u;
/** True when `address` fits the write frame; writeByteAt sends nothing for other addresses. */
bool addressEncodable(unsigned address);

/** Base-255 address split: (hi, lo) with address == 255 * hi + lo, lo in 1..255 when hi > 0.
 *  Only meaningful for encodable addresses (see addressEncodable). */
std::pair<uint8_t, uint8_t> splitAddress(unsigned address);

/** Writes one byte when the port is open; `connected` is not consulted. */
void sendByte(ControllerLink& link, uint8_t value);
/** Sends `count` bytes with sendByte, one write per byte. */
void sendBytes(ControllerLink& link, const uint8_t* bytes, int count);
/** When connected: R D M ten times, then a 200 ms wait on the calling thread. */
void enterProgramMode(ControllerLink& link);
/** When connected: the write frame 0x0D hi lo value 0x0A four times (low 8 bits of value).
 *  Sends nothing for an address that is not encodable. */
void writeByteAt(ControllerLink& link, int value, unsigned address);
/** When connected: X D M ten times. */
void leaveProgramMode(ControllerLink& link);
