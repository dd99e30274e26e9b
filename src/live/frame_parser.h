// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds the controller's stream frames in the bytes read from the line, however the reads split
// them. A frame is recognised by its fixed bytes alone (its data bytes are not checked):
// the live frame is 0x0A 'S' ... 'E' 0x0A (33 bytes), the graph frame 'G' ... 'P' (18 bytes).
// A candidate whose fixed bytes do not match is skipped by one byte and the search goes on from
// the next byte that can start a frame, so a corrupted or cut frame costs only itself.

#include <array>
#include <cstddef>
#include <cstdint>

/** Length and fixed bytes of one kind of stream frame. */
struct FrameFormat {
    size_t size;                  ///< whole frame, fixed bytes included
    std::array<uint8_t, 2> head;  ///< first bytes of the frame
    size_t headLength;            ///< 1 or 2
    std::array<uint8_t, 2> tail;  ///< last bytes of the frame
    size_t tailLength;            ///< 1 or 2
};

/** Live frame: 0x0A 'S', 29 data bytes, 'E' 0x0A. */
constexpr FrameFormat kLiveFrameFormat{33, {0x0A, 'S'}, 2, {'E', 0x0A}, 2};
/** Graph frame: 'G', 16 data bytes, 'P'. */
constexpr FrameFormat kGraphFrameFormat{18, {'G', 0}, 1, {'P', 0}, 1};
/** The longest frame any format describes. */
constexpr size_t kMaxFrameSize = 33;

/** What a parser has seen so far. */
struct FrameParserStats {
    unsigned long long frames = 0;        ///< well-framed frames found
    unsigned long long skippedBytes = 0;  ///< bytes that belonged to no frame
    /** Frames taken as lost: each run of skipped bytes between two frames counts as
     *  ceil(run / frame size), so a cut or corrupted frame counts once. */
    unsigned long long skippedFrames = 0;
};

/** Streaming search for one kind of frame. Holds at most one frame's bytes; not thread-safe. */
class FrameParser {
public:
    explicit FrameParser(const FrameFormat& format);

    /** Takes the next byte from the line; true when it completed a frame, which frame()
     *  then holds until the next push. */
    bool push(uint8_t byte);

    /** Feeds `count` bytes, calling `onFrame(const uint8_t* frame)` for every frame found, in
     *  order. The pointer is valid during the call only and covers format().size bytes. */
    template <class OnFrame>
    void feed(const uint8_t* bytes, size_t count, OnFrame&& onFrame) {
        for (size_t i = 0; i < count; ++i)
            if (push(bytes[i])) onFrame(frame());
    }

    /** The last frame completed (format().size bytes). */
    const uint8_t* frame() const { return m_frame.data(); }
    const FrameFormat& format() const { return m_format; }

    /** Bytes still missing from the frame begun, 0 when none is begun. */
    size_t bytesWanted() const { return m_fill == 0 ? 0 : m_format.size - m_fill; }

    /** Counters; a run of skipped bytes not yet closed by a frame counts as well. */
    FrameParserStats stats() const;

    /** Forgets a frame begun (after the line was drained); the counters stay. */
    void reset();

private:
    bool canStartAt(size_t at) const;
    void skipToNextStart();
    void closeRun();

    FrameFormat m_format;
    std::array<uint8_t, kMaxFrameSize> m_buffer{};
    std::array<uint8_t, kMaxFrameSize> m_frame{};
    size_t m_fill = 0;
    unsigned long long m_run = 0;  // skipped bytes since the last frame
    FrameParserStats m_stats;
};
