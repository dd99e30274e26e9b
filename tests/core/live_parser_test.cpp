// SPDX-License-Identifier: GPL-3.0-or-later
// The stream frame parser: frames split anywhere between reads, noise and corrupted frames
// between them, and the same result as one search over the whole byte string.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "live/frame_parser.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The left side is taken by value and extended, so the operands stay unchanged and one frame can
// be used in several streams.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A live frame whose data bytes are `seed`, seed + 1, ...; data may spell markers too.
Bytes liveFrame(uint8_t seed) {
    Bytes f(33);
    // Byte i holds seed + i modulo 256, so liveFrame(1) has 3 at offset 2. Different seeds make
    // the frames distinguishable in the results.
    for (size_t i = 2; i < 31; ++i) f[i] = static_cast<uint8_t>(seed + i);
    f[0] = 0x0A;
    f[1] = 'S';
    f[31] = 'E';
    f[32] = 0x0A;
    return f;
}

Bytes graphFrame(uint8_t seed) {
    Bytes f(18);
    // Steps of 3 give a different pattern from the live frames. Just the first and last of the 18
    // bytes are fixed.
    for (size_t i = 1; i < 17; ++i) f[i] = static_cast<uint8_t>(seed + 3 * i);
    f[0] = 'G';
    f[17] = 'P';
    return f;
}

// Markers in data bytes: a live frame that carries 0x0A 'S' and 'E' 0x0A inside.
Bytes liveFrameWithMarkersInside() {
    Bytes f = liveFrame(0);
    // A frame starting here would need its 'E' at offset 36, beyond this frame's end, so the inner
    // markers must not split the outer frame.
    f[5] = 0x0A;
    f[6] = 'S';
    f[20] = 'E';
    f[21] = 0x0A;
    return f;
}

// Feeds one parser the bytes in several reads that end at the given cuts, which must be in rising
// order. A cut at 0, a repeated one or one at the end makes an empty read, which the parser has to
// accept.
std::vector<Bytes> parseInReads(const FrameFormat& format, const Bytes& bytes,
                                const std::vector<size_t>& cuts) {
    FrameParser parser(format);
    std::vector<Bytes> frames;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    // The end of the stream is the last cut, so the remaining bytes are fed too.
    ends.push_back(bytes.size());
    for (size_t end : ends) {
        // The callback copies the frame at once, so the result does not depend on how long the
        // parser keeps the bytes behind the pointer.
        parser.feed(bytes.data() + from, end - from,
                    [&](const uint8_t* frame) { frames.emplace_back(frame, frame + format.size); });
        from = end;
    }
    return frames;
}

// One search over the whole string: a frame where the fixed bytes match, else one byte on.
std::vector<Bytes> searchWhole(const FrameFormat& format, const Bytes& bytes) {
    std::vector<Bytes> frames;
    size_t i = 0;
    // Stops when less than a whole frame is left, so an incomplete frame at the end is not
    // reported.
    while (i + format.size <= bytes.size()) {
        bool match = true;
        for (size_t k = 0; k < format.headLength; ++k) match &= bytes[i + k] == format.head[k];
        for (size_t k = 0; k < format.tailLength; ++k)
            match &= bytes[i + format.size - format.tailLength + k] == format.tail[k];
        if (match) {
            frames.emplace_back(bytes.begin() + i, bytes.begin() + i + format.size);
            // Jumps past the accepted frame, so markers among its data cannot begin another one.
            i += format.size;
        } else {
            ++i;
        }
    }
    return frames;
}

// Names a frame by its size and third byte, which is enough to tell the seeds apart: liveFrame(1)
// shows as "33 from 3".
std::string describe(const std::vector<Bytes>& frames) {
    std::string s;
    for (const Bytes& f : frames)
        s += "[" + std::to_string(f.size()) + " from " + std::to_string(f.size() > 2 ? f[2] : 0) +
             "] ";
    return s;
}

