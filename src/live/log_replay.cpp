// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/log_replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "live/live_csv.h"
#include "platform/atomic_file.h"

namespace {

// Largest two-byte number of a frame: 255 x 255 + 255.
constexpr int kMaxPair = 65280;
// Longest time taken: a year of logging.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;

// One record of the file with the line it starts on.
struct Record {
    size_t line = 0;
    std::vector<std::string> fields;
};

// Reads CSV text one record at a time, reusing the record's storage. Quoted fields may hold
// commas, doubled quotes and line ends; "\r\n" counts as one line end; empty lines are skipped.
class RecordReader {
public:
    explicit RecordReader(const std::string& text) : m_text(text) {
        // A UTF-8 byte order mark, as spreadsheets save one, is not part of the header.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_at = 3;
    }

    /** Lines starting with "#" are skipped from the next record on (a page log's notes). */
    void skipNotes(bool on) { m_skipNotes = on; }

    /** The next record; false at the end, or at a quoted field that is never closed (then
     *  unclosedLine() names the line it opened on). */
    bool next(Record& record) {
        while (m_at < m_text.size()) {
            if (m_skipNotes && m_text[m_at] == '#') {
                m_at = std::min(m_text.find('\n', m_at), m_text.size());
                if (m_at < m_text.size()) ++m_at, ++m_line;
                continue;
            }
            record.line = m_line;
            size_t count = 0;
            bool endOfRecord = false;
            while (!endOfRecord) {
                if (count == record.fields.size()) record.fields.emplace_back();
                std::string& field = record.fields[count++];
                field.clear();
                if (!readField(field)) return false;
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    ++m_at;
                } else {
                    if (m_at < m_text.size()) ++m_at, ++m_line;  // the '\n'
                    endOfRecord = true;
                    if (!field.empty() && field.back() == '\r') field.pop_back();
                }
            }
            record.fields.resize(count);
            if (count > 1 || !record.fields[0].empty()) return true;
        }
        return false;
    }
    size_t unclosedLine() const { return m_unclosedLine; }

private:
    // Reads one field up to the next ',' or line end.
    bool readField(std::string& field) {
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            const size_t openedOn = m_line;
            for (++m_at;; ++m_at) {
                if (m_at >= m_text.size()) {
                    m_unclosedLine = openedOn;
                    return false;
                }
                const char c = m_text[m_at];
                if (c == '"') {
                    if (m_at + 1 >= m_text.size() || m_text[m_at + 1] != '"') break;
                    ++m_at;  // a doubled quote stands for one
                }
                if (c == '\n') ++m_line;
                field += c;
            }
            ++m_at;  // the closing quote
        }
        const size_t end = std::min(m_text.find_first_of(",\n", m_at), m_text.size());
        field.append(m_text, m_at, end - m_at);
        m_at = end;
        return true;
    }

    const std::string& m_text;
    size_t m_at = 0;
    size_t m_line = 1;
    size_t m_unclosedLine = 0;
    bool m_skipNotes = false;
};

std::vector<std::string> headings(std::string header) {
    RecordReader reader(header);
    Record record;
    reader.next(record);
    return record.fields;
}

// Numbers as tcu-cli writes them: an optional '-', digits, for a decimal an optional '.' and
// digits. No exponent, no '+', no spaces; the locale plays no part.
bool plainNumber(const std::string& text, bool decimal) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && decimal && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

