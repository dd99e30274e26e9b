// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/frame_rhythm.h"

namespace {

// Two measurements of the pace agree within this: the line's and the scheduler's jitter.
constexpr std::chrono::microseconds kPaceTolerance{3000};

}  // namespace

void FrameRhythm::frameEndSeen(Clock::time_point end) {
    if (m_end && m_framesSinceEnd > 0 && end > *m_end) {
        const Clock::duration period = (end - *m_end) / m_framesSinceEnd;
        m_steady = m_period && period - *m_period <= kPaceTolerance &&
                   *m_period - period <= kPaceTolerance;
        m_period = period;
    } else {
        m_steady = false;
        m_period.reset();
    }
    m_end = end;
    m_framesSinceEnd = 0;
}

std::optional<FrameRhythm::Clock::time_point> FrameRhythm::nextFrameWhole() const {
    // Steady means two measurements were taken, so the last end and the pace are both known.
    if (!m_steady || m_framesSinceEnd < 1 || m_framesSinceEnd >= kFramesPerCheck)
        return std::nullopt;
    return *m_end + *m_period * m_framesSinceEnd;
}
