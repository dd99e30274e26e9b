// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/stream_sequences.h"

#include <string>

namespace {

// Builds a sequence from (text, repeats) pieces.
struct Piece {
    const char* text;
    // Zero is allowed and drops the piece, which graphStartSequence() relies on.
    int repeats;
};

StreamBytes build(std::initializer_list<Piece> pieces) {
    StreamBytes bytes;
    for (const Piece& piece : pieces) {
        // The std::string ends at the terminating NUL, so that byte is never sent.
        const std::string text = piece.text;
        for (int i = 0; i < piece.repeats; ++i) bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

}  // namespace

StreamBytes startLiveSequence() {
    // Adds up to 2 + 9 + 24 + 2 + 8 + 5 = 50 bytes; order and counts both matter.
    return build({{"ss", 1}, {"1", 9}, {"SM1111", 4}, {"SM", 1}, {"1", 8}, {"SM111", 1}});
}

StreamBytes stopLiveSequence() {
    return build({{"cY", 1}, {"QT", 6}, {"1", 14}, {"QTQT", 1}, {"1", 6}});
}

StreamBytes liveReRequest() {
    return build({{"SM", 1}, {"!", 10}});
}

StreamBytes graphStartSequence(bool liveWasOn) {
    // With the live stream off the first piece repeats 0 times, leaving 4 + 15 = 19 bytes.
    return build({{"cYQTQ", liveWasOn ? 1 : 0}, {"GPGP", 1}, {"LXX", 5}});
}

StreamBytes graphStopSequence() {
    return build({{"QTX", 5}});
}

StreamBytes graphLeaveSequence() {
    return build({{"QTQTLTLTLT", 1}});
}

StreamBytes graphReRequest() {
    return build({{"GP", 1}, {"!", 10}});
}
