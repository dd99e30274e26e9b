#include "files/map_file.h"

#include <string>

#include "model/encodings.h"
#include "model/notifier.h"
#include "model/numeric_fields.h"
#include "model/solenoid_table_rules.h"

const char* const kMapListingFileName = "PC MAP.txt";

namespace {

/** A controller memory image has this many bytes; a map file never does. */
constexpr std::size_t kMemoryImageSize = 1026;
constexpr int kShiftLines = 16;
constexpr int kRpmLines = 2;
constexpr int kRpmLinePoints = 6;
constexpr int kPairMax = 255 * 255 + 254;  // the largest value a pair gives back

int shiftLinePoints(int line) {
    return line < 14 ? 6 : 4;
}

// How the bytes of a stretch of the file relate to its field.
enum class Rule {
    ShiftMap,            ///< 16 lines of 6 and 4 points, speed byte then throttle byte
    RpmMap,              ///< 2 lines of 6 points, three bytes a point
    CurvePoints,         ///< x div 2, (300 - y) div 3
    OilPoints,           ///< x div 2, y div 2
    GearCount,           ///< gearCount; any byte is taken
    ModelBytes,          ///< ints of the model, one byte each
    WholeText,           ///< whole number in a text field, as a pair
    DecimalText,         ///< decimal number in a text field, hundredths as a pair
    Choice,              ///< selected index
    Tick,                ///< check box: 1 ticked, 0 not
    A650eWhole,          ///< whole number, one byte
    A650eRatio,          ///< hundredths, one byte
    A650eRatioMinus255,  ///< hundredths minus 255, one byte
};

struct Row {
    Rule rule;
    const char* label;
    const char* control;
    unsigned length;
    unsigned offset = 0;  // filled in by the table: the rows follow each other
    LineSet TuningModel::*lines = nullptr;
    PointList TuningModel::*points = nullptr;
    int& (*modelInt)(TuningModel&, int) = nullptr;
    std::string& (*text)(ControlSettings&) = nullptr;
    int& (*index)(ControlSettings&) = nullptr;
    const std::vector<std::string>& (*items)() = nullptr;
    bool& (*tick)(ControlSettings&) = nullptr;
    bool TuningModel::*mirror = nullptr;  // model flag that follows the box
};

// Accessors: one plain function per field, so a row holds a function pointer.
template <std::string ControlSettings::*M>
std::string& textOf(ControlSettings& s) {
    return s.*M;
}
template <int Gear>
std::string& gearRatioOf(ControlSettings& s) {
    return s.gearRatios[Gear - 1];
}
template <A650eField F>
std::string& a650eOf(ControlSettings& s) {
    return s.a650eText(F);
}
template <int ControlSettings::*M>
int& indexOf(ControlSettings& s) {
    return s.*M;
}
template <bool ControlSettings::*M>
bool& tickOf(ControlSettings& s) {
    return s.*M;
}
template <int TuningModel::*M>
int& modelIntOf(TuningModel& m, int) {
    return m.*M;
}
int& rowMaskOf(TuningModel& m, int row) {
    return m.solenoids.rowMask(static_cast<SolenoidRow>(row));
}

using T = TuningModel;
using S = ControlSettings;
using A = A650eField;

Row lines(const char* label, const char* name, unsigned length, LineSet T::*member, Rule rule) {
    Row r{rule, label, name, length};
    r.lines = member;
    return r;
}
Row points(const char* label, const char* name, int count, PointList T::*member, Rule rule) {
    Row r{rule, label, name, 2u * count};
    r.points = member;
    return r;
}
Row modelBytes(const char* label, const char* name, unsigned length, int& (*get)(TuningModel&, int),
               Rule rule = Rule::ModelBytes) {
    Row r{rule, label, name, length};
    r.modelInt = get;
    return r;
}
Row text(const char* label, const char* control, Rule rule, std::string& (*get)(ControlSettings&)) {
    const bool pair = rule == Rule::WholeText || rule == Rule::DecimalText;
    Row r{rule, label, control, pair ? 2u : 1u};
    r.text = get;
    return r;
}
Row choice(const char* label, const char* control, int& (*get)(ControlSettings&),
           const std::vector<std::string>& (*items)()) {
    Row r{Rule::Choice, label, control, 1};
    r.index = get;
    r.items = items;
    return r;
}
Row tick(const char* label, const char* control, bool& (*get)(ControlSettings&),
         bool T::*mirror = nullptr) {
    Row r{Rule::Tick, label, control, 1};
    r.tick = get;
    r.mirror = mirror;
    return r;
}
template <A650eField F>
Row a650e(const char* label, Rule rule) {
    return text(label, a650eControl(F), rule, a650eOf<F>);
}

// clang-format off
std::vector<Row> buildTable() {
    std::vector<Row> rows = {
        lines("Economy map", "economyMap", 184, &T::economyMap, Rule::ShiftMap),
        lines("Sport map",   "sportMap",   184, &T::sportMap,   Rule::ShiftMap),
        modelBytes("Number of gears", "gearCount", 1, modelIntOf<&T::gearCount>, Rule::GearCount),
        text("Max RPM after gear down", "ID_TEXTCTRL6", Rule::WholeText, textOf<&S::maxRpmAfterGearDown>),
        text("Min RPM after gear up",   "ID_TEXTCTRL7", Rule::WholeText, textOf<&S::minRpmAfterGearUp>),
        text("Gear down when RPM <",    "ID_TEXTCTRL8", Rule::WholeText, textOf<&S::gearDownRpm>),
        text("Gear up when RPM >",      "ID_TEXTCTRL9", Rule::WholeText, textOf<&S::gearUpRpm>),
        choice("Number of pulses per rev X2", "ID_CHOICE5", indexOf<&S::enginePulsesIndex>, enginePulsesItems),
        tick("Enable Torque  Lockup", "ID_CHECKBOX1", tickOf<&S::lockupTicked>, &T::lockupEnabled),
        choice("Tire Size (mm)", "ID_CHOICE1", indexOf<&S::tyreWidthIndex>,   tyreWidthItems),
        choice("Rim Size",       "ID_CHOICE2", indexOf<&S::rimSizeIndex>,     rimSizeItems),
        choice("Aspect Ratio %", "ID_CHOICE3", indexOf<&S::aspectRatioIndex>, aspectRatioItems),
        text("Final Drive Ratio", "ID_TEXTCTRL10", Rule::DecimalText, textOf<&S::finalDriveRatio>),
        choice("Pulses Per Revolution", "ID_CHOICE4", indexOf<&S::speedPulsesIndex>, speedPulsesItems),
        text("1st gear ratio", "ID_TEXTCTRL11", Rule::DecimalText, gearRatioOf<1>),
        text("2nd gear ratio", "ID_TEXTCTRL12", Rule::DecimalText, gearRatioOf<2>),
        text("3rd gear ratio", "ID_TEXTCTRL13", Rule::DecimalText, gearRatioOf<3>),
        text("4th gear ratio", "ID_TEXTCTRL14", Rule::DecimalText, gearRatioOf<4>),
        text("5th gear ratio", "ID_TEXTCTRL15", Rule::DecimalText, gearRatioOf<5>),
        text("6th gear ratio", "ID_TEXTCTRL16", Rule::DecimalText, gearRatioOf<6>),
        text("7th gear ratio", "ID_TEXTCTRL17", Rule::DecimalText, gearRatioOf<7>),
        text("8th gear ratio", "ID_TEXTCTRL18", Rule::DecimalText, gearRatioOf<8>),
        modelBytes("Solenoid table", "parkMask .. ebMask4", solenoidRowCount, rowMaskOf),
        points("Spare curve",          "spareCurve",   5, &T::spareCurve,   Rule::CurvePoints),
        points("Channel 6 TPS curve",  "ch6TpsCurve",  4, &T::ch6TpsCurve,  Rule::CurvePoints),
        points("Channel 6 duty curve", "ch6DutyCurve", 5, &T::ch6DutyCurve, Rule::CurvePoints),
        points("Channel 7 TPS curve",  "ch7TpsCurve",  4, &T::ch7TpsCurve,  Rule::CurvePoints),
        points("Channel 7 duty curve", "ch7DutyCurve", 5, &T::ch7DutyCurve, Rule::CurvePoints),
        points("Channel 8 TPS curve",  "ch8TpsCurve",  4, &T::ch8TpsCurve,  Rule::CurvePoints),
        points("Channel 8 duty curve", "ch8DutyCurve", 5, &T::ch8DutyCurve, Rule::CurvePoints),
        points("Channel 9 TPS curve",  "ch9TpsCurve",  4, &T::ch9TpsCurve,  Rule::CurvePoints),
        points("Channel 9 duty curve", "ch9DutyCurve", 5, &T::ch9DutyCurve, Rule::CurvePoints),
        lines("RPM map", "rpmMap", 36, &T::rpmMap, Rule::RpmMap),
        modelBytes("Make Digital", "makeDigitalBits", 1, modelIntOf<&T::makeDigitalBits>),
        tick("A650E", "ID_CHECKBOX168", tickOf<&S::a650eTicked>),
        points("Oil calibration curves",  "oilCalibrationCurves",  10, &T::oilCalibrationCurves,  Rule::OilPoints),
        points("Oil compensation curves", "oilCompensationCurves", 20, &T::oilCompensationCurves, Rule::OilPoints),
        a650e<A::Shift12Pwm0>("A650E 1->2 PWM@ 0% TPS", Rule::A650eWhole),
        a650e<A::Shift23Pwm0>("A650E 2->3 PWM@ 0% TPS", Rule::A650eWhole),
        a650e<A::Shift21Pwm0>("A650E 2->1 PWM@ 0% TPS", Rule::A650eWhole),
        a650e<A::Shift32Pwm0>("A650E 3->2 PWM@ 0% TPS", Rule::A650eWhole),
        a650e<A::Shift12Pwm100>("A650E 1->2 PWM@ 100% TPS", Rule::A650eWhole),
        a650e<A::Shift23Pwm100>("A650E 2->3 PWM@ 100% TPS", Rule::A650eWhole),
        a650e<A::Shift21Pwm100>("A650E 2->1 PWM@ 100% TPS", Rule::A650eWhole),
        a650e<A::Shift32Pwm100>("A650E 3->2 PWM@ 100% TPS", Rule::A650eWhole),
        a650e<A::Shift12Accumulator>("A650E 1->2 Accumulator", Rule::A650eWhole),
        a650e<A::Shift23Accumulator>("A650E 2->3 Accumulator", Rule::A650eWhole),
        a650e<A::Shift21Accumulator>("A650E 2->1 Accumulator", Rule::A650eWhole),
        a650e<A::Shift32Accumulator>("A650E 3->2 Accumulator", Rule::A650eWhole),
        a650e<A::Shift12Ratio>("A650E 1->2 Ratio", Rule::A650eRatio),
        a650e<A::Shift23Ratio>("A650E 2->3 Ratio", Rule::A650eRatio),
        a650e<A::Shift21Ratio>("A650E 2->1 Ratio", Rule::A650eRatioMinus255),
        a650e<A::Shift32Ratio>("A650E 3->2 Ratio", Rule::A650eRatio),
        a650e<A::LowTps21Pwm0>("A650E TPS < 10 % 2->1 PWM@ 0% TPS", Rule::A650eWhole),
        a650e<A::LowTps32Pwm0>("A650E TPS < 10 % 3->2 PWM@ 0% TPS", Rule::A650eWhole),
        a650e<A::LowTps21Accumulator>("A650E TPS < 10 % 2->1 Accumulator", Rule::A650eWhole),
        a650e<A::LowTps32Accumulator>("A650E TPS < 10 % 3->2 Accumulator", Rule::A650eWhole),
        // Hundredths like the other decimal fields, so 2.5 keeps its decimals; a file holding
        // only the whole part times 100 opens as that whole number.
        text("Transfer Case Ratio", "ID_TEXTCTRL31", Rule::DecimalText, textOf<&S::transferCaseRatio>),
    };
    unsigned offset = 0;
    for (Row& r : rows) {
        r.offset = offset;
        offset += r.length;
    }
    return rows;
}
// clang-format on

const std::vector<Row>& table() {
    static const std::vector<Row> rows = buildTable();
    return rows;
}

std::string fieldName(const Row& r) {
    return "\"" + std::string(r.label) + "\" (" + r.control + ")";
}

std::string pointText(const Point& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Reading a field of a const object through the shared accessors: they only hand out a
// reference, nothing is changed through it.
template <typename Object, typename Get>
const auto& readField(const Object& o, Get get) {
    return get(const_cast<Object&>(o));
}

// ---------------------------------------------------------------------------------------------
// Encoding

class Encoder {
public:
    Encoder(const TuningModel& model, const ControlSettings& settings)
        : m_model(model), m_settings(settings) {}

    void encode(const Row& r) {
        switch (r.rule) {
            case Rule::ShiftMap:
            case Rule::RpmMap:
                encodeLines(r);
                break;
            case Rule::CurvePoints:
            case Rule::OilPoints:
                encodePoints(r);
                break;
            case Rule::GearCount:
            case Rule::ModelBytes:
                for (unsigned k = 0; k < r.length; ++k) {
                    const int v = r.modelInt(const_cast<TuningModel&>(m_model), k);
                    if (!fitsByte(v)) {
                        outOfRange(fieldName(r) + " holds " + std::to_string(v) +
                                   "; a map file keeps 0 to 255.");
                    }
                    put(v);
                }
                break;
            case Rule::WholeText: {
                const int v = readInt(r);
                if (v > kPairMax) rangeOfText(r, "0 to 65279");
                pair(v);
                break;
            }
            case Rule::DecimalText: {
                const int v = hundredthsOf(readFloat(r));
                if (v < 0 || v > kPairMax) rangeOfText(r, "0 to 652.79");
                pair(v);
                break;
            }
            case Rule::Choice: {
                const int v = readField(m_settings, r.index);
                if (v < 0 || v >= static_cast<int>(r.items().size())) {
                    outOfRange(fieldName(r) + " has no selection.");
                }
                put(v);
                break;
            }
            case Rule::Tick:
                put(readField(m_settings, r.tick) ? 1 : 0);
                break;
            case Rule::A650eWhole: {
                const int v = readInt(r);
                if (v > 255) rangeOfText(r, "0 to 255");
                put(v);
                break;
            }
            case Rule::A650eRatio: {
                const int v = encodeA650eRatio(readFloat(r));
                if (!fitsByte(v)) rangeOfText(r, "0 to 2.55");
                put(v);
                break;
            }
            case Rule::A650eRatioMinus255: {
                const int v = encodeA650eRatioMinus255(readFloat(r));
                if (!fitsByte(v)) rangeOfText(r, "2.55 to 5.1");
                put(v);
                break;
            }
        }
    }

    MapFileEncoding result() const {
        MapFileEncoding out;
        if (m_nonNumeric.empty() && m_outOfRange.empty()) {
            out.ok = true;
            out.bytes = m_bytes;
            return out;
        }
        if (!m_nonNumeric.empty()) {
            out.message = std::string(kNonNumericMessage) + "\n";
            for (const std::string& line : m_nonNumeric) out.message += line + "\n";
        }
        for (const std::string& line : m_outOfRange) out.message += line + "\n";
        out.message += "The map was not saved.";
        out.caption = m_caption.empty() ? "Message" : m_caption;
        return out;
    }

private:
    static bool fitsByte(int v) { return v >= 0 && v <= 255; }

    void put(int v) { m_bytes.push_back(lowByte(v)); }
    void pair(int v) {
        const BytePair p = encodeBase255Pair(v);
        put(p.high);
        put(p.low);
    }

    // The checked readers, with their message kept for the one refusal of the whole save.
    template <typename Number>
    Number readChecked(const Row& r, Number (*parse)(const std::string&, Notifier&)) {
        const std::string& text = readField(m_settings, r.text);
        RecordingNotifier notifier;
        const Number v = parse(text, notifier);
        if (!notifier.messages.empty()) {
            m_nonNumeric.push_back("Field " + fieldName(r) + " holds \"" + text + "\".");
            // A whole-number field's reader says "ERROR"; that caption wins.
            if (m_caption != "ERROR") m_caption = notifier.messages.front().caption;
        }
        return v;
    }
    int readInt(const Row& r) { return readChecked<int>(r, parseCheckedInt); }
    float readFloat(const Row& r) { return readChecked<float>(r, parseCheckedFloat); }

    void outOfRange(std::string line) { m_outOfRange.push_back(std::move(line)); }
    void rangeOfText(const Row& r, const char* range) {
        outOfRange(fieldName(r) + " holds \"" + readField(m_settings, r.text) +
                   "\"; a map file keeps " + range + ".");
    }

    void encodeLines(const Row& r) {
        const LineSet& map = m_model.*r.lines;
        const bool shift = r.rule == Rule::ShiftMap;
        const int lineCount = shift ? kShiftLines : kRpmLines;
        bool shaped = static_cast<int>(map.size()) == lineCount;
        for (int line = 0; shaped && line < lineCount; ++line) {
            shaped = static_cast<int>(map[line].size()) ==
                     (shift ? shiftLinePoints(line) : kRpmLinePoints);
        }
        if (!shaped) {
            outOfRange(fieldName(r) + (shift ? " does not hold 16 lines of 6 points (4 for lines "
                                               "14 and 15)."
                                             : " does not hold 2 lines of 6 points."));
            m_bytes.resize(m_bytes.size() + r.length);
            return;
        }
        for (int line = 0; line < lineCount; ++line) {
            for (const Point& p : map[line]) {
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

    void encodePoints(const Row& r) {
        const PointList& pts = m_model.*r.points;
        const int count = static_cast<int>(r.length / 2);
        if (static_cast<int>(pts.size()) != count) {
            outOfRange(fieldName(r) + " holds " + std::to_string(pts.size()) +
                       " points; a map file keeps " + std::to_string(count) + ".");
            m_bytes.resize(m_bytes.size() + r.length);
            return;
        }
        for (const Point& p : pts) {
            const auto a = r.rule == Rule::CurvePoints ? encodePwmPoint(p) : encodeOilPoint(p);
            checkPoint(r, {a[0], a[1]}, p, -1);
            put(a[0]);
            put(a[1]);
        }
    }

    void checkPoint(const Row& r, const std::vector<int>& bytes, const Point& p, int line) {
        for (int v : bytes) {
            if (fitsByte(v)) continue;
            outOfRange(fieldName(r) + (line >= 0 ? " line " + std::to_string(line) : "") +
                       ": the point " + pointText(p) + " lies outside what a map file keeps.");
            return;
        }
    }

    const TuningModel& m_model;
    const ControlSettings& m_settings;
    std::vector<uint8_t> m_bytes;
    std::vector<std::string> m_nonNumeric;
    std::vector<std::string> m_outOfRange;
    std::string m_caption;
};

// ---------------------------------------------------------------------------------------------
// Decoding

std::string quoted(const std::string& fileName) {
    return "'" + fileName + "'";
}

std::string refusal(const std::string& fileName, const std::string& why) {
    return "The file " + quoted(fileName) + " " + why +
           " It was not opened and nothing was changed.";
}

// A saved map holds only 0 or 1 in its check-box bytes and never 255 in the low byte of a pair;
// anything else is a file of another kind. Returns the reason, or "" for a plausible map.
std::string kindProblem(const std::vector<uint8_t>& bytes) {
    for (const Row& r : table()) {
        if (r.rule == Rule::Tick && bytes[r.offset] > 1) {
            return "holds " + std::to_string(bytes[r.offset]) + " at byte " +
                   std::to_string(r.offset) + " (" + fieldName(r) +
                   "), where a map file holds 0 or 1.";
        }
        const bool pair = r.rule == Rule::WholeText || r.rule == Rule::DecimalText;
        if (pair && bytes[r.offset + 1] == 255) {
            return "holds 255 at byte " + std::to_string(r.offset + 1) + " (" + fieldName(r) +
                   "), which no saved map holds there.";
        }
    }
    return {};
}

void decodeRow(const Row& r, const std::vector<uint8_t>& bytes, MapFileContents& out) {
    unsigned at = r.offset;
    const auto next = [&] { return bytes[at++]; };
    const auto problem = [&](std::string message) {
        out.problems.push_back({fieldName(r), r.offset, bytes[r.offset], std::move(message)});
    };
    switch (r.rule) {
        case Rule::ShiftMap:
        case Rule::RpmMap: {
            const bool shift = r.rule == Rule::ShiftMap;
            LineSet& map = out.model.*r.lines;
            map.resize(shift ? kShiftLines : kRpmLines);
            for (int line = 0; line < static_cast<int>(map.size()); ++line) {
                map[line].resize(shift ? shiftLinePoints(line) : kRpmLinePoints);
                for (Point& p : map[line]) {
                    const uint8_t b0 = next(), b1 = next();
                    p = shift ? Point{decodeSpeed(b0), decodeThrottle(b1)}
                              : decodeRpmPoint(b0, b1, next());
                }
            }
            break;
        }
        case Rule::CurvePoints:
        case Rule::OilPoints: {
            PointList& pts = out.model.*r.points;
            pts.resize(r.length / 2);
            for (Point& p : pts) {
                const uint8_t b0 = next(), b1 = next();
                p = r.rule == Rule::CurvePoints ? decodePwmPoint(b0, b1) : decodeOilPoint(b0, b1);
            }
            break;
        }
        case Rule::GearCount:
            out.model.gearCount = bytes[at];
            if (bytes[at] < 3 || bytes[at] > 8) {
                problem("The map is for " + std::to_string(bytes[at]) +
                        " gears; no gear-count button from 3 to 8 shows that number.");
            }
            break;
        case Rule::ModelBytes:
            for (unsigned k = 0; k < r.length; ++k) r.modelInt(out.model, k) = next();
            break;
        case Rule::WholeText:
            r.text(out.settings) = formatInt(decodeBase255Pair(bytes[at], bytes[at + 1]));
            break;
        case Rule::DecimalText:
            r.text(out.settings) = formatFloat(decodeHundredthsPair(bytes[at], bytes[at + 1]));
            break;
        case Rule::Choice:
            if (bytes[at] < r.items().size()) {
                r.index(out.settings) = bytes[at];
            } else {
                problem(fieldName(r) + " has no entry " + std::to_string(bytes[at]) +
                        "; it keeps its selection.");
            }
            break;
        case Rule::Tick:
            r.tick(out.settings) = bytes[at] != 0;
            if (r.mirror) out.model.*r.mirror = bytes[at] != 0;
            break;
        case Rule::A650eWhole:
            r.text(out.settings) = formatInt(bytes[at]);
            break;
        case Rule::A650eRatio:
            r.text(out.settings) = formatFloat(decodeA650eRatio(bytes[at]));
            break;
        case Rule::A650eRatioMinus255:
            r.text(out.settings) = formatFloat(decodeA650eRatioMinus255(bytes[at]));
            break;
    }
}

std::string withReason(std::string message, const std::string& reason) {
    return reason.empty() ? message : message + "\n" + reason;
}

}  // namespace

std::vector<MapFileEntry> mapFileLayout() {
    std::vector<MapFileEntry> out;
    for (const Row& r : table()) out.push_back({r.label, r.control, r.offset, r.length});
    return out;
}

MapFileEncoding encodeMapFile(const TuningModel& model, const ControlSettings& settings) {
    Encoder encoder(model, settings);
    for (const Row& r : table()) encoder.encode(r);
    return encoder.result();
}

MapFileSave saveMapFile(const std::string& path, const TuningModel& model,
                        const ControlSettings& settings) {
    MapFileSave out;
    const MapFileEncoding file = encodeMapFile(model, settings);
    if (!file.ok) {
        out.failure = MapFileSave::Failure::BadField;
        out.message = file.message;
        out.caption = file.caption;
        return out;
    }
    const FileResult written = writeFileAtomically(path, file.bytes);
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
    out.bytes = bytes;
    const std::string size = std::to_string(bytes.size());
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

    out.map.model = model;
    out.map.settings = settings;
    for (const Row& r : table()) decodeRow(r, bytes, out.map);
    // The tyre choices may have changed; the shift-map pages recompute from them.
    out.map.model.tyreSettingsChanged = true;
    out.map.ignoredBytes = bytes.size() - kMapFileSize;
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
    loadSolenoidsFromMapFile(table, model.solenoids, map.model.solenoids);
}

std::string mapFileProblemsText(const MapFileContents& map, const std::string& fileName) {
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
    text.reserve(bytes.size() * 4);
    for (uint8_t b : bytes) text += std::to_string(b) + "\n";
    return text;
}

ListingWrite writeMapFileListing(const std::vector<uint8_t>& bytes, const std::string& path) {
    const FileResult written = writeFileAtomically(path, mapFileListing(bytes));
    if (written.ok) return {true, {}};
    return {false,
            withReason("Cannot save current contents in file '" + path + "'.", written.reason)};
}
