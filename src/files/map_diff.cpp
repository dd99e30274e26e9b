// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/map_diff.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "files/map_extension.h"
#include "link/memory_layout.h"
#include "model/encodings.h"
#include "model/field_table.h"
#include "model/notifier.h"
#include "model/numeric_fields.h"

namespace {

/** A value as the file stores it (`key`: equal keys, equal bytes) and as the user reads it. */
struct Value {
    std::string key;
    std::string shown;
};

// The arguments pass through C varargs, so each must match its pattern's conversion and text must
// come as a char pointer, not a std::string. A result longer than 95 characters is cut to fit the
// buffer, still terminated.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Settings

Value notANumber(const std::string& text) {
    // The "text " prefix keeps unreadable text from sharing a key with a number, while two equal
    // unreadable texts still compare equal.
    return {"text " + text, "\"" + text + "\" (not a number)"};
}

// The key is built from the parsed number, not the typed text, so two spellings that parse to the
// same number are no difference. The notifier collects the parser's complaints instead of showing
// them; one message is enough to treat the text as not a number.
Value wholeValue(const std::string& text) {
    RecordingNotifier refused;
    const int v = parseCheckedInt(text, refused);
    if (!refused.messages.empty()) return notANumber(text);
    return {formatInt(v), formatInt(v)};
}

// Decimal settings are stored as whole hundredths: 3.26 and 3.260 are the same value.
Value decimalValue(const std::string& text) {
    RecordingNotifier refused;
    const float f = parseCheckedFloat(text, refused);
    if (!refused.messages.empty()) return notANumber(text);
    // The sign is written apart from the digits because whole / 100 loses it for small values: -5
    // hundredths gives whole = 5, then "-" and "0.05". Without that, -0.05 and 0.05 would have
    // different keys but the same text.
    const long long h = hundredthsOf(f);
    const long long whole = std::llabs(h);
    return {formatInt(static_cast<int>(h)),
            format("%s%lld.%02lld", h < 0 ? "-" : "", whole / 100, whole % 100)};
}

Value tickValue(bool ticked) {
    return {ticked ? "1" : "0", ticked ? "ticked" : "not ticked"};
}

// An index outside the list, such as -1, shows as "(no selection)". Its key is still the index, so
// two different indexes outside the list count as a difference even though they read the same.
Value choiceValue(int index, const std::vector<std::string>& items) {
    if (index >= 0 && index < static_cast<int>(items.size()))
        return {formatInt(index), items[static_cast<std::size_t>(index)]};
    return {formatInt(index), "(no selection)"};
}

// A setting held in a control, as the file stores it.
Value settingValue(const FieldRow& f, const ControlSettings& s) {
    switch (f.format) {
        case FieldFormat::WholeNumber:
            return wholeValue(f.textIn(s));
        case FieldFormat::Decimal:
            return decimalValue(f.textIn(s));
        case FieldFormat::Choice:
            return choiceValue(f.indexIn(s), f.choiceItems());
        case FieldFormat::TickBox:
            return tickValue(f.tickIn(s));
        // Differ::setting handles lines, points, gear buttons and bits itself, so reaching this
        // means a format has no branch there and no control text to compare.
        default:
            throw std::logic_error(std::string(f.key) + " is not held in a control");
    }
}

// ---------------------------------------------------------------------------------------------
// Points: compared by the bytes the file keeps, shown in the graph's units from those bytes.

using StoredPoint = std::array<int, 3>;

// The unused third slot is set to 0 so that pairs and RPM triples share one type and can be
// compared with a plain ==.
StoredPoint shiftBytes(const Point& p) {
    return {encodeSpeed(p.x), encodeThrottle(p.y), 0};
}
StoredPoint rpmBytes(const Point& p) {
    return encodeRpmPoint(p);
}
StoredPoint pwmBytes(const Point& p) {
    const auto b = encodePwmPoint(p);
    return {b[0], b[1], 0};
}
StoredPoint oilBytes(const Point& p) {
    const auto b = encodeOilPoint(p);
    return {b[0], b[1], 0};
}

std::string shiftText(int, const StoredPoint& b) {
    return format("%d km/h, %d %%", b[0], b[1]);
}
std::string rpmText(int, const StoredPoint& b) {
    // The speed is split in base 255, not 256: bytes 10 and 50 mean 255 * 10 + 50 = 2600 rpm.
    return format("%d rpm, %d %%", 255 * b[0] + b[1], b[2]);
}
// TPS curve: points 0-1 are line A, read in ms (Y x 20); points 2-3 line B, in percent.
std::string tpsText(int index, const StoredPoint& b) {
    // The index is the dot's place in the curve's whole list, so it alone decides the unit of Y: a
    // stored 12 reads as 240 ms at index 1 but as 12 % at index 2.
    return index < 2 ? format("TPS %d %%, %d ms", b[0], 20 * b[1])
                     : format("TPS %d %%, %d %%", b[0], b[1]);
}
std::string dutyText(int, const StoredPoint& b) {
    return format("time %d %% of Max, duty %d %%", b[0], b[1]);
}
std::string spareText(int, const StoredPoint& b) {
    return format("X %d, Y %d", b[0], b[1]);
}
// Calibration graph: V = x / 50, T = (226 - y) / 1.87 degrees C.
std::string oilCalibrationText(int, const StoredPoint& b) {
    // The stored bytes are half pixels, so they are doubled before the graph's formula applies:
    // bytes 50 and 60 are x = 100 and y = 120, shown as 2.00 V and 56.7 degrees.
    return format("%.2f V, %.1f \u00b0C", 2 * b[0] / 50.0, (226 - 2 * b[1]) / 1.87);
}
// Compensation graph: t = 0.4 x - 40 degrees C, p = (150 - y) / 5 percent.
std::string oilCompensationText(int, const StoredPoint& b) {
    // Doubling the half-pixel byte turns 0.4 x into 0.8 b[0], so 75 shows as 20.0 degrees. The
    // percentage is an integer division that drops the remainder: b[1] = 70 gives +2 %, while 74
    // and 75 both give +0 %, so two differing dots can show the same text.
    return format("%.1f \u00b0C, %+d %%", 0.8 * b[0] - 40.0, (150 - 2 * b[1]) / 5);
}

/** How a graph's points are stored and read. */
struct PointUnits {
    // Equality is decided on what `stored` returns, and `shown` gets those same bytes rather than
    // the dot, so the text describes what the file would hold and not where the dot was drawn.
    StoredPoint (*stored)(const Point& p);
    std::string (*shown)(int index, const StoredPoint& bytes);
};
constexpr PointUnits kShiftUnits{shiftBytes, shiftText};
constexpr PointUnits kRpmUnits{rpmBytes, rpmText};
// The TPS, duty and spare curves share one byte encoding and differ only in how the bytes are
// worded.
constexpr PointUnits kTpsUnits{pwmBytes, tpsText};
constexpr PointUnits kDutyUnits{pwmBytes, dutyText};
constexpr PointUnits kSpareUnits{pwmBytes, spareText};
constexpr PointUnits kOilCalibrationUnits{oilBytes, oilCalibrationText};
constexpr PointUnits kOilCompensationUnits{oilBytes, oilCompensationText};

using PointName = std::string (*)(const std::string& label, int index);

std::string numberedPoint(const std::string& label, int index) {
    return label + ", point " + formatInt(index + 1);
}

std::string oilCalibrationName(const std::string&, int index) {
    // Two curves of five dots lie one after the other in a single list, so the passed label is
    // ignored: index 7 is point 3 of the reference curve.
    return numberedPoint(index < 5 ? "Oil calibration curve" : "Oil calibration reference curve",
                         index % 5);
}

std::string oilCompensationName(const std::string&, int index) {
    static const char* const kCurves[] = {
        "Torque Converter compensation curve", "Line Pressure compensation curve",
        "Accumulator compensation curve", "Compensation reference curve"};
    // Four curves of five dots share one list: index 12 gives curve 12 / 5 = 2, the accumulator,
    // and point 3. The % 4 keeps the lookup inside the name table for a longer list.
    return numberedPoint(kCurves[(index / 5) % 4], index % 5);
}

std::string shiftLineName(int line) {
    if (line == 14) return "lock-up ON line";
    if (line == 15) return "lock-up OFF line";
    const int lower = line / 2 + 1;
    return line % 2 == 0 ? format("line %d-%d", lower, lower + 1)
                         : format("line %d-%d", lower + 1, lower);
}

// ---------------------------------------------------------------------------------------------
// How the points of each graph the file keeps are shown, by the key of its setting.

struct PointShow {
    // Must equal the key of a row in the field table, since pointShow finds the entry by this
    // text. An entry that gives no name function numbers its points from 1 after the row's label.
    const char* key;
    const PointUnits* units;
    PointName name = numberedPoint;
};

// clang-format off
const PointShow kPointShows[] = {
    {"economyMap", &kShiftUnits},
    {"sportMap",   &kShiftUnits},
    {"rpmMap",     &kRpmUnits},
    {"spareCurve",   &kSpareUnits},
    {"ch6TpsCurve",  &kTpsUnits},
    {"ch7TpsCurve",  &kTpsUnits},
    {"ch8TpsCurve",  &kTpsUnits},
    {"ch9TpsCurve",  &kTpsUnits},
    {"ch6DutyCurve", &kDutyUnits},
    {"ch7DutyCurve", &kDutyUnits},
    {"ch8DutyCurve", &kDutyUnits},
    {"ch9DutyCurve", &kDutyUnits},
    {"oilCalibrationCurves",  &kOilCalibrationUnits,  oilCalibrationName},
    {"oilCompensationCurves", &kOilCompensationUnits, oilCompensationName},
};
// clang-format on

using G = MapDiffGroup;

// Encodings without a case of their own count as PWM curves, so a new kind of point needs a case
// here to be grouped apart.
MapDiffGroup pointGroup(const FieldRow& f) {
    switch (f.file.encoding) {
        case Encoding::ShiftPoint:
            return G::ShiftMap;
        case Encoding::RpmPoint:
            return G::RpmMap;
        case Encoding::OilPoint:
            return G::OilCurve;
        default:
            return G::PwmCurve;
    }
}

const PointShow& pointShow(const FieldRow& f) {
    // The std::string makes this compare the characters; two const char pointers would compare
    // addresses. A points row with no entry in kPointShows ends in the throw below, so it cannot
    // be silently left out of the comparison.
    for (const PointShow& s : kPointShows) {
        if (std::string(f.key) == s.key) return s;
    }
    throw std::logic_error(std::string("the points of ") + f.key + " are not compared");
}

// "Make Digital" holds the channels 6..9 in bits 0..3; other bits are kept as the byte they make.
Value makeDigitalValue(int bits) {
    std::string channels;
    for (int channel = 6; channel <= 9; ++channel) {
        if (maskBit(bits, channel - 6))
            channels += (channels.empty() ? "CH" : ", CH") + formatInt(channel);
    }
    if (channels.empty()) channels = "none";
    // Bits above the four channels are shown as the whole byte, so values that differ just there
    // do not read alike: 5 is "CH6, CH8", 19 is "CH6, CH7 (byte 19)" and 16 is "none (byte 16)".
    if (bits & ~0xF) channels += " (byte " + formatInt(bits) + ")";
    return {formatInt(bits), channels};
}

// Gathers the differences in `items`, in the order setting() is called for the rows. Both models
// are held by reference and must outlive the object; the control settings are copied.
class Differ {
public:
    Differ(const TuningModel& a, const ControlSettings& sa, const TuningModel& b,
           const ControlSettings& sb)
        : m_a(a), m_b(b), m_sa(sa), m_sb(sb) {}

