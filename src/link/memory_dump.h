// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the controller's memory dump: after the read request the controller sends, for each
// address from 0 upward, 0x0D, the memory byte, 0x0A. The frames carry no address, so a byte's
// address is its frame's place in the stream; anything that could move a frame to another
// place makes the dump unusable instead of shifting every address after it.
//
// Frames are found wherever 0x0D and 0x0A stand three bytes apart, so 0x0D and 0x0A as memory
// bytes read as themselves. The bytes between two frames (a gap) are judged by their length:
//  - none: the next frame holds the next address;
//  - a multiple of three: frames damaged in place (a framing byte corrupted); their addresses
//    are missing, the frames after them keep their places;
//  - any other length without a 0x0D or 0x0A: noise on the line, no address is used up;
//  - any other length with one: a frame lost bytes, or noise looks like a frame part; how many
//    frames went by cannot be told, so no later frame is given an address.
// Bytes after the last frame are judged the same way once the line is quiet (finish()).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/memory_items.h"

/** What a dump has delivered so far. */
struct DumpSummary {
    unsigned expected = kDumpLength;  ///< addresses wanted: 0 .. expected - 1
    unsigned framed = 0;              ///< of those, how many arrived in a whole frame
    /** Lowest wanted address that has not arrived; `expected` when none is missing. */
    unsigned firstMissing = 0;
    unsigned frames = 0;         ///< whole frames seen, extra addresses past the wanted included
    unsigned damagedFrames = 0;  ///< wanted frames whose framing was damaged in place
    std::size_t noiseBytes = 0;  ///< bytes outside whole frames
    std::size_t rawBytes = 0;    ///< bytes fed
    bool aligned = true;         ///< false once frames could no longer be given addresses

    bool complete() const { return framed == expected; }
    bool operator==(const DumpSummary& o) const;
};

/** Collects a dump as it arrives; feed the bytes in any pieces. */
class DumpParser {
public:
    explicit DumpParser(unsigned expected = kDumpLength);

    void feed(const uint8_t* bytes, std::size_t count);
    void feed(const std::vector<uint8_t>& bytes) { feed(bytes.data(), bytes.size()); }
    /** The line went quiet: judges the bytes after the last frame. More bytes may follow. */
    void finish();

    /** Every wanted address arrived framed (and, after finish(), nothing after the last one
     *  casts doubt on it). */
    bool complete() const { return m_summary.complete() && m_summary.aligned; }
    /** No further byte can complete the dump: an address is missing or the count was lost. */
    bool hopeless() const;
    const DumpSummary& summary() const { return m_summary; }

    /** The byte of `address` when it arrived framed. */
    std::optional<uint8_t> byteAt(unsigned address) const;
    /** The memory image once complete() holds (the first 1026 addresses). */
    std::optional<MemoryImage> image() const;

private:
    void frame(uint8_t value);
    void gapByte(uint8_t byte);
    void closeGap();

    DumpSummary m_summary;
    std::vector<uint8_t> m_values;  // by address
    std::vector<bool> m_have;       // by address
    unsigned m_next = 0;            // address of the next frame
    uint8_t m_tail[2] = {0, 0};     // bytes not judged yet (a frame may start there)
    int m_tailSize = 0;
    std::size_t m_gap = 0;  // bytes since the last frame
    bool m_gapHasFraming = false;
};

/** Parses a whole received stream at once (feed and finish). */
DumpParser parseDump(const std::vector<uint8_t>& bytes, unsigned expected = kDumpLength);
