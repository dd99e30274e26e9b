// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: opening arbitrary bytes as a PC map file. Nothing may crash or trip a
// sanitizer; a refusal must say why; and a map that opens and saves again must open to a map
// that saves to the same bytes.
//
// Each input is tried twice: as it stands (mostly refused as a file of another kind) and laid
// over the start-up map with XOR, which reaches the decoding of every field without a corpus.
//
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//       fuzz/map_file_fuzz.cpp src/files/*.cpp src/model/*.cpp -o map_file_fuzz
//   ./map_file_fuzz -max_total_time=60

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/map_file.h"

namespace {

const TuningModel& startModel() {
    static const TuningModel model = defaultTuningModel();
    return model;
}

const ControlSettings& startSettings() {
    static const ControlSettings settings;
    return settings;
}

void tryOpen(const std::vector<uint8_t>& bytes) {
    const MapFileOpen open = decodeMapFile(bytes, "fuzz.txt", startModel(), startSettings());
    if (!open.ok) {
        if (open.error.empty()) std::abort();
        return;
    }
    mapFileProblemsText(open.map, "fuzz.txt");
    mapFileListing(open.bytes);

    // A value outside what the file keeps refuses the save: an RPM point read back from the
    // pair (255, 255) lies at 3264 px, whose 65280 rpm no pair holds.
    const MapFileEncoding again = encodeMapFile(open.map.model, open.map.settings);
    if (!again.ok) return;
    if (again.bytes.size() != kMapFileSize) std::abort();
    const MapFileOpen reopened =
        decodeMapFile(again.bytes, "again.txt", startModel(), startSettings());
    if (!reopened.ok || !(reopened.map.settings == open.map.settings)) std::abort();
    const MapFileEncoding third = encodeMapFile(reopened.map.model, reopened.map.settings);
    if (!third.ok || third.bytes != again.bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    tryOpen(bytes);

    static const std::vector<uint8_t> startUp = encodeMapFile(startModel(), startSettings()).bytes;
    std::vector<uint8_t> overlaid = startUp;
    overlaid.resize(std::max(startUp.size(), size));
    for (size_t i = 0; i < size; ++i) overlaid[i] ^= data[i];
    tryOpen(overlaid);
    return 0;
}