    void setting(const FieldRow& f) {
        switch (f.format) {
            case FieldFormat::Lines: {
                // The number of lines comes from the file's layout and not from the models, so a
                // line missing from one model is still visited and reported.
                const bool shift = f.file.encoding == Encoding::ShiftPoint;
                const int lineCount = shift ? kShiftMapLineCount : kRpmMapLineCount;
                for (int line = 0; line < lineCount; ++line) {
                    const std::string name =
                        std::string(f.label) + ", " +
                        (shift ? shiftLineName(line)
                               : std::string(line == 0 ? "upshift line" : "downshift line"));
                    linePoints(f, line, shift ? shiftMapLinePoints(line) : kRpmMapLinePoints, name);
                }
                break;
            }
            case FieldFormat::Points:
                // A stored dot takes two bytes here, so half the field's length in the file is the
                // number of dots: 20 bytes make 10 dots.
                points(f, m_a.*f.points, m_b.*f.points, static_cast<int>(f.file.length / 2),
                       f.label);
                break;
            case FieldFormat::GearButtons: {
                const int a = f.modelIntIn(m_a, 0), b = f.modelIntIn(m_b, 0);
                add(G::Setting, f, {formatInt(a), formatInt(a)}, {formatInt(b), formatInt(b)});
                break;
            }
            case FieldFormat::Bits:
                // Off the Solenoids page a bits row is taken as the "Make Digital" mask and
                // compared as one setting; on that page it is split into table cells.
                if (f.page != FieldPage::Solenoids) {
                    add(G::Setting, f, makeDigitalValue(f.modelIntIn(m_a, 0)),
                        makeDigitalValue(f.modelIntIn(m_b, 0)));
                    break;
                }
                for (int row = 0; row < solenoidRowCount; ++row) {
                    const auto r = static_cast<SolenoidRow>(row);
                    // The row masks hold CH1 to CH8; the CH9 column has a row of its own.
                    const bool ch9 = std::string(f.key) == "channel9Masks";
                    for (int channel = ch9 ? 9 : 1; channel <= (ch9 ? 9 : 8); ++channel) {
                        add(G::SolenoidTable,
                            std::string("Solenoid table, ") + kSolenoidRowLabels[row] + ", CH" +
                                formatInt(channel),
                            tickValue(m_a.solenoids.isSet(r, channel)),
                            tickValue(m_b.solenoids.isSet(r, channel)));
                        // add() appends nothing for an equal cell, so the last item may belong to
                        // an earlier one. A channel of 0 marks an item not yet filled in: if CH3
                        // differs and CH4 does not, the last item already carries channel 3 and is
                        // left alone. The group test keeps out settings, whose channel is 0 too.
                        if (!items.empty() && items.back().solenoidChannel == 0 &&
                            items.back().group == G::SolenoidTable) {
                            items.back().solenoidRow = row;
                            items.back().solenoidChannel = channel;
                        }
                    }
                }
                break;
            default:
                add(G::Setting, f, settingValue(f, m_sa), settingValue(f, m_sb));
                break;
        }
    }