template <class T>
std::optional<T> parsed(const std::string& text, bool decimal) {
    if (!plainNumber(text, decimal)) return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A character read-out back to its code: nothing is a control code (0), a printable ASCII
// character itself, a Latin-1 letter in UTF-8 its code. Anything else is not a read-out.
std::optional<int> characterCode(const std::string& text) {
    if (text.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (text.size() == 1 && b0 >= 0x20 && b0 < 0x7F) return b0;
    if (text.size() == 2 && (b0 == 0xC2 || b0 == 0xC3)) {
        const auto b1 = static_cast<unsigned char>(text[1]);
        const int code = ((b0 & 0x1F) << 6) | (b1 & 0x3F);
        if ((b1 & 0xC0) == 0x80 && code >= 0xA0) return code;
    }
    return std::nullopt;
}

// The gear read-out back to liveGear: a number below 10 as itself, a printable character as
// its code; nothing stands for a control code (10, the first that shows nothing).
std::optional<int> gearCode(const std::string& text) {
    if (const auto number = parsed<int>(text, false)) {
        if (*number >= -128 && *number <= 9) return number;
        return std::nullopt;
    }
    if (text.empty()) return 10;
    const auto code = characterCode(text);
    if (code && *code < 0x80) return code;
    return std::nullopt;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// How a column's field is read and where its value goes.
enum class Kind { WholeNumber, Decimal, Character, Gear };

template <class Row>
struct Column {
    const char* heading;
    Kind kind;
    double min, max;
    std::function<void(Row&, double)> set;  ///< the value read; nothing for a checked-only field
};

using LiveColumn = Column<LiveValues>;
using GraphColumn = Column<GraphChannelValues>;

const std::vector<LiveColumn>& liveColumns() {
    auto selector = [](int i) {
        return [i](LiveValues& v, double x) { v.selectorReading[i] = static_cast<int>(x); };
    };
    auto whole = [](int LiveValues::*field) {
        return [field](LiveValues& v, double x) { v.*field = static_cast<int>(x); };
    };
    auto character = [](uint8_t LiveValues::*field) {
        return [field](LiveValues& v, double x) { v.*field = static_cast<uint8_t>(x); };
    };
    auto percent = [](float LiveValues::*field) {
        return [field](LiveValues& v, double x) { v.*field = static_cast<float>(x); };
    };
    static const std::vector<LiveColumn> columns = {
        {"speed_kmh", Kind::WholeNumber, 0, 250, whole(&LiveValues::liveSpeed)},
        {"tps_pct", Kind::WholeNumber, -128, 127, whole(&LiveValues::liveTps)},
        {"gear", Kind::Gear, -128, 127, whole(&LiveValues::liveGear)},
        {"gear_lever", Kind::Character, 0, 255, character(&LiveValues::gearLever)},
        {"driving_mode", Kind::Character, 0, 255, character(&LiveValues::drivingMode)},
        {"overdrive", Kind::Character, 0, 255, character(&LiveValues::overdrive)},
        {"low_range", Kind::Character, 0, 255, character(&LiveValues::lowRange)},
        {"rpm", Kind::WholeNumber, 0, kMaxPair, whole(&LiveValues::rpm)},
        {"tc", Kind::WholeNumber, 0, kMaxPair, whole(&LiveValues::torqueConverter)},
        {"selector1_raw", Kind::WholeNumber, 0, 255, selector(0)},
        {"selector2_raw", Kind::WholeNumber, 0, 255, selector(1)},
        {"selector3_raw", Kind::WholeNumber, 0, 255, selector(2)},
        {"selector4_raw", Kind::WholeNumber, 0, 255, selector(3)},
        {"oil_temp_c", Kind::WholeNumber, -255, 255, whole(&LiveValues::oilTemperature)},
        {"oil_sensor_raw", Kind::WholeNumber, 0, 255, whole(&LiveValues::oilSensorRaw)},
        // Follows from the raw reading; only checked.
        {"oil_sensor_v", Kind::Decimal, 0, 5, {}},
        {"line_comp_pct", Kind::Decimal, -kMaxPair / 100.0, kMaxPair / 100.0,
         percent(&LiveValues::lineCompensation)},
        {"converter_comp_pct", Kind::Decimal, -kMaxPair / 100.0, kMaxPair / 100.0,
         percent(&LiveValues::converterCompensation)},
        {"accumulator_comp_pct", Kind::Decimal, -kMaxPair / 100.0, kMaxPair / 100.0,
         percent(&LiveValues::accumulatorCompensation)},
    };
    return columns;
}

enum { kSpeed, kTps, kRpm, kRatio };

const std::vector<GraphColumn>& graphColumns() {
    auto channel = [](int i) {
        return [i](GraphChannelValues& v, double x) { v[i] = static_cast<int>(x); };
    };
    static const std::vector<GraphColumn> columns = [&] {
        std::vector<GraphColumn> c = {
            {"speed_kmh", Kind::WholeNumber, 0, 255, channel(kSpeed)},
            {"tps_pct", Kind::WholeNumber, 0, 255, channel(kTps)},
            {"rpm", Kind::WholeNumber, 0, kMaxPair, channel(kRpm)},
            // Logged as value / 100; back to whole hundredths.
            {"ratio", Kind::Decimal, 0, kMaxGraphRatio / 100.0,
             [](GraphChannelValues& v, double x) {
                 v[kRatio] = static_cast<int>(std::lround(x * 100));
             }},
        };
        static const char* const kChannels[] = {"ch1_pct", "ch2_pct", "ch3_pct", "ch4_pct",
                                                "ch5_pct", "ch6_pct", "ch7_pct", "ch8_pct"};
        for (int i = 0; i < 8; ++i)
            c.push_back({kChannels[i], Kind::WholeNumber, 0, 255, channel(kRatio + 1 + i)});
        return c;
    }();
    return columns;
}

std::string rangeText(double min, double max, bool decimal) {
    auto number = [decimal](double x) {
        char text[32];
        std::snprintf(text, sizeof text, decimal ? "%g" : "%.0f", x);
        return std::string(text);
    };
    return number(min) + " to " + number(max);
}

// The value of one field, or nothing when it is not what its column takes.
template <class Row>
std::optional<double> fieldValue(const Column<Row>& column, const std::string& text) {
    std::optional<double> value;
    switch (column.kind) {
        case Kind::WholeNumber:
            if (const auto x = parsed<int>(text, false)) value = *x;
            break;
        case Kind::Decimal:
            // Percentages are read as single precision, as the stream decodes them, so a
            // logged value comes back as the very same number.
            if (const auto x = parsed<float>(text, true)) value = *x;
            break;
        case Kind::Character:
            if (const auto x = characterCode(text)) value = *x;
            break;
        case Kind::Gear:
            if (const auto x = gearCode(text)) value = *x;
            break;
    }
    if (value && (*value < column.min || *value > column.max)) return std::nullopt;
    return value;
}

template <class Row>
std::string fieldProblem(const Column<Row>& column, const std::string& text) {
    std::string wanted;
    switch (column.kind) {
        case Kind::WholeNumber:
            wanted = "a whole number from " + rangeText(column.min, column.max, false);
            break;
        case Kind::Decimal:
            wanted = "a number from " + rangeText(column.min, column.max, true);
            break;
        case Kind::Character:
            wanted = "one character";
            break;
        case Kind::Gear:
            wanted = "a gear number below 10 or one character";
            break;
    }
    return std::string(column.heading) + " is " + quoted(text) + ", not " + wanted + ".";
}

// Where a row keeps its time: first in a tcu-cli log; last in a page log, whose first field is
// the sweep position.
enum class RowShape { TimeFirst, PositionFirstTimeLast };

// Reads the rows after the header into `log`; an empty string, or what is wrong and where.
template <class Row>
std::string readRows(RecordReader& reader, const std::vector<Column<Row>>& columns, RowShape shape,
                     ReplayLog& log, std::vector<Row>& rows) {
    const bool pageLog = shape == RowShape::PositionFirstTimeLast;
    const size_t fieldCount = columns.size() + (pageLog ? 2 : 1);
    const size_t timeField = pageLog ? fieldCount - 1 : 0;
    Record record;
    while (reader.next(record)) {
        const auto at = [&record] { return "line " + std::to_string(record.line) + ": "; };
        if (record.fields.size() != fieldCount) {
            return at() + std::to_string(record.fields.size()) + " fields where the header has " +
                   std::to_string(fieldCount) + ".";
        }
        const std::string& timeText = record.fields[timeField];
        const auto time = parsed<double>(timeText, true);
        if (!time || *time < 0 || *time > kMaxSeconds)
            return at() + "time_s is " + quoted(timeText) + ", not a number of seconds.";
        if (!log.times.empty() && *time < log.times.back()) {
            char previous[40];
            std::snprintf(previous, sizeof previous, "%.3f", log.times.back());
            return at() + "the time goes back from " + previous + " s to " + timeText +
                   " s; rows must stay in the order they were logged.";
        }
        if (pageLog) {
            const auto x = parsed<int>(record.fields[0], false);
            if (!x || *x < 0)
                return at() + "x is " + quoted(record.fields[0]) + ", not a whole number from 0.";
        }
        Row row{};
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string& text = record.fields[c + 1];
            const auto value = fieldValue(columns[c], text);
            if (!value) return at() + fieldProblem(columns[c], text);
            if (columns[c].set) columns[c].set(row, *value);
        }
        log.times.push_back(*time);
        rows.push_back(row);
    }
    if (reader.unclosedLine() > 0)
        return "line " + std::to_string(reader.unclosedLine()) + ": a quoted field is not closed.";
    return {};
}

// The channels named by a page log's column line "x,<channels in channel order>,time_s", or
// nothing when `fields` is no such line.
std::optional<GraphChannelMask> pageLogChannels(const std::vector<std::string>& fields) {
    if (fields.size() < 3 || fields.front() != "x" || fields.back() != "time_s") return {};
    GraphChannelMask channels{};
    int next = 0;
    for (size_t f = 1; f + 1 < fields.size(); ++f) {
        while (next < kGraphChannelCount && fields[f] != graphCsvHeading(next)) ++next;
        if (next == kGraphChannelCount) return {};
        channels[next++] = true;
    }
    return channels;
}

// A line as the Graph page's log box shows it: the sweep position and up to twelve values,
// each followed by a comma ("137,45,12,2600,2.5,0,0,0,0,0,0,0,0,").
bool isLogBoxLine(const std::vector<std::string>& fields) {
    if (fields.size() < 3 || fields.size() > kGraphChannelCount + 2 || !fields.back().empty())
        return false;
    for (size_t f = 0; f + 1 < fields.size(); ++f)
        if (!plainNumber(fields[f], true)) return false;
    return true;
}

std::vector<GraphColumn> graphColumnsOf(const GraphChannelMask& channels) {
    std::vector<GraphColumn> columns;
    for (int i = 0; i < kGraphChannelCount; ++i)
        if (channels[i]) columns.push_back(graphColumns()[i]);
    return columns;
}

std::string joined(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : ",") + csvField(f);
    return line;
}

}  // namespace

