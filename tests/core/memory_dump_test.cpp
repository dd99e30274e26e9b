// SPDX-License-Identifier: GPL-3.0-or-later
// The memory dump as the controller sends it, spoilt in the ways a serial line spoils it, and
// what a complete image puts into the window.

#include "link/memory_dump.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "link/load_from_chip.h"
#include "model/notifier.h"

// GoogleTest looks for PrintTo in the namespace of the argument's type, so this one stands beside
// DumpSummary at global scope and not in the unnamed namespace below. The PrintToString() calls in
// the failure messages end up here.
static void PrintTo(const DumpSummary& s, std::ostream* os) {
    *os << "{framed " << s.framed << "/" << s.expected << ", first missing " << s.firstMissing
        << ", frames " << s.frames << ", damaged " << s.damagedFrames << ", noise " << s.noiseBytes
        << ", raw " << s.rawBytes << (s.aligned ? ", aligned}" : ", count lost}");
}

namespace {

using Bytes = std::vector<uint8_t>;

// Memory full of the bytes that look like framing, and of everything else.
Bytes sampleMemory() {
    Bytes m(kDumpLength);
    for (unsigned a = 0; a < m.size(); ++a) {
        switch (a % 5) {
            case 0:
                m[a] = 0x0D;
                break;
            case 1:
                m[a] = 0x0A;
                break;
            default:
                // The cast keeps the low byte: address 37 gives 37 * 7 + 3 = 262, stored as 6.
                m[a] = static_cast<uint8_t>(a * 7 + 3);
        }
    }
    return m;
}

Bytes filled(uint8_t value) {
    // Round brackets choose the constructor that takes a count and a value; braces would be read
    // as a list of two elements.
    return Bytes(kDumpLength, value);
}

// Frames of addresses first .. last - 1.
Bytes frames(const Bytes& memory, unsigned first, unsigned last) {
    Bytes out;
    // A frame is a start byte 0x0D, the memory byte and an end byte 0x0A. It carries no address,
    // so the address follows from counting frames.
    for (unsigned a = first; a < last; ++a) out.insert(out.end(), {0x0D, memory[a], 0x0A});
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Offset of address `a`'s frame in a clean dump.
std::size_t at(unsigned a) {
    // Address 500 starts at byte 1500, so its end byte is at 1502. This stops holding behind a
    // place where a case inserts or erases bytes.
    return 3 * std::size_t{a};
}

// firstMissing equals the dump length when no address is missing. A full framed count does not
// make a dump complete by itself: one case below frames every address and still fails because the
// count was lost.
struct Expect {
    bool complete;
    unsigned framed;
    unsigned firstMissing;
    bool aligned;
};

struct Case {
    const char* name;
    // These bytes feed stream() and are also the reference for the parsed result, so a case that
    // needs other memory has to change it here and not inside stream().
    Bytes memory;
    std::function<Bytes(const Bytes&)> stream;
    Expect expect;
    std::vector<unsigned> intact;  // addresses that must hold their memory byte
};

std::vector<Case> cases() {
    const Bytes m = sampleMemory();
    const unsigned n = kDumpLength;
    // Takes the memory as a parameter because the two filled cases do not use m.
    const auto whole = [](const Bytes& mem) { return frames(mem, 0, kDumpLength); };
    return {
        {"clean dump", m, whole, {true, n, n, true}, {0, 1, 500, 1025}},
        {"every byte 0x0D", filled(0x0D), whole, {true, n, n, true}, {}},
        {"every byte 0x0A", filled(0x0A), whole, {true, n, n, true}, {}},
        {"noise before the first frame",
         m,
         [](const Bytes& mem) {
             // Four bytes, none of them a framing value, ahead of the first start byte: they must
             // not use up an address.
             return Bytes{'S', 0x55, 0xFF, 0x00} + frames(mem, 0, kDumpLength);
         },
         {true, n, n, true},
         {0, 1025}},
        {"noise of 1, 2 and 4 bytes between frames",
         m,
         [](const Bytes& mem) {
             // Lengths other than three, without framing values, can be told from a damaged frame.
             // The frames behind each gap keep their addresses.
             return frames(mem, 0, 100) + Bytes{0x55} + frames(mem, 100, 200) + Bytes{0x00, 0xFF} +
                    frames(mem, 200, 300) + Bytes{'Q', 'T', 'Q', 'T'} +
                    frames(mem, 300, kDumpLength);
         },
         {true, n, n, true},
         {99, 100, 200, 300, 1025}},
        {"end byte of frame 500 corrupted",
         m,
         [](Bytes mem) {
             Bytes s = frames(mem, 0, kDumpLength);
             // The frame keeps its three bytes, so the count goes on: address 500 is missing and
             // 501 still gets its own byte.
             s[at(500) + 2] = 0x0B;
             return s;
         },
         {false, n - 1, 500, true},
         {499, 501, 1025}},
        {"start byte of frame 0 corrupted",
         m,
         [](Bytes mem) {
             Bytes s = frames(mem, 0, kDumpLength);
             // The memory byte of address 0 is itself 0x0D, so a byte that looks like a start
             // follows the spoilt one. The three bytes must still count as the lost address 0.
             s[0] = 0x0C;
             return s;
         },
         {false, n - 1, 0, true},
         {1, 1025}},
        {"frames 10 and 11 damaged in place",
         m,
         [](Bytes mem) {
             Bytes s = frames(mem, 0, kDumpLength);
             // Neighbouring frames lose different ends, the start byte of 10 and the end byte of
             // 11. The six bytes between two good frames stand for two addresses.
             s[at(10)] = 0x00;
             s[at(11) + 2] = 0x00;
             return s;
         },
         {false, n - 2, 10, true},
         {9, 12, 1025}},
        {"frame 300 lost its end byte",
         m,
         [](Bytes mem) {
             Bytes s = frames(mem, 0, kDumpLength);
             // Address 300 holds 0x0D, so the stream goes on 0D 0D 0D 0A 0A. Both 0D 0D 0A and 0D
             // 0A 0A look like a frame there, and no address from 300 on may be given out.
             s.erase(s.begin() + static_cast<long>(at(300) + 2));
             return s;
         },
         {false, 300, 300, false},
         {0, 299}},
        {"frame 300 lost its memory byte",
         m,
         [](Bytes mem) {
             Bytes s = frames(mem, 0, kDumpLength);
             // The rest of the frame is 0D 0A. Two noise bytes without framing values are skipped
             // in the case above, but these two may be part of a frame, so the count is lost.
             s.erase(s.begin() + static_cast<long>(at(300) + 1));
             return s;
         },
         {false, 300, 300, false},
         {299}},
        {"a stray 0x0D between frames",
         m,
         [](const Bytes& mem) {
             // A single extra byte again, but unlike 0x55 it could be the remains of a frame. The
             // parser has to stop giving out addresses at 40.
             return frames(mem, 0, 40) + Bytes{0x0D} + frames(mem, 40, kDumpLength);
         },
         {false, 40, 40, false},
         {39}},
        {"dump stops after address 999",
         m,
         [](const Bytes& mem) { return frames(mem, 0, 1000); },
         {false, 1000, 1000, true},
         {999}},
        {"dump cut inside the last frame",
         m,
         [](const Bytes& mem) {
             Bytes s = frames(mem, 0, kDumpLength);
             s.pop_back();
             return s;
         },
         {false, n - 1, n - 1, false},
         {1024}},
        {"a stray 0x0D before the last frame, whose byte is 0x0A",
         [] {
             Bytes mem = sampleMemory();
             // Address 1025 would hold 0x0D, as 1025 % 5 is 0. With 0x0A the stream ends in 0D 0D
             // 0A 0A, which reads as a frame of 0x0D or as one of 0x0A. Each address is framed,
             // yet the last byte is uncertain and the dump is not complete.
             mem[1025] = 0x0A;
             return mem;
         }(),
         [](const Bytes& mem) {
             return frames(mem, 0, 1025) + Bytes{0x0D} + frames(mem, 1025, 1026);
         },
         {false, n, n, false},
         {1024}},
        {"frames past address 1025, one of them damaged",
         m,
         [](const Bytes& mem) {
             Bytes more = frames(mem, 0, 20);
             // Offset 5 is the end byte of the second extra frame, and the extra frames start at
             // address 1026. Neither this damage nor the lone 0x0D at the end may spoil the image
             // already received.
             more[5] = 0x00;  // end byte of address 1027
             return frames(mem, 0, kDumpLength) + more + Bytes{0x0D};
         },
         {true, n, n, true},
         {0, 1025}},
        {"three noise bytes count as a lost frame",
         m,
         [](const Bytes& mem) {
             // Three bytes are as long as a frame, so they pass for a damaged address 7 and the
             // real frame 7 lands on address 8. The last frame falls past the end, which leaves n
             // - 1 framed. Bytes after address 6 are therefore not compared.
             return frames(mem, 0, 7) + Bytes{0x11, 0x22, 0x33} + frames(mem, 7, kDumpLength);
         },
         {false, n - 1, 7, true},
         {6}},
        {"nothing", m, [](const Bytes&) { return Bytes{}; }, {false, 0, 0, true}, {}},
    };
}

TEST(MemoryDump, FramesGiveTheirAddressesOrNothing) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = c.stream(c.memory);
        const DumpParser whole = parseDump(stream);
        const DumpSummary& s = whole.summary();
        EXPECT_EQ(whole.complete(), c.expect.complete) << ::testing::PrintToString(s);
        EXPECT_EQ(s.framed, c.expect.framed) << ::testing::PrintToString(s);
        EXPECT_EQ(s.firstMissing, c.expect.firstMissing) << ::testing::PrintToString(s);
        EXPECT_EQ(s.aligned, c.expect.aligned) << ::testing::PrintToString(s);
        // The raw count covers noise, damaged frames and bytes past the last address as well.
        EXPECT_EQ(s.rawBytes, stream.size());
        for (unsigned a : c.intact) {
            // Comparing optionals makes an address without a frame a plain mismatch.
            EXPECT_EQ(whole.byteAt(a), std::optional<uint8_t>(c.memory[a])) << "address " << a;
        }
        const auto image = whole.image();
        // An image exists exactly when the dump is complete. ASSERT leaves the whole test, so a
        // failure here also skips the cases that follow.
        ASSERT_EQ(image.has_value(), c.expect.complete);
        if (image) {
            EXPECT_TRUE(std::equal(image->begin(), image->end(), c.memory.begin()));
        }

        // The pieces the line delivers the bytes in change nothing.
        DumpParser byByte;
        // One byte at a time splits each frame over three calls, so the parser has to carry its
        // state from call to call.
        for (uint8_t b : stream) byByte.feed(&b, 1);
        byByte.finish();
        EXPECT_EQ(byByte.summary(), s) << ::testing::PrintToString(byByte.summary());
        DumpParser inChunks;
        // 97 leaves a remainder of 1 when divided by 3, so in a clean dump the cuts move through
        // all three positions of a frame. The last piece is shorter, and an empty stream feeds
        // nothing before finish().
        for (std::size_t i = 0; i < stream.size(); i += 97) {
            inChunks.feed(stream.data() + i, std::min<std::size_t>(97, stream.size() - i));
        }
        inChunks.finish();
        EXPECT_EQ(inChunks.summary(), s) << ::testing::PrintToString(inChunks.summary());
    }
}