    std::vector<MapDiffItem> items;

private:
    void add(MapDiffGroup group, std::string name, const Value& a, const Value& b) {
        if (a.key == b.key) return;
        items.push_back({group, std::move(name), a.shown, b.shown, {}, nullptr});
    }
    // A setting: named by label and page, with its control where one holds it.
    void add(MapDiffGroup group, const FieldRow& f, const Value& a, const Value& b) {
        if (a.key == b.key) return;
        // The item keeps the address of `f`, so the row must live as long as the returned items
        // do; a row copied into a local would leave `field` dangling.
        items.push_back(
            {group, fieldDisplayName(f), a.shown, b.shown, f.inControl() ? f.control : "", &f});
    }

    // Points the file keeps of one line; a list shorter than that shows "(none)".
    void linePoints(const FieldRow& f, int line, int count, const std::string& name) {
        // A static empty list gives both branches below an object to refer to, so no list is
        // copied and the reference stays valid during the call.
        static const PointList kNoLine;
        const LineSet& a = m_a.*f.lines;
        const LineSet& b = m_b.*f.lines;
        points(f, line < static_cast<int>(a.size()) ? a[line] : kNoLine,
               line < static_cast<int>(b.size()) ? b[line] : kNoLine, count, name);
    }

    void points(const FieldRow& f, const PointList& a, const PointList& b, int count,
                const std::string& label) {
        const PointShow& show = pointShow(f);
        const PointUnits& units = *show.units;
        for (int i = 0; i < count; ++i) {
            const bool inA = i < static_cast<int>(a.size());
            const bool inB = i < static_cast<int>(b.size());
            const StoredPoint storedA = inA ? units.stored(a[i]) : StoredPoint{};
            const StoredPoint storedB = inB ? units.stored(b[i]) : StoredPoint{};
            // Presence is compared as well as bytes: a missing dot has the placeholder 0, 0, 0,
            // which would otherwise equal a real dot stored as zeros. A dot missing on both sides
            // is no difference.
            if (inA == inB && storedA == storedB) continue;
            const auto shown = [&](bool in, const StoredPoint& stored) {
                return in ? units.shown(i, stored) : std::string("(none)");
            };
            items.push_back({pointGroup(f),
                             show.name(label, i),
                             shown(inA, storedA),
                             shown(inB, storedB),
                             {},
                             nullptr});
        }
    }

