// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the next frame of a steady stream will be whole. The controller sends its frames at a
// fixed pace; knowing it, the worker sleeps until a frame is whole and reads it in one wake
// instead of waking at its first byte and again for the rest.

#include <chrono>
#include <optional>

class FrameRhythm {
public:
    using Clock = std::chrono::steady_clock;

    /** Every this many frames one is waited for at its first byte again, so the pace is
     *  measured afresh and a drift between the controller's clock and ours stays small. */
    static constexpr int kFramesPerCheck = 8;

    /** The worker woke inside a frame, which will be whole at `end` (from the bytes it lacks):
     *  the exact moments the pace is measured from. */
    void frameEndSeen(Clock::time_point end);
    /** A frame was decoded (however it was read). */
    void frameDecoded() { ++m_framesSinceEnd; }
    /** No frame came where one was due, or the stream began again: wait for first bytes until
     *  the pace is known again. */
    void forget() { *this = FrameRhythm(); }

    /** When the next frame will be whole; empty while the pace is unknown or unsteady, and for
     *  the frame that measures it afresh. */
    std::optional<Clock::time_point> nextFrameWhole() const;

private:
    std::optional<Clock::time_point> m_end;  ///< the last frame end seen
    int m_framesSinceEnd = 0;                ///< decoded since then, that frame included
    std::optional<Clock::duration> m_period;
    bool m_steady = false;  ///< the last two measurements agreed
};