TEST(MemoryDump, CarriageReturnAsMemoryByteIsOneByte) {
    // The second argument sets the dump length to one address. The middle 0x0D must be taken as
    // data and not as a new start.
    const DumpParser p = parseDump({0x0D, 0x0D, 0x0A}, 1);
    EXPECT_EQ(p.summary().frames, 1u);
    EXPECT_EQ(p.byteAt(0), std::optional<uint8_t>(0x0D));
    EXPECT_TRUE(p.complete());
}

TEST(MemoryDump, HopelessOnceAnAddressCannotArrive) {
    const Bytes m = sampleMemory();
    struct Step {
        const char* name;
        Bytes stream;
        bool hopeless;
    };
    Bytes damaged = frames(m, 0, 10);
    damaged[at(5) + 2] = 0;
    // The second and third steps differ in kind: one address is lost for good, or a stray framing
    // byte makes the following addresses uncertain.
    const Step steps[] = {
        {"a dump still arriving", frames(m, 0, 10), false},
        {"a frame damaged in place", damaged, true},
        {"the count lost", frames(m, 0, 10) + Bytes{0x0A} + frames(m, 10, 11), true},
    };
    for (const Step& s : steps) {
        DumpParser p;
        // finish() is not called, since hopeless() has to give its answer while bytes are still
        // arriving.
        p.feed(s.stream);
        EXPECT_EQ(p.hopeless(), s.hopeless) << s.name;
    }
}