    const TuningModel& m_a;
    const TuningModel& m_b;
    ControlSettings m_sa;
    ControlSettings m_sb;
};

/** How the summary counts each group, in the order it lists them. */
struct GroupNoun {
    // A group without an entry in the table below would still be counted in the summary's total
    // but not named in its list.
    MapDiffGroup group;
    const char* one;
    const char* many;
};
constexpr GroupNoun kGroupNouns[] = {
    {G::Setting, "setting", "settings"},
    {G::ShiftMap, "shift map point", "shift map points"},
    {G::RpmMap, "RPM map point", "RPM map points"},
    {G::PwmCurve, "PWM curve point", "PWM curve points"},
    {G::OilCurve, "oil curve point", "oil curve points"},
    {G::SolenoidTable, "solenoid table cell", "solenoid table cells"},
};

}  // namespace

std::vector<MapDiffItem> diffMaps(const TuningModel& modelA, const ControlSettings& settingsA,
                                  const TuningModel& modelB, const ControlSettings& settingsB) {
    // The rows of the classic bytes come first and the extension's rows after them, which sets the
    // order of the result. A row that cannot be compared throws std::logic_error instead of being
    // skipped.
    Differ differ(modelA, settingsA, modelB, settingsB);
    for (const FieldRow* f : fieldsInFileOrder()) differ.setting(*f);
    // The settings the extension block keeps after the classic bytes.
    for (const FieldRow* f : extensionFields()) differ.setting(*f);
    // The explicit move is needed because `items` is a member of a local object, and returning a
    // member would otherwise copy the vector.
    return std::move(differ.items);
}

std::string mapDiffLine(const MapDiffItem& item) {
    return item.name + ": " + item.valueA + " -> " + item.valueB;
}

std::string mapDiffSummary(const std::vector<MapDiffItem>& items) {
    if (items.empty()) return "The two maps are equal.";
    std::string parts;
    for (const GroupNoun& g : kGroupNouns) {
        int n = 0;
        // One pass over the items per group puts the parts in the table's order, whatever order
        // the items have. Two settings and one shift point give "3 items differ: 2 settings, 1
        // shift map point."
        for (const MapDiffItem& item : items) n += item.group == g.group ? 1 : 0;
        if (n == 0) continue;
        parts += (parts.empty() ? "" : ", ") + formatInt(n) + " " + (n == 1 ? g.one : g.many);
    }
    return formatInt(static_cast<int>(items.size())) +
           (items.size() == 1 ? " item differs: " : " items differ: ") + parts + ".";
}
