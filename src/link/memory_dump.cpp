// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/memory_dump.h"

#include <algorithm>

namespace {

constexpr uint8_t kFrameStart = 0x0D;
constexpr uint8_t kFrameEnd = 0x0A;

bool isFraming(uint8_t byte) {
    return byte == kFrameStart || byte == kFrameEnd;
}

}  // namespace

bool DumpSummary::operator==(const DumpSummary& o) const {
    return expected == o.expected && framed == o.framed && firstMissing == o.firstMissing &&
           frames == o.frames && damagedFrames == o.damagedFrames && noiseBytes == o.noiseBytes &&
           rawBytes == o.rawBytes && aligned == o.aligned;
}

DumpParser::DumpParser(unsigned expected) : m_values(expected, 0), m_have(expected, false) {
    m_summary.expected = expected;
}

void DumpParser::feed(const uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr) return;
    m_summary.rawBytes += count;
    // A three-byte window slides over the stream: a frame where its first byte is 0x0D and its
    // last 0x0A, else the first byte belongs to a gap and the window moves on by one.
    uint8_t window[3];
    for (std::size_t i = 0; i < count; ++i) {
        if (m_tailSize < 2) {
            m_tail[m_tailSize++] = bytes[i];
            continue;
        }
        window[0] = m_tail[0];
        window[1] = m_tail[1];
        window[2] = bytes[i];
        if (window[0] == kFrameStart && window[2] == kFrameEnd) {
            closeGap();
            frame(window[1]);
            m_tailSize = 0;
        } else {
            gapByte(window[0]);
            m_tail[0] = window[1];
            m_tail[1] = window[2];
        }
    }
}

void DumpParser::finish() {
    for (int i = 0; i < m_tailSize; ++i) gapByte(m_tail[i]);
    m_tailSize = 0;
    closeGap();
}

void DumpParser::gapByte(uint8_t byte) {
    ++m_gap;
    ++m_summary.noiseBytes;
    if (isFraming(byte)) m_gapHasFraming = true;
}

void DumpParser::closeGap() {
    if (m_gap == 0) return;
    const std::size_t gap = m_gap;
    const bool framing = m_gapHasFraming;
    m_gap = 0;
    m_gapHasFraming = false;
    if (!m_summary.aligned) return;
    if (gap % 3 == 0) {
        // Frames damaged in place: their addresses are lost, the count goes on.
        // Past the last wanted address the count no longer matters; it stops there.
        const unsigned expected = m_summary.expected;
        const std::size_t advanced = std::size_t{m_next} + gap / 3;
        const unsigned next = advanced > expected ? expected + 1 : static_cast<unsigned>(advanced);
        m_summary.damagedFrames += std::min(next, expected) - std::min(m_next, expected);
        m_next = next;
    } else if (framing && m_next <= m_summary.expected) {
        // A frame lost bytes, or framing bytes came from nowhere: the next frame's address
        // cannot be told. A doubt right after the last wanted frame also falls on that frame,
        // which may have been made of a stray 0x0D and the real frame's bytes.
        m_summary.aligned = false;
    }
}

void DumpParser::frame(uint8_t value) {
    ++m_summary.frames;
    if (!m_summary.aligned) return;
    if (m_next < m_summary.expected) {
        m_values[m_next] = value;
        if (!m_have[m_next]) {
            m_have[m_next] = true;
            ++m_summary.framed;
        }
    }
    if (m_next <= m_summary.expected) ++m_next;
    while (m_summary.firstMissing < m_summary.expected && m_have[m_summary.firstMissing])
        ++m_summary.firstMissing;
}

bool DumpParser::hopeless() const {
    if (!m_summary.aligned) return true;
    return m_summary.firstMissing < m_summary.expected && m_summary.firstMissing < m_next;
}

std::optional<uint8_t> DumpParser::byteAt(unsigned address) const {
    if (address >= m_summary.expected || !m_have[address]) return std::nullopt;
    return m_values[address];
}

std::optional<MemoryImage> DumpParser::image() const {
    if (!complete() || m_summary.expected < kControllerMemorySize) return std::nullopt;
    MemoryImage out{};
    std::copy_n(m_values.begin(), out.size(), out.begin());
    return out;
}

DumpParser parseDump(const std::vector<uint8_t>& bytes, unsigned expected) {
    DumpParser parser(expected);
    parser.feed(bytes);
    parser.finish();
    return parser;
}