// ---------------------------------------------------------------------------------------------
// What a complete image puts into the window.

MemoryImage defaultImage() {
    RecordingNotifier quiet;
    // Starts from zeros, so addresses without a write, such as the error flags and the firmware
    // version, read as 0.
    MemoryImage image{};
    applyWrites(image, memoryWritesFor(defaultTuningModel(), ControlSettings{}, quiet));
    return image;
}

LoadedMap load(const MemoryImage& image) {
    return loadedMapFrom(image, defaultTuningModel(), ControlSettings{}, SolenoidTableState{});
}

TEST(LoadedMap, ErrorLogShowsEachCodeOfExactly100InCodeOrder) {
    struct Row {
        std::array<int, 5> bytes;  // 994 .. 998
        std::string expected;
    };
    // 99 and 101 lie on either side of the one value that means an error, and 255 is what erased
    // memory holds.
    const Row rows[] = {
        {{100, 0, 0, 100, 0}, errorCodeText(1) + errorCodeText(4)},
        {{99, 101, 0, 255, 1}, ""},
        {{100, 100, 100, 100, 100},
         errorCodeText(1) + errorCodeText(2) + errorCodeText(3) + errorCodeText(4) +
             errorCodeText(5)},
    };
    for (const Row& r : rows) {
        MemoryImage image = defaultImage();
        // Address 994 + k belongs to code k + 1, so 100 at address 997 shows code 4.
        for (int k = 0; k < 5; ++k) image[994 + k] = static_cast<uint8_t>(r.bytes[k]);
        EXPECT_EQ(load(image).errorLog, r.expected);
    }
    EXPECT_EQ(errorCodeText(1),
              "\nCode: #01, This is indicates that at some stage the torque converter signal was "
              "lost. Ensure signal cable is secured.");
    EXPECT_EQ(errorCodeText(4),
              "\nCode: #04, This is indicates that at some stage a shift up was prevented due to "
              "RPM being less than acceptable value on the main page. Ensure value on main page "
              "is correct and that map corresponds with value.");
    EXPECT_THROW(errorCodeText(6), std::out_of_range);
}

