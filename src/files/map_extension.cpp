// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/map_extension.h"

#include <algorithm>
#include <array>

#include "link/memory_layout.h"
#include "model/encodings.h"

namespace {

// A block is this signature, a version byte, the length of the entries in two bytes, the entries,
// and a CRC-32 in four bytes, numbers low byte first. An entry is a key length byte, the key, a
// value length byte and the value.
constexpr uint8_t kSignature[4] = {'T', 'C', 'U', 'X'};
constexpr std::size_t kHeaderSize = 4 + 1 + 2;
constexpr std::size_t kCrcSize = 4;
/** A map file of exactly this many bytes would be taken for a controller memory image. */
constexpr std::size_t kAvoidedBlockSize = 1026 - 621;

// Picks the rows that have a place in the controller's memory but none in the classic file bytes.
// Encoder and decoder both go by this test, so a row it starts to accept is written and read back
// without further changes.
bool keptByExtension(const FieldRow& row) {
    if (row.inFile() || row.memory.empty()) return false;
    switch (row.format) {
        case FieldFormat::WholeNumber:
        case FieldFormat::Decimal:
        case FieldFormat::Choice:
        case FieldFormat::TickBox:
            return row.inControl();
        case FieldFormat::Bits:
            return row.modelInt != nullptr;
        default:
            return false;
    }
}

// How many ints a model-held row has: one a byte of its memory items (the CH9 column's three
// masks take three addresses).
int modelIntCount(const FieldRow& row) {
    unsigned bytes = 0;
    for (MemoryItemId id : row.memory) bytes += memoryItem(id).length;
    return static_cast<int>(bytes);
}

std::vector<uint8_t> valueOf(const FieldRow& row, const TuningModel& model,
                             const ControlSettings& settings) {
    // A control's value is stored as its text, without a terminator, because the entry carries the
    // length. Rows held in the model take four bytes per int instead.
    if (row.inControl()) {
        const std::string text = fieldText(row, settings);
        return {text.begin(), text.end()};
    }
    std::vector<uint8_t> out;
    for (int n = 0; n < modelIntCount(row); ++n) {
        // Going through an unsigned type makes the shifts well defined for negative values. The
        // low byte goes first: 258 becomes 2, 1, 0, 0.
        const uint32_t v = static_cast<uint32_t>(row.modelIntIn(model, n));
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
    }
    return out;
}

bool restoreValue(const FieldRow& row, const std::vector<uint8_t>& value, TuningModel& model,
                  ControlSettings& settings) {
    if (row.inControl())
        return setFieldText(row, settings, std::string(value.begin(), value.end()));
    // The exact length is required before indexing, since the loop reads four bytes for each int:
    // three CH9 masks need 12 bytes.
    if (value.size() != 4u * static_cast<std::size_t>(modelIntCount(row))) return false;
    for (int n = 0; n < modelIntCount(row); ++n) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | value[4 * static_cast<std::size_t>(n) + k];
        // modelInt gives access to the model's own int, so this writes at once, even if a later
        // entry fails. That is why the decoder passes in a copy.
        row.modelInt(model, n) = static_cast<int32_t>(v);
    }
    return true;
}

// The classic bytes keep a curve's dots in half pixels and thirds; the fits sent with a curve
// (PWM lines and cubics, oil cubics) are worked out from the dots as drawn. A curve whose dots
// the classic bytes do not give back exactly keeps them here too, under "<key>.pixels", each
// dot as x and y, 4 bytes little-endian each.
const char kPixelsSuffix[] = ".pixels";

std::array<int, 2> classicBytesOf(const FieldRow& row, const Point& p) {
    return row.file.encoding == Encoding::PwmPoint ? encodePwmPoint(p) : encodeOilPoint(p);
}

Point classicPoint(const FieldRow& row, const Point& p) {
    // Runs the dot through the file's encoding and back, giving the position a reader of just the
    // classic bytes would see. The mask cuts the value to the one byte the file has for it.
    const auto b = classicBytesOf(row, p);
    const auto byte = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    return row.file.encoding == Encoding::PwmPoint ? decodePwmPoint(byte(b[0]), byte(b[1]))
                                                   : decodeOilPoint(byte(b[0]), byte(b[1]));
}

bool keepsPixels(const FieldRow& row) {
    return row.format == FieldFormat::Points && row.inFile();
}

