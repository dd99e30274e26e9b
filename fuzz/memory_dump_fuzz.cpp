// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes from the controller's line: the dump parser, fed in pieces of any size, and the
// decoding of what it (or any 1026 bytes) yields into the window's model.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/load_from_chip.h"
#include "link/memory_dump.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void decode(const MemoryImage& image) {
    static const TuningModel model = defaultTuningModel();
    static const ControlSettings settings;
    const LoadedMap loaded = loadedMapFrom(image, model, settings, SolenoidTableState{});
    (void)loaded.problemsMessage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the size of the pieces the line delivers.
    const std::size_t piece = data[0] % 64 + 1;
    ++data;
    --size;

    DumpParser whole;
    whole.feed(data, size);
    whole.finish();
    DumpParser pieces;
    for (std::size_t i = 0; i < size; i += piece) {
        pieces.feed(data + i, size - i < piece ? size - i : piece);
    }
    pieces.finish();

    const DumpSummary& s = whole.summary();
    check(pieces.summary() == s);
    check(s.rawBytes == size);
    check(s.framed <= s.expected && s.firstMissing <= s.expected);
    check(3 * std::size_t{s.frames} + s.noiseBytes == size);
    for (unsigned a = 0; a < s.firstMissing; ++a) check(whole.byteAt(a).has_value());
    check(whole.image().has_value() == whole.complete());
    if (const auto image = whole.image()) decode(*image);

    // Decoding takes any memory content.
    if (size >= kControllerMemorySize) {
        MemoryImage image;
        std::memcpy(image.data(), data, image.size());
        decode(image);
    }
    return 0;
}