TEST(LiveParser, FramesSplitAtEveryPositionOfTwoAndThreeReads) {
    struct Case {
        const char* name;
        FrameFormat format;
        Bytes stream;
        std::vector<Bytes> frames;
    };
    // These 10 bytes hold a live head at offset 1 and again at offset 6. A false start at 6
    // reaches to offset 38 and so swallows the beginning of the real frame at 10. The parser must
    // go back and search the bytes it already holds, or that frame is lost.
    const Bytes noise = text("E\nSGP\n") + Bytes{0x0A, 'S', 0, 'E'};
    const Case cases[] = {
        {"live frames back to back",
         kLiveFrameFormat,
         liveFrame(1) + liveFrame(40) + liveFrameWithMarkersInside(),
         {liveFrame(1), liveFrame(40), liveFrameWithMarkersInside()}},
        {"live frames with noise around",
         kLiveFrameFormat,
         noise + liveFrame(7) + noise + liveFrame(9) + noise,
         {liveFrame(7), liveFrame(9)}},
        {"graph frames with noise",
         kGraphFrameFormat,
         text("PG") + graphFrame(2) + text("xx") + graphFrame(71) + graphFrame(5),
         {graphFrame(2), graphFrame(71), graphFrame(5)}},
    };
    for (const Case& c : cases) {
        const size_t n = c.stream.size();
        for (size_t p = 0; p <= n; ++p) {
            const auto two = parseInReads(c.format, c.stream, {p});
            // An ASSERT, since a fault in the parser would otherwise print a failure for a great
            // many splits.
            ASSERT_EQ(two, c.frames) << c.name << ", split at " << p << ": got " << describe(two)
                                     << " expected " << describe(c.frames);
            // Starting at p includes the case of an empty read in the middle.
            for (size_t q = p; q <= n; ++q) {
                const auto three = parseInReads(c.format, c.stream, {p, q});
                ASSERT_EQ(three, c.frames) << c.name << ", splits at " << p << " and " << q;
            }
        }
        std::vector<size_t> everyByte;
        for (size_t p = 1; p < n; ++p) everyByte.push_back(p);
        EXPECT_EQ(parseInReads(c.format, c.stream, everyByte), c.frames)
            << c.name << ", one byte per read";
    }
}

TEST(LiveParser, CorruptedFramesAreSkippedAndTheNextOnesFound) {
    Bytes badTail = liveFrame(3);
    badTail[31] = 'F';
    Bytes badSecond = liveFrame(4);
    badSecond[1] = 'T';
    Bytes badEnd = liveFrame(5);
    badEnd[32] = 0x0B;
    Bytes dropped = liveFrame(6);
    // With 32 bytes left, a full frame's length from here takes in the first byte of the next
    // frame. Skipping that whole length after the mismatch would lose the next frame.
    dropped.erase(dropped.begin() + 12);
    Bytes cut = liveFrame(8);
    cut.resize(20);
    Bytes graphBadEnd = graphFrame(9);
    graphBadEnd[17] = 'Q';
    Bytes graphDropped = graphFrame(11);
    // The 'P' moves to offset 16, so the byte checked as the end is the 'G' of the frame that
    // follows.
    graphDropped.erase(graphDropped.begin() + 3);

    struct Case {
        const char* name;
        FrameFormat format;
        Bytes stream;
        std::vector<Bytes> frames;
        // The expected numbers fit the bytes of each gap between good frames divided by the frame
        // size, rounded up. "cut short" has gaps of 20 and 40 bytes, giving 1 + 2 = 3, and a live
        // frame of 33 bytes among 18-byte graph frames gives 2.
        unsigned long long skippedFrames;
    };
    const Case cases[] = {
        {"wrong 'E'",
         kLiveFrameFormat,
         liveFrame(1) + badTail + liveFrame(2),
         {liveFrame(1), liveFrame(2)},
         1},
        {"wrong 'S'", kLiveFrameFormat, badSecond + liveFrame(2), {liveFrame(2)}, 1},
        {"wrong end byte", kLiveFrameFormat, badEnd + liveFrame(2), {liveFrame(2)}, 1},
        {"a byte lost",
         kLiveFrameFormat,
         liveFrame(1) + dropped + liveFrame(2),
         {liveFrame(1), liveFrame(2)},
         1},
        {"cut short",
         kLiveFrameFormat,
         cut + liveFrame(2) + cut + cut + liveFrame(1),
         {liveFrame(2), liveFrame(1)},
         3},
        {"two bad in a row",
         kLiveFrameFormat,
         liveFrame(1) + badTail + badEnd + liveFrame(2),
         {liveFrame(1), liveFrame(2)},
         2},
        {"live frame among graph frames",
         kGraphFrameFormat,
         graphFrame(1) + liveFrame(0) + graphFrame(2),
         {graphFrame(1), graphFrame(2)},
         2},
        {"graph wrong 'P'", kGraphFrameFormat, graphBadEnd + graphFrame(2), {graphFrame(2)}, 1},
        {"graph byte lost",
         kGraphFrameFormat,
         graphFrame(1) + graphDropped + graphFrame(2),
         {graphFrame(1), graphFrame(2)},
         1},
    };
    for (const Case& c : cases) {
        FrameParser parser(c.format);
        std::vector<Bytes> frames;
        parser.feed(c.stream.data(), c.stream.size(),
                    [&](const uint8_t* f) { frames.emplace_back(f, f + c.format.size); });
        EXPECT_EQ(frames, c.frames)
            << c.name << ": got " << describe(frames) << " expected " << describe(c.frames);
        EXPECT_EQ(parser.stats().frames, c.frames.size()) << c.name;
        EXPECT_EQ(parser.stats().skippedFrames, c.skippedFrames) << c.name;
    }
}