void putInt(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

int32_t intAt(const std::vector<uint8_t>& bytes, std::size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | bytes[at + static_cast<std::size_t>(k)];
    return static_cast<int32_t>(v);
}

// The dots of a curve the classic bytes do not give back; empty when they do.
std::vector<uint8_t> pixelsValue(const FieldRow& row, const TuningModel& model) {
    const PointList& pts = model.*row.points;
    // A curve of another length is refused by the classic encoder before this is asked.
    if (pts.size() * 8 > 255) return {};
    bool exact = true;
    // One dot that does not survive the round trip is enough to store the whole curve, because
    // restorePixels needs a value for each dot.
    for (const Point& p : pts) exact = exact && classicPoint(row, p) == p;
    if (exact) return {};
    std::vector<uint8_t> out;
    for (const Point& p : pts) {
        putInt(out, p.x);
        putInt(out, p.y);
    }
    return out;
}

// Puts the drawn dots in place of the classic ones, but only where they are the same dots: a
// classic part changed by another program wins.
void restorePixels(const FieldRow& row, const std::vector<uint8_t>& value, TuningModel& model) {
    PointList& pts = model.*row.points;
    // The count is checked against the dots already in the model, so the classic part must be
    // decoded before the extension.
    if (value.size() != 8 * pts.size()) return;
    PointList drawn(pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k) {
        drawn[k] = Point{intAt(value, 8 * k), intAt(value, 8 * k + 4)};
        // A single dot whose classic bytes disagree drops the whole stored curve. The dots are
        // collected in `drawn` first, so this return leaves the model's curve untouched rather
        // than half replaced.
        if (classicBytesOf(row, drawn[k]) != classicBytesOf(row, pts[k])) return;
    }
    pts = std::move(drawn);
}

// Both lengths are written as one byte, so key and value must not exceed 255 bytes. A longer one
// would have its length wrap, and the decoder would lose its place in the entries that follow.
void putEntry(std::vector<uint8_t>& out, const std::string& key,
              const std::vector<uint8_t>& value) {
    out.push_back(static_cast<uint8_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

}  // namespace

uint32_t crc32Of(const uint8_t* bytes, std::size_t count) {
    // The standard reflected CRC-32, as used by zlib: the ASCII text "123456789" gives 0xCBF43926.
    // The table is built once, on the first call, and turns eight bit steps into one lookup per
    // byte.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<const FieldRow*> extensionFields() {
    std::vector<const FieldRow*> rows;
    for (const FieldRow& row : fieldTable()) {
        // The pointers lead into the field table itself and are compared by address in
        // decodeMapExtension, so they must not be taken from a copy of a row.
        if (keptByExtension(row)) rows.push_back(&row);
    }
    return rows;
}

std::vector<uint8_t> encodeMapExtension(const TuningModel& model, const ControlSettings& settings) {
    std::vector<uint8_t> entries;
    for (const FieldRow* row : extensionFields()) {
        const std::vector<uint8_t> value = valueOf(*row, model, settings);
        // With no entry, decoding leaves the caller's choice as it was and lists the row in
        // `missing`. An empty text of another format is still written, as an entry of length 0.
        if (value.empty() && row->format == FieldFormat::Choice) continue;  // nothing selected
        putEntry(entries, row->key,
                 std::vector<uint8_t>(value.begin(),
                                      value.begin() + std::min<std::size_t>(value.size(), 255)));
    }
    for (const FieldRow& row : fieldTable()) {
        if (!keepsPixels(row)) continue;
        if (const std::vector<uint8_t> value = pixelsValue(row, model); !value.empty())
            putEntry(entries, std::string(row.key) + kPixelsSuffix, value);
    }
    // A file of 1026 bytes would be refused as a memory image: an empty entry avoids the size.
    if (kHeaderSize + entries.size() + kCrcSize == kAvoidedBlockSize) putEntry(entries, "", {});
    std::vector<uint8_t> block(kSignature, kSignature + 4);
    block.push_back(kMapExtensionVersion);
    block.push_back(static_cast<uint8_t>(entries.size() & 0xFF));
    block.push_back(static_cast<uint8_t>(entries.size() >> 8));
    block.insert(block.end(), entries.begin(), entries.end());
    // Computed before its own bytes are appended, so it covers the signature, version, length and
    // entries; the decoder checks the same range.
    const uint32_t crc = crc32Of(block.data(), block.size());
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<uint8_t>(crc >> shift));
    return block;
}

MapExtension decodeMapExtension(const std::vector<uint8_t>& tail, TuningModel& model,
                                ControlSettings& settings) {
    MapExtension out;
    if (tail.empty()) return out;
    // Set before the checks so that each early return below reports Invalid with its problem. An
    // empty tail has already returned and is not an error.
    out.state = MapExtension::State::Invalid;
    if (tail.size() < kHeaderSize + kCrcSize ||
        !std::equal(kSignature, kSignature + 4, tail.begin())) {
        out.problem = "they do not start with the extension block's signature";
        return out;
    }
    if (tail[4] != kMapExtensionVersion) {
        out.problem = "the extension block has version " + std::to_string(tail[4]) +
                      ", this program reads version " + std::to_string(kMapExtensionVersion);
        return out;
    }
    const std::size_t length = tail[5] | (static_cast<std::size_t>(tail[6]) << 8);
    // Bytes after the checksum are allowed, as just a tail shorter than the block is refused. The
    // length is low byte first: 0x10, 0x01 means 272.
    if (kHeaderSize + length + kCrcSize > tail.size()) {
        out.problem = "the extension block is cut short";
        return out;
    }
    const std::size_t crcAt = kHeaderSize + length;
    uint32_t stored = 0;
    for (int k = 3; k >= 0; --k) stored = (stored << 8) | tail[crcAt + static_cast<std::size_t>(k)];
    if (crc32Of(tail.data(), crcAt) != stored) {
        out.problem = "the extension block's checksum does not match";
        return out;
    }

    // Decoded into copies, so a block that turns out bad changes nothing.
    TuningModel newModel = model;
    // Settings get a copy too, because both are changed entry by entry in the loop below.
    ControlSettings newSettings = settings;
    std::vector<const FieldRow*> restored;
    std::size_t at = kHeaderSize;
    while (at < crcAt) {
        const std::size_t keyLength = tail[at];
        // Makes sure the key and the value length byte after it lie before the checksum, so both
        // can be read. With at = 7 and a key of 3, the value length is at 11 and crcAt must be at
        // least 12.
        if (at + 1 + keyLength + 1 > crcAt) {
            out.problem = "an entry of the extension block runs past its end";
            return out;
        }
        const std::string key(tail.begin() + static_cast<long>(at + 1),
                              tail.begin() + static_cast<long>(at + 1 + keyLength));
        const std::size_t valueLength = tail[at + 1 + keyLength];
        const std::size_t valueAt = at + 2 + keyLength;
        if (valueAt + valueLength > crcAt) {
            out.problem = "an entry of the extension block runs past its end";
            return out;
        }
        const std::vector<uint8_t> value(tail.begin() + static_cast<long>(valueAt),
                                         tail.begin() + static_cast<long>(valueAt + valueLength));
        at = valueAt + valueLength;
        // Where the last seven characters of the key start, or 0 for a shorter key:
        // "ch6TpsCurve.pixels" has 18, so the curve's key is the first 11. The -1 leaves out the
        // terminator that sizeof counts.
        const std::size_t suffix = key.size() - std::min(key.size(), sizeof kPixelsSuffix - 1);
        if (key.compare(suffix, std::string::npos, kPixelsSuffix) == 0) {
            const FieldRow* curve = fieldByKey(key.substr(0, suffix));
            // Pixels that fit no curve are passed over without making the block invalid, since the
            // classic bytes already supply the dots. They are not listed in `restored` either.
            if (curve && keepsPixels(*curve)) restorePixels(*curve, value, newModel);
            continue;
        }
        const FieldRow* row = fieldByKey(key);
        if (row == nullptr || !keptByExtension(*row)) continue;  // a later version's setting
        // One refused value rejects the whole block, including the entries already decoded into
        // the copies. If a key comes twice, the later value wins.
        if (!restoreValue(*row, value, newModel, newSettings)) {
            out.problem =
                "the extension block holds a value " + fieldDisplayName(*row) + " cannot take";
            return out;
        }
        restored.push_back(row);
    }
    // Reached when the entries have been walked to the end without a problem, so model and
    // settings change together or not at all.
    model = newModel;
    settings = newSettings;
    out.state = MapExtension::State::Valid;
    // Rows the block had no entry for keep the values the caller passed in; listing them lets the
    // caller tell those from restored ones.
    for (const FieldRow* row : extensionFields()) {
        if (std::find(restored.begin(), restored.end(), row) == restored.end())
            out.missing.push_back(row);
    }
    out.restored = std::move(restored);
    return out;
}
