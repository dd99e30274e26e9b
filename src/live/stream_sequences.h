// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes that switch the controller's live and graph streams on and off. The controller
// never answers them; each command is repeated so that one lost byte does not lose it.

#include <cstdint>
#include <vector>

using StreamBytes = std::vector<uint8_t>;

/** "Read/Stop" switching the live stream on: s s, 1 x 9, (S M 1 1 1 1) x 4, S M, 1 x 8,
 *  S M 1 1 1 (50 bytes). */
StreamBytes startLiveSequence();
/** "Read/Stop" switching it off: c Y, (Q T) x 6, 1 x 14, Q T Q T, 1 x 6 (38 bytes). */
StreamBytes stopLiveSequence();
/** After two seconds without a live frame: S M, ! x 10 (12 bytes). */
StreamBytes liveReRequest();

/** Graph Start: c Y Q T Q when the live stream was on, then G P G P, (L X X) x 5
 *  (19 or 24 bytes). */
StreamBytes graphStartSequence(bool liveWasOn);
/** Graph Stop: (Q T X) x 5 (15 bytes). */
StreamBytes graphStopSequence();
/** Leaving the Graph page while logging: Q T Q T L T L T L T (10 bytes). */
StreamBytes graphLeaveSequence();
/** After two seconds without a graph frame: G P, ! x 10 (12 bytes). */
StreamBytes graphReRequest();