ReplayLoad parseReplayLog(const std::string& text, const std::string& fileName) {
    static const std::vector<std::string> liveHeadings = headings(liveCsvHeader());
    static const std::vector<std::string> graphHeadings = headings(graphCsvHeader());
    ReplayLoad load;
    RecordReader reader(text);
    // A page log may open with notes; a tcu-cli log starting so is read the same way.
    reader.skipNotes(true);
    Record header;
    std::string problem;
    std::vector<GraphChannelValues> channels;
    std::optional<GraphChannelMask> pageChannels;
    if (!reader.next(header)) {
        problem = reader.unclosedLine() > 0 ? "line " + std::to_string(reader.unclosedLine()) +
                                                  ": a quoted field is not closed."
                                            : "the file is empty.";
    } else if (header.fields == liveHeadings) {
        reader.skipNotes(false);
        load.log.kind = ReplayKind::Live;
        load.log.graphChannels = kLiveGraphChannels;
        problem = readRows(reader, liveColumns(), RowShape::TimeFirst, load.log, load.log.live);
    } else if (header.fields == graphHeadings) {
        reader.skipNotes(false);
        load.log.kind = ReplayKind::Graph;
        problem = readRows(reader, graphColumns(), RowShape::TimeFirst, load.log, channels);
    } else if ((pageChannels = pageLogChannels(header.fields))) {
        load.log.kind = ReplayKind::Graph;
        load.log.graphChannels = *pageChannels;
        problem = readRows(reader, graphColumnsOf(*pageChannels), RowShape::PositionFirstTimeLast,
                           load.log, channels);
    } else if (isLogBoxLine(header.fields)) {
        problem = "line " + std::to_string(header.line) +
                  " is not the header of a log but a line of the Graph page's log box: a log "
                  "saved without its column line and times, as older versions saved it, holds "
                  "no times to replay it by.";
    } else {
        problem = "line " + std::to_string(header.line) +
                  " is not the header of a Graph page log (x,speed_kmh,tps_pct,...,time_s) nor "
                  "the one tcu-cli log writes (" +
                  joined(liveHeadings).substr(0, 30) + "... for live data, " +
                  joined(graphHeadings).substr(0, 29) + "... for graph data).";
    }
    load.log.graph.reserve(channels.size());
    for (const GraphChannelValues& values : channels)
        load.log.graph.push_back(graphSampleFor(values));
    if (problem.empty() && load.log.rows() == 0)
        problem = "the file holds no rows after its header.";
    if (!problem.empty()) {
        load.error = "Cannot replay " + quoted(fileName) + ": " + problem;
        load.log = ReplayLog{};
        return load;
    }
    load.ok = true;
    return load;
}