TEST(LoadedMap, FirmwareVersionAndGearCount) {
    MemoryImage image = defaultImage();
    image[1024] = 1;
    image[1025] = 6;
    // 9 lies outside the gear counts 3 to 8. The model still takes it, and the problem list
    // reports it.
    image[368] = 9;
    const LoadedMap loaded = load(image);
    EXPECT_EQ(loaded.firmwareVersion, "Version 1.6");
    EXPECT_EQ(loaded.model.gearCount, 9);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0].address, 368u);
    EXPECT_NE(loaded.problemsMessage().find(loaded.problems[0].message), std::string::npos)
        << loaded.problemsMessage();
}

TEST(LoadedMap, SolenoidRulesRunOnTheLoadedMasks) {
    MemoryImage image = defaultImage();
    const unsigned acc = solenoidMaskAddress(static_cast<int>(SolenoidRow::AccPress));
    const unsigned line = solenoidMaskAddress(static_cast<int>(SolenoidRow::LinePress));
    // Channel n is bit n - 1 of a mask.
    image[acc] = (1 << 5) | (1 << 7);  // CH6 and CH8
    image[line] = 1 << 6;              // CH7
    const LoadedMap loaded = load(image);
    const SolenoidTableState& s = loaded.solenoids;
    EXPECT_TRUE(s.cell(SolenoidRow::AccPress, 6).ticked);
    EXPECT_FALSE(s.cell(SolenoidRow::AccPress, 8).ticked) << "the accumulator stays on CH6";
    EXPECT_TRUE(s.cell(SolenoidRow::LinePress, 7).ticked);
    EXPECT_EQ(s.pwmPage(7).layout, PwmLayout::LinePressure);
    EXPECT_EQ(s.pwmPage(7).caption, pwmCaptionLinePressure);
    // The table rules clear a cell, not the mask: the model keeps both bits, 32 + 128 = 160,
    // although the table shows CH6 alone.
    EXPECT_EQ(loaded.model.solenoids.accPressMask, (1 << 5) | (1 << 7)) << "masks stay as loaded";
}

TEST(LoadedMap, ErasedControllerLeavesChoicesAndSaysSoOnce) {
    MemoryImage image;
    image.fill(255);
    ControlSettings settings;
    // The byte for this choice is 255, which is no valid entry, so the index passed in has to
    // survive the load.
    settings.tyreWidthIndex = 3;
    const LoadedMap loaded =
        loadedMapFrom(image, defaultTuningModel(), settings, SolenoidTableState{});
    EXPECT_EQ(loaded.settings.tyreWidthIndex, 3);
    const std::string message = loaded.problemsMessage();
    EXPECT_NE(message.find("\"Tire Size (mm)\" on Main Setup"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Number of pulses per rev X2\" on Main Setup"), std::string::npos)
        << message;
    // The counterpart: an image written from the defaults gives no problem at all.
    EXPECT_EQ(load(defaultImage()).problemsMessage(), "");
}

}  // namespace