TEST(LiveParser, MatchesOneSearchOverTheWholeStringForRandomStreams) {
    // A fixed seed lets a failing round be repeated.
    std::mt19937 rng(20240611);
    const Bytes pieces[] = {liveFrame(1),     liveFrameWithMarkersInside(),
                            graphFrame(4),    text("E\n"),
                            Bytes{0x0A},      Bytes{0x0A, 'S'},
                            text("G"),        text("P"),
                            Bytes{0, 255, 13}};
    for (int round = 0; round < 3000; ++round) {
        Bytes stream;
        const int count = std::uniform_int_distribution<int>(1, 12)(rng);
        for (int i = 0; i < count; ++i) {
            // The upper bound 8 is the last index of the nine pieces and has to follow any change
            // to that list.
            Bytes piece = pieces[std::uniform_int_distribution<size_t>(0, 8)(rng)];
            // Now and then a byte flipped or lost, as a noisy line does.
            const int fault = std::uniform_int_distribution<int>(0, 9)(rng);
            // Drawn before either fault is applied, while the piece still has at least one byte;
            // size() - 1 would wrap around for an empty one.
            const size_t at = std::uniform_int_distribution<size_t>(0, piece.size() - 1)(rng);
            // One piece in ten gets a single flipped bit, and one in ten loses a byte below.
            if (fault == 0) piece[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            if (fault == 1) piece.erase(piece.begin() + static_cast<long>(at));
            stream = stream + piece;
        }
        std::vector<size_t> cuts;
        for (size_t p = 1; p < stream.size(); ++p)
            if (rng() % 5 == 0) cuts.push_back(p);
        // Both formats search the same stream, so the frames of one kind serve as noise for the
        // other.
        for (const FrameFormat& format : {kLiveFrameFormat, kGraphFrameFormat}) {
            // The reference sees the stream without any cuts, so a difference points to state
            // carried wrongly between reads or to a wrong restart after a mismatch.
            ASSERT_EQ(parseInReads(format, stream, cuts), searchWhole(format, stream))
                << "round " << round << ", frame size " << format.size;
        }
    }
}

TEST(LiveParser, BytesWantedCountsWhatIsMissingOfABegunFrame) {
    FrameParser parser(kLiveFrameFormat);
    const Bytes frame = liveFrame(0);
    EXPECT_EQ(parser.bytesWanted(), 0u);
    parser.feed(frame.data(), 10, [](const uint8_t*) {});
    // 33 bytes less the 10 already fed.
    EXPECT_EQ(parser.bytesWanted(), 23u);
    // Forgets the begun frame, so the frame fed next is not taken as its continuation; the
    // statistics carry on.
    parser.reset();
    EXPECT_EQ(parser.bytesWanted(), 0u);
    bool found = false;
    parser.feed(frame.data(), frame.size(), [&](const uint8_t*) { found = true; });
    EXPECT_TRUE(found) << "a frame after a reset is found whole";
    EXPECT_EQ(parser.bytesWanted(), 0u);
    EXPECT_EQ(parser.stats().skippedBytes, 10u) << "the forgotten bytes count as skipped";
}

}  // namespace
