// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/map_file.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "model/encodings.h"
#include "model/notifier.h"
#include "model/numeric_fields.h"
#include "model/solenoid_table_rules.h"

// Converts the tuning model and page settings to the 621 classic bytes and back, driven both ways
// by the rows of the field table in file order. Saving runs one Encoder over the rows, collects
// every refusal, and only when there is none appends the extension block and writes the file.
// Opening rejects a wrong size or kind first, then decodes the rows, and after them the extension
// block, into copies of the current model and settings. The caller's own objects change only in
// applyOpenedMap, which also brings the solenoid table into line with the new masks.
const char* const kMapListingFileName = "PC MAP.txt";

namespace {

using F = FieldFormat;
using E = Encoding;

/** A controller memory image has this many bytes; a map file never does. */
constexpr std::size_t kMemoryImageSize = 1026;
constexpr int kShiftLines = 16;
constexpr int kRpmLines = 2;
// Each of these points takes three bytes, so the two lines fill 2 * 6 * 3 = 36 bytes.
constexpr int kRpmLinePoints = 6;

int shiftLinePoints(int line) {
    return line < 14 ? 6 : 4;
}

// A whole number or decimal kept as a base-255 pair.
bool isPair(const FieldRow& r) {
    // Both encodings fill two bytes with the high byte first, so the low byte sits at the row's
    // offset plus 1.
    return r.file.encoding == E::Base255Pair || r.file.encoding == E::HundredthsPair;
}

std::string pointText(const Point& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// ---------------------------------------------------------------------------------------------
// Encoding

class Encoder {
public:
    // Only references are kept, so the model and the settings must outlive the encoder.
    Encoder(const TuningModel& model, const ControlSettings& settings)
        : m_model(model), m_settings(settings) {}

    // Appends the bytes of one row. No offset is consulted, so the rows must arrive in file order
    // and each must add exactly its own length. A bad value is noted and encoding goes on, which
    // lets one refusal name every field at fault.
    void encode(const FieldRow& r) {
        switch (r.format) {
            case F::Lines:
                encodeLines(r);
                break;
            case F::Points:
                encodePoints(r);
                break;
            case F::GearButtons:
            case F::Bits:
                for (unsigned k = 0; k < r.file.length; ++k) {
                    const int v = r.modelIntIn(m_model, static_cast<int>(k));
                    if (!fitsByte(v)) {
                        outOfRange(fieldQuotedName(r) + " holds " + std::to_string(v) +
                                   "; a map file keeps 0 to 255.");
                    }
                    // A value already refused is still appended, cut to its low byte, to keep the
                    // byte count in step; result() never hands such bytes out.
                    put(v);
                }
                break;
            case F::WholeNumber: {
                const int v = readInt(r);
                // A text that readInt refused comes back as the low end of the range and so passes
                // here. Only a proper number outside the range gets a message at this point.
                if (!fieldAccepts(r, v)) rangeOfText(r);
                if (isPair(r)) {
                    pair(v);
                } else {
                    put(v);
                }
                break;
            }
            case F::Decimal: {
                const float f = readFloat(r);
                // The range of a decimal row is counted in hundredths, so the value is converted
                // before the test: limits of 2.55 to 5.1 are 255 to 510 here.
                if (!fieldAccepts(r, hundredthsOf(f))) rangeOfText(r);
                switch (r.file.encoding) {
                    case E::HundredthsPair:
                        pair(hundredthsOf(f));
                        break;
                    case E::Ratio100:
                        put(encodeA650eRatio(f));
                        break;
                    case E::Ratio100Minus255:
                        put(encodeA650eRatioMinus255(f));
                        break;
                    default:
                        // Reaching this means that the field table itself is inconsistent, which
                        // no user input can cause, so it throws where bad values would be added to
                        // the refusal.
                        throw std::logic_error(std::string(r.key) + ": no decimal encoding");
                }
                break;
            }
            case F::Choice: {
                const int v = r.indexIn(m_settings);
                if (v < 0 || v >= static_cast<int>(r.choiceItems().size())) {
                    outOfRange(fieldQuotedName(r) + " has no selection.");
                }
                put(v);
                break;
            }
            case F::TickBox:
                put(r.tickIn(m_settings) ? 1 : 0);
                break;
        }
    }

    // Bytes leave the encoder only when both lists are empty. Otherwise the message names the
    // texts that are not numbers first, then the values out of range. The caption is still empty
    // when every refusal was of the second sort, and "Message" stands in for it.
    MapFileEncoding result() const {
        MapFileEncoding out;
        if (m_nonNumeric.empty() && m_outOfRange.empty()) {
            out.ok = true;
            out.bytes = m_bytes;
            return out;
        }
        for (const std::string& line : m_nonNumeric) out.message += line + "\n";
        for (const std::string& line : m_outOfRange) out.message += line + "\n";
        out.message += "The map was not saved.";
        out.caption = m_caption.empty() ? "Message" : m_caption;
        return out;
    }

private:
    static bool fitsByte(int v) { return v >= 0 && v <= 255; }

    void put(int v) { m_bytes.push_back(lowByte(v)); }
    // Stores v as high * 255 + low, with low from 0 to 254. For example 1000 becomes 3 and 235,
    // since 3 * 255 + 235 = 1000, and the largest value that fits is 255 * 255 + 254 = 65279.
    void pair(int v) {
        const BytePair p = encodeBase255Pair(v);
        put(p.high);
        put(p.low);
    }

    // The strict check, with its message kept for the one refusal of the whole save. A refused
    // field reads as the low end of its range so that it is named once.
    template <typename Number>
    Number readChecked(const FieldRow& r, Number (*parse)(const std::string&, Notifier&),
                       Number low) {
        const std::string& text = r.textIn(m_settings);
        if (const auto problem = checkFieldText(r, text)) {
            m_nonNumeric.push_back(*problem);
            // A whole-number field's refusal says "ERROR"; that caption wins.
            if (m_caption != "ERROR") {
                m_caption = r.format == FieldFormat::WholeNumber ? "ERROR" : "Message";
            }
            return low;
        }
        // The parser requires a notifier, but the text has already passed checkFieldText, so
        // whatever is recorded here is dropped.
        RecordingNotifier notifier;
        return parse(text, notifier);
    }
    int readInt(const FieldRow& r) {
        return readChecked<int>(r, parseCheckedInt, static_cast<int>(r.range.low));
    }
    float readFloat(const FieldRow& r) {
        // The range holds hundredths while the caller expects the plain value, hence the division.
        return readChecked<float>(r, parseCheckedFloat, static_cast<float>(r.range.low) / 100.0f);
    }

    void outOfRange(std::string line) { m_outOfRange.push_back(std::move(line)); }
    // Quotes the text as it stands in the control, not the parsed number, so that the user
    // recognises the entry.
    void rangeOfText(const FieldRow& r) {
        outOfRange(fieldQuotedName(r) + " holds \"" + r.textIn(m_settings) +
                   "\"; a map file keeps " + fieldRangeText(r) + ".");
    }

    // Appends a set of graph lines point by point. The whole shape is verified before the first
    // byte goes out, because a missing or extra point would shift every byte that follows.
    void encodeLines(const FieldRow& r) {
        const LineSet& map = m_model.*r.lines;
        const bool shift = r.file.encoding == E::ShiftPoint;
        const int lineCount = shift ? kShiftLines : kRpmLines;
        // The number of lines is compared first, and the loop stops as soon as shaped turns false,
        // so map[line] is never indexed past the end.
        bool shaped = static_cast<int>(map.size()) == lineCount;
        for (int line = 0; shaped && line < lineCount; ++line) {
            shaped = static_cast<int>(map[line].size()) ==
                     (shift ? shiftLinePoints(line) : kRpmLinePoints);
        }
        if (!shaped) {
            outOfRange(fieldQuotedName(r) +
                       (shift ? " does not hold 16 lines of 6 points (4 for lines "
                                "14 and 15)."
                              : " does not hold 2 lines of 6 points."));
            // Zeros stand in for the whole row so that later rows still start where the table
            // places them. The refusal just recorded keeps them out of any file.
            m_bytes.resize(m_bytes.size() + r.file.length);
            return;
        }
        for (int line = 0; line < lineCount; ++line) {
            for (const Point& p : map[line]) {
                // The values stay ints until checkPoint has seen them, because put() would cut 256
                // to 0 and hide the overflow. A shift point gives speed then throttle, the order
                // in which decodeRow reads them back.
                std::vector<int> b;
                if (shift) {
                    b = {encodeSpeed(p.x), encodeThrottle(p.y)};
                } else {
                    const auto rpm = encodeRpmPoint(p);
                    b.assign(rpm.begin(), rpm.end());
                }
                checkPoint(r, b, p, line);
                for (int v : b) put(v);
            }
        }
    }

    void encodePoints(const FieldRow& r) {
        const PointList& pts = m_model.*r.points;
        // Each point takes two bytes, so the row's length in the table sets how many points the
        // list must hold.
        const int count = static_cast<int>(r.file.length / 2);
        if (static_cast<int>(pts.size()) != count) {
            outOfRange(fieldQuotedName(r) + " holds " + std::to_string(pts.size()) +
                       " points; a map file keeps " + std::to_string(count) + ".");
            m_bytes.resize(m_bytes.size() + r.file.length);
            return;
        }
        for (const Point& p : pts) {
            const auto a = r.file.encoding == E::PwmPoint ? encodePwmPoint(p) : encodeOilPoint(p);
            // Point lists have no line number, and -1 leaves it out of the message.
            checkPoint(r, {a[0], a[1]}, p, -1);
            put(a[0]);
            put(a[1]);
        }
    }

    // Reports a point at most once, even when several of its bytes are out of range. It only
    // records the problem; the caller appends the bytes either way.
    void checkPoint(const FieldRow& r, const std::vector<int>& bytes, const Point& p, int line) {
        for (int v : bytes) {
            if (fitsByte(v)) continue;
            outOfRange(fieldQuotedName(r) + (line >= 0 ? ", line " + std::to_string(line) : "") +
                       ": the point " + pointText(p) + " lies outside what a map file keeps.");
            return;
        }
    }

    const TuningModel& m_model;
    const ControlSettings& m_settings;
    std::vector<uint8_t> m_bytes;
    std::vector<std::string> m_nonNumeric;
    std::vector<std::string> m_outOfRange;
    // Stays empty until a text is refused as a number; range problems do not set it.
    std::string m_caption;
};

// ---------------------------------------------------------------------------------------------
// Decoding

std::string quoted(const std::string& fileName) {
    return "'" + fileName + "'";
}

// The reason continues the sentence after the file name and must bring its own full stop, as
// another sentence follows it.
std::string refusal(const std::string& fileName, const std::string& why) {
    return "The file " + quoted(fileName) + " " + why +
           " It was not opened and nothing was changed.";
}

// A saved map holds only 0 or 1 in its check-box bytes and never 255 in the low byte of a pair;
// anything else is a file of another kind. Returns the reason, or "" for a plausible map.
std::string kindProblem(const std::vector<uint8_t>& bytes) {
    // Indexes the bytes without a bounds check, so the caller must have made sure that at least
    // 621 are present. The first implausible byte ends the search.
    for (const FieldRow* r : fieldsInFileOrder()) {
        const unsigned at = r->file.offset;
        if (r->format == F::TickBox && bytes[at] > 1) {
            return "holds " + std::to_string(bytes[at]) + " at byte " + std::to_string(at) + " (" +
                   fieldQuotedName(*r) + "), where a map file holds 0 or 1.";
        }
        // The low byte is a remainder of division by 255 and therefore at most 254.
        if (isPair(*r) && bytes[at + 1] == 255) {
            return "holds 255 at byte " + std::to_string(at + 1) + " (" + fieldQuotedName(*r) +
                   "), which no saved map holds there.";
        }
    }
    return {};
}

// Decodes one row into `out`, which must already hold copies of the current model and settings: a
// choice that cannot be used is simply left alone and so keeps its present selection. Unlike the
// encoder it starts from the row's own offset, so one row cannot displace another.
void decodeRow(const FieldRow& r, const std::vector<uint8_t>& bytes, MapFileContents& out) {
    unsigned at = r.file.offset;
    // Every call moves `at` forward by one byte, so the order of the calls decides which byte goes
    // where.
    const auto next = [&] { return bytes[at++]; };
    const auto problem = [&](std::string message) {
        // The problem carries the row's offset and its first byte, whatever `at` has reached by
        // then.
        out.problems.push_back(
            {fieldQuotedName(r), r.file.offset, bytes[r.file.offset], std::move(message), &r});
    };
    switch (r.format) {
        case F::Lines: {
            const bool shift = r.file.encoding == E::ShiftPoint;
            LineSet& map = out.model.*r.lines;
            map.resize(shift ? kShiftLines : kRpmLines);
            for (int line = 0; line < static_cast<int>(map.size()); ++line) {
                map[line].resize(shift ? shiftLinePoints(line) : kRpmLinePoints);
                for (Point& p : map[line]) {
                    // The first two bytes are read in separate declarators, which fixes their
                    // order; two next() calls among the arguments of one function could run in
                    // either order. The third call below runs only for an rpm point, so a shift
                    // point uses up just two bytes.
                    const uint8_t b0 = next(), b1 = next();
                    p = shift ? Point{decodeSpeed(b0), decodeThrottle(b1)}
                              : decodeRpmPoint(b0, b1, next());
                }
            }
            break;
        }
        case F::Points: {
            PointList& pts = out.model.*r.points;
            pts.resize(r.file.length / 2);
            for (Point& p : pts) {
                const uint8_t b0 = next(), b1 = next();
                p = r.file.encoding == E::PwmPoint ? decodePwmPoint(b0, b1)
                                                   : decodeOilPoint(b0, b1);
            }
            break;
        }
        case F::GearButtons:
            // The count is stored even when no button shows it, so the model follows the file and
            // the user is told through the problem list.
            r.modelInt(out.model, 0) = bytes[at];
            if (!fieldAccepts(r, bytes[at])) {
                problem("The map is for " + std::to_string(bytes[at]) +
                        " gears; no gear-count button from 3 to 8 shows that number.");
            }
            break;
        case F::Bits:
            for (unsigned k = 0; k < r.file.length; ++k) r.modelInt(out.model, k) = next();
            break;
        case F::WholeNumber:
            // Settings hold the text of their controls, so the number is formatted as the control
            // would show it.
            r.text(out.settings) =
                formatInt(isPair(r) ? decodeBase255Pair(bytes[at], bytes[at + 1]) : bytes[at]);
            break;
        case F::Decimal:
            switch (r.file.encoding) {
                case E::HundredthsPair:
                    r.text(out.settings) =
                        formatFloat(decodeHundredthsPair(bytes[at], bytes[at + 1]));
                    break;
                case E::Ratio100:
                    r.text(out.settings) = formatFloat(decodeA650eRatio(bytes[at]));
                    break;
                default:
                    // Ratio100Minus255 is the remaining encoding of the three that the encoder
                    // accepts for a decimal.
                    r.text(out.settings) = formatFloat(decodeA650eRatioMinus255(bytes[at]));
                    break;
            }
            break;
        case F::Choice:
            // The byte is unsigned, so only the upper bound needs a test: with 5 items, 4 is the
            // last valid entry and 5 is reported.
            if (bytes[at] < r.choiceItems().size()) {
                r.index(out.settings) = bytes[at];
            } else {
                problem(fieldQuotedName(r) + " has no entry " + std::to_string(bytes[at]) +
                        "; it keeps its selection.");
            }
            break;
        case F::TickBox:
            r.tick(out.settings) = bytes[at] != 0;
            // Some tick boxes have a counterpart flag in the model; both are set from the same
            // byte so that they agree.
            if (r.mirror) out.model.*r.mirror = bytes[at] != 0;
            break;
    }
}

std::string withReason(std::string message, const std::string& reason) {
    return reason.empty() ? message : message + "\n" + reason;
}

}  // namespace

std::vector<MapFileEntry> mapFileLayout() {
    std::vector<MapFileEntry> out;
    for (const FieldRow* r : fieldsInFileOrder()) {
        // A setting with no control of its own is listed under its key.
        out.push_back(
            {r->label, r->inControl() ? r->control : r->key, r->file.offset, r->file.length, r});
    }
    return out;
}

MapFileEncoding encodeMapFile(const TuningModel& model, const ControlSettings& settings) {
    Encoder encoder(model, settings);
    // The loop does not stop at a refused field, so the message can list them all.
    for (const FieldRow* r : fieldsInFileOrder()) encoder.encode(*r);
    return encoder.result();
}

std::vector<uint8_t> savedMapFileBytes(const TuningModel& model, const ControlSettings& settings) {
    const MapFileEncoding file = encodeMapFile(model, settings);
    // Empty can only mean a refusal, because a successful result starts with the classic bytes.
    if (!file.ok) return {};
    // The classic bytes as they always were, then the settings they have no room for.
    std::vector<uint8_t> bytes = file.bytes;
    const std::vector<uint8_t> extension = encodeMapExtension(model, settings);
    bytes.insert(bytes.end(), extension.begin(), extension.end());
    return bytes;
}

std::string mapFileSavePath(const std::string& path) {
    // Without a separator find_last_of gives npos, and adding 1 wraps it to 0, so the whole path
    // counts as the name. A dot in a folder is ignored this way: "maps/v1.2/stock" becomes
    // "maps/v1.2/stock.txt".
    const size_t nameStart = path.find_last_of("/\\") + 1;
    const std::string name = path.substr(nameStart);
    // A leading dot makes a hidden file, not an extension.
    if (name.empty() || name.find('.', 1) != std::string::npos) return path;
    return path + ".txt";
}

MapFileSave saveMapFile(const std::string& path, const TuningModel& model,
                        const ControlSettings& settings) {
    MapFileSave out;
    // This first encoding supplies the message and caption of a refusal, which savedMapFileBytes
    // cannot report. That function encodes the same input again, so once this check has passed it
    // does not return an empty list.
    const MapFileEncoding file = encodeMapFile(model, settings);
    if (!file.ok) {
        out.failure = MapFileSave::Failure::BadField;
        out.message = file.message;
        out.caption = file.caption;
        return out;
    }
    const FileResult written = writeFileAtomically(path, savedMapFileBytes(model, settings));
    if (!written.ok) {
        out.failure = MapFileSave::Failure::CannotWrite;
        out.message =
            withReason("Cannot save current contents in file '" + path + "'.", written.reason);
    }
    return out;
}

MapFileOpen decodeMapFile(const std::vector<uint8_t>& bytes, const std::string& fileName,
                          const TuningModel& model, const ControlSettings& settings) {
    MapFileOpen out;
    // Kept even when the file is refused further down, so the result always carries what was read.
    out.bytes = bytes;
    const std::string size = std::to_string(bytes.size());
    // The order of these tests matters. kindProblem comes last because it reads at fixed offsets
    // and needs the full 621 bytes, and 1026 needs its own test because that size lies between the
    // map size and the read limit.
    if (bytes.empty()) {
        out.error = refusal(fileName, "is empty; a PC map file holds 621 bytes.");
    } else if (bytes.size() < kMapFileSize) {
        out.error = refusal(fileName, "holds " + size + " bytes; a PC map file holds 621.");
    } else if (bytes.size() == kMemoryImageSize) {
        out.error = refusal(fileName,
                            "holds 1026 bytes, a controller memory image; a PC map "
                            "file holds 621.");
    } else if (bytes.size() > kMapFileReadLimit) {
        out.error = refusal(fileName, "holds " + size + " bytes; a PC map file holds 621.");
    } else if (const std::string why = kindProblem(bytes); !why.empty()) {
        out.error = refusal(fileName, "is not a PC map file: it " + why);
    }
    if (!out.error.empty()) return out;

    // Decoding works on copies, which leaves the caller's objects untouched until applyOpenedMap.
    out.map.model = model;
    out.map.settings = settings;
    for (const FieldRow* r : fieldsInFileOrder()) decodeRow(*r, bytes, out.map);
    // The tyre choices may have changed; the shift-map pages recompute from them.
    out.map.model.tyreSettingsChanged = true;
    // A classic file of exactly 621 bytes gives an empty tail; the size test above keeps the start
    // of this range from passing its end.
    const std::vector<uint8_t> tail(bytes.begin() + kMapFileSize, bytes.end());
    // Must follow the classic rows: it receives only the tail, so drawn curve dots can be held
    // against the classic curves only if those are already in the model.
    out.map.extension = decodeMapExtension(tail, out.map.model, out.map.settings);
    if (out.map.extension.state == MapExtension::State::Invalid) {
        // The tag tells a damaged extension block from unrelated trailing bytes. The first is
        // reported with its reason, the second only counted. The length is tested first so that
        // begin() + 4 stays inside the tail. Neither case refuses the map, since the classic bytes
        // have already been decoded.
        if (tail.size() >= 4 && std::equal(tail.begin(), tail.begin() + 4, "TCUX")) {
            out.map.problems.push_back({"", kMapFileSize, tail[0],
                                        "The extension block after the 621 bytes was ignored: " +
                                            out.map.extension.problem + "."});
        } else {
            out.map.ignoredBytes = tail.size();
        }
    }
    out.ok = true;
    return out;
}

MapFileOpen openMapFile(const std::string& path, const TuningModel& model,
                        const ControlSettings& settings) {
    std::vector<uint8_t> bytes;
    std::size_t size = 0;
    const FileResult read = readWholeFile(path, kMapFileReadLimit, bytes, size);
    if (!read.ok) {
        MapFileOpen out;
        out.error = withReason("Cannot open file '" + path + "'.", read.reason);
        return out;
    }
    // The limit is tested on the reported size and before decoding, because the byte list need not
    // hold the contents of a file this long.
    if (size > kMapFileReadLimit) {
        MapFileOpen out;
        out.error =
            refusal(path, "holds " + std::to_string(size) + " bytes; a PC map file holds 621.");
        return out;
    }
    return decodeMapFile(bytes, path, model, settings);
}

void applyOpenedMap(const MapFileContents& map, TuningModel& model, ControlSettings& settings,
                    SolenoidTableState& table) {
    model = map.model;
    settings = map.settings;
    // Runs after the model has been replaced, so the table is loaded against the new masks and not
    // the old ones.
    loadSolenoidsFromMapFile(table, model.solenoids, map.model.solenoids);
    const auto& restored = map.extension.restored;
    // The classic bytes carry no CH9 column, so its ticks are reloaded only if the extension block
    // restored the masks. For a classic file this step is skipped.
    if (std::find(restored.begin(), restored.end(), fieldByKey("channel9Masks")) != restored.end())
        loadChannel9FromMasks(table, model.solenoids);
}

std::string keptSettingsText(const MapFileContents& map) {
    std::vector<const FieldRow*> kept = map.extension.missing;
    // The missing list is filled only for a valid block. Without one, none of the extension
    // settings came from the file, so all of them are named.
    if (map.extension.state != MapExtension::State::Valid) kept = extensionFields();
    if (kept.empty()) return {};
    std::string text = "The file does not hold ";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Puts " and " before the last name and commas before the others: three names read "a, b
        // and c", two read "a and b".
        if (i > 0) text += i + 1 == kept.size() ? " and " : ", ";
        text += fieldDisplayName(*kept[i]);
    }
    return text + "; they keep their current values.";
}