GraphSample replayGraphSample(const ReplayLog& log, size_t row) {
    if (log.kind == ReplayKind::Graph) return log.graph[row];
    const LiveValues& live = log.live[row];
    GraphChannelValues values{};
    values[kSpeed] = live.liveSpeed;
    values[kTps] = live.liveTps;
    values[kRpm] = live.rpm;
    return graphSampleFor(values);
}

ReplayLoad loadReplayLog(const std::string& path) {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    const FileResult read = readWholeFile(path, kReplayLogReadLimit, bytes, size);
    if (!read.ok) {
        ReplayLoad load;
        load.error = "Cannot replay " + quoted(path) + ": " +
                     (read.reason.empty() ? "the file cannot be read" : read.reason) + ".";
        return load;
    }
    if (size > kReplayLogReadLimit) {
        ReplayLoad load;
        load.error = "Cannot replay " + quoted(path) + ": the file is larger than " +
                     std::to_string(kReplayLogReadLimit / (1024 * 1024)) + " MB.";
        return load;
    }
    return parseReplayLog(std::string(bytes.begin(), bytes.end()), path);
}

namespace {

int64_t microseconds(double seconds) {
    return std::isfinite(seconds) ? std::llround(std::clamp(seconds, 0.0, kMaxSeconds) * 1e6) : 0;
}

}  // namespace

