// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/frame_parser.h"

#include <algorithm>
#include <cstring>

namespace {

// A format the buffer cannot hold is cut to the buffer, so nothing is read or written past it.
FrameFormat checkedFormat(FrameFormat format) {
    format.headLength = std::min<size_t>(std::max<size_t>(format.headLength, 1), 2);
    format.tailLength = std::min<size_t>(format.tailLength, 2);
    format.size =
        std::min(std::max(format.size, format.headLength + format.tailLength + 1), kMaxFrameSize);
    return format;
}

unsigned long long framesIn(unsigned long long run, size_t frameSize) {
    return (run + frameSize - 1) / frameSize;
}

}  // namespace

FrameParser::FrameParser(const FrameFormat& format) : m_format(checkedFormat(format)) {}

bool FrameParser::push(uint8_t byte) {
    if (m_fill == 0 && byte != m_format.head[0]) {
        ++m_run;
        return false;
    }
    m_buffer[m_fill++] = byte;
    if (m_fill <= m_format.headLength) {
        if (byte != m_format.head[m_fill - 1]) skipToNextStart();
        return false;
    }
    if (m_fill < m_format.size) return false;

    const uint8_t* tail = m_buffer.data() + m_format.size - m_format.tailLength;
    if (std::memcmp(tail, m_format.tail.data(), m_format.tailLength) != 0) {
        skipToNextStart();
        return false;
    }
    m_frame = m_buffer;
    m_fill = 0;
    ++m_stats.frames;
    closeRun();
    return true;
}

bool FrameParser::canStartAt(size_t at) const {
    const size_t known = std::min(m_format.headLength, m_fill - at);
    for (size_t k = 0; k < known; ++k)
        if (m_buffer[at + k] != m_format.head[k]) return false;
    return true;
}

// Drops the candidate at the front and every following byte that cannot start a frame. What
// remains is shorter than a frame and starts like one, so no complete candidate is left over.
void FrameParser::skipToNextStart() {
    size_t next = 1;
    while (next < m_fill && !canStartAt(next)) ++next;
    m_run += next;
    std::memmove(m_buffer.data(), m_buffer.data() + next, m_fill - next);
    m_fill -= next;
}

void FrameParser::closeRun() {
    m_stats.skippedBytes += m_run;
    m_stats.skippedFrames += framesIn(m_run, m_format.size);
    m_run = 0;
}

FrameParserStats FrameParser::stats() const {
    FrameParserStats stats = m_stats;
    stats.skippedBytes += m_run;
    stats.skippedFrames += framesIn(m_run, m_format.size);
    return stats;
}

void FrameParser::reset() {
    m_run += m_fill;
    m_fill = 0;
}