std::string mapFileProblemsText(const MapFileContents& map, const std::string& fileName) {
    // Ignored bytes alone are enough for a message, even with an empty problem list.
    if (map.problems.empty() && map.ignoredBytes == 0) return {};
    std::string text = "The map " + quoted(fileName) + " was opened, with these exceptions:";
    for (const MapFileProblem& p : map.problems) text += "\n" + p.message;
    if (map.ignoredBytes > 0) {
        text += "\nThe " + std::to_string(map.ignoredBytes) +
                " bytes after the 621 of the map were ignored.";
    }
    return text;
}

std::string mapFileListing(const std::vector<uint8_t>& bytes) {
    std::string text;
    // A byte takes at most three digits and a line break, so four characters each are enough: 2484
    // for a classic file.
    text.reserve(bytes.size() * 4);
    for (uint8_t b : bytes) text += std::to_string(b) + "\n";
    return text;
}

ListingWrite writeMapFileListing(const std::vector<uint8_t>& bytes, const std::string& path) {
    const FileResult written = writeFileAtomically(path, mapFileListing(bytes));
    // Success carries no message; a failure gives the same wording as a failed save, with the
    // system's reason on a second line if there is one.
    if (written.ok) return {true, {}};
    return {false,
            withReason("Cannot save current contents in file '" + path + "'.", written.reason)};
}