ReplayClock::ReplayClock(const std::vector<double>& times) {
    m_times.reserve(times.size());
    for (double t : times) m_times.push_back(microseconds(t));
}

void ReplayClock::setSpeed(int factor) {
    const bool offered = std::find(std::begin(kReplaySpeeds), std::end(kReplaySpeeds), factor) !=
                         std::end(kReplaySpeeds);
    m_speed = offered ? factor : 1;
}

void ReplayClock::resume() {
    if (finished() && m_position >= end()) seek(0);
    m_paused = false;
}

void ReplayClock::seek(double seconds) {
    m_position = std::min(microseconds(seconds), end());
    // The row at or just before the position is due again; the ones after it are not yet.
    const auto after = std::upper_bound(m_times.begin(), m_times.end(), m_position);
    m_next = after == m_times.begin() ? 0 : static_cast<size_t>(after - m_times.begin()) - 1;
}

ReplayRows ReplayClock::advance(std::chrono::microseconds wall) {
    if (!m_paused && wall.count() > 0) {
        // A wall step of more than the recording cannot move the position further.
        const int64_t step = std::min<int64_t>(wall.count(), end()) * m_speed;
        m_position = std::min(m_position + step, end());
    }
    ReplayRows due{m_next, m_next};
    while (due.end < m_times.size() && m_times[due.end] <= m_position) ++due.end;
    m_next = due.end;
    return due;
}

std::string replayTimeText(double seconds) {
    const long long total =
        seconds > 0 && std::isfinite(seconds) ? static_cast<long long>(seconds) : 0;
    char text[40];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}

std::string replayStatusText(const std::string& fileName, const ReplayClock& clock) {
    std::string text = "Replaying " + fileName + " " + replayTimeText(clock.position()) + " / " +
                       replayTimeText(clock.duration());
    if (clock.speed() != 1) text += " at " + std::to_string(clock.speed()) + "\xC3\x97";
    if (clock.paused()) text += " (paused)";
    return text;
}
