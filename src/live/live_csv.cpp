// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/live_csv.h"

#include <cstdio>
#include <functional>

#include "model/numeric_fields.h"

namespace {

// One column of the live log: its heading and how its field is made.
struct LiveColumn {
    // Goes into the header line as it stands, without csvField, so it must hold no comma or quote.
    const char* heading;
    // Returns text ready for the row: liveCsvRow adds nothing but the comma, so quoting is the
    // field's own job.
    std::function<std::string(const LiveValues&)> field;
};

std::string character(uint8_t code) {
    return csvField(indicatorText(code));
}

// The one list behind both the header and the rows, so a column added here appears in both at the
// same place. It is built on the first call and kept for the rest of the run, which makes the
// returned reference safe to hold.
const std::vector<LiveColumn>& liveColumns() {
    static const std::vector<LiveColumn> columns = {
        {"speed_kmh", [](const LiveValues& v) { return formatInt(v.liveSpeed); }},
        {"tps_pct", [](const LiveValues& v) { return formatInt(v.liveTps); }},
        {"gear", [](const LiveValues& v) { return csvField(gearText(v.liveGear)); }},
        {"gear_lever", [](const LiveValues& v) { return character(v.gearLever); }},
        {"driving_mode", [](const LiveValues& v) { return character(v.drivingMode); }},
        {"overdrive", [](const LiveValues& v) { return character(v.overdrive); }},
        {"low_range", [](const LiveValues& v) { return character(v.lowRange); }},
        {"rpm", [](const LiveValues& v) { return formatInt(v.rpm); }},
        {"tc", [](const LiveValues& v) { return formatInt(v.torqueConverter); }},
        {"selector1_raw", [](const LiveValues& v) { return formatInt(v.selectorReading[0]); }},
        {"selector2_raw", [](const LiveValues& v) { return formatInt(v.selectorReading[1]); }},
        {"selector3_raw", [](const LiveValues& v) { return formatInt(v.selectorReading[2]); }},
        {"selector4_raw", [](const LiveValues& v) { return formatInt(v.selectorReading[3]); }},
        {"oil_temp_c", [](const LiveValues& v) { return formatInt(v.oilTemperature); }},
        {"oil_sensor_raw", [](const LiveValues& v) { return formatInt(v.oilSensorRaw); }},
        {"oil_sensor_v",
         [](const LiveValues& v) { return formatFloat(oilSensorVolts(v.oilSensorRaw)); }},
        {"line_comp_pct", [](const LiveValues& v) { return formatFloat(v.lineCompensation); }},
        {"converter_comp_pct",
         [](const LiveValues& v) { return formatFloat(v.converterCompensation); }},
        {"accumulator_comp_pct",
         [](const LiveValues& v) { return formatFloat(v.accumulatorCompensation); }},
    };
    return columns;
}

// Headings of the graph channels, in channel order.
const char* const kGraphHeadings[kGraphChannelCount] = {
    "speed_kmh", "tps_pct", "rpm",     "ratio",   "ch1_pct", "ch2_pct",
    "ch3_pct",   "ch4_pct", "ch5_pct", "ch6_pct", "ch7_pct", "ch8_pct"};

}  // namespace

// A channel outside 0 to 11 gives an empty heading instead of a read past the table.
const char* graphCsvHeading(int channel) {
    return channel >= 0 && channel < kGraphChannelCount ? kGraphHeadings[channel] : "";
}

// Rounds to milliseconds and always writes three decimals, so 0.25 becomes "0.250".
std::string csvSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Text without a comma, quote or line break comes back unchanged, empty text included. Otherwise
// it is wrapped in quotes, so a comma inside it does not start a new column.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the text is doubled: a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string liveCsvHeader() {
    std::string line = "time_s";
    for (const LiveColumn& column : liveColumns()) line += std::string(",") + column.heading;
    return line + "\n";
}

// Walks the same list in the same order as liveCsvHeader; commas go before each field, so the row
// has no trailing one.
std::string liveCsvRow(double seconds, const LiveValues& values) {
    std::string line = csvSeconds(seconds);
    for (const LiveColumn& column : liveColumns()) line += "," + column.field(values);
    return line + "\n";
}

std::string graphCsvHeader() {
    std::string line = "time_s";
    for (const char* heading : kGraphHeadings) line += std::string(",") + heading;
    return line + "\n";
}

// Writes all twelve channels whatever is ticked, matching graphCsvHeader. The time comes first
// here, while a GraphLogRecord row starts with the sweep position and ends with the time. The
// ratio goes through graphValueText, so 250 is written as 2.5.
std::string graphCsvRow(double seconds, const GraphSample& sample) {
    const GraphChannelValues values = graphChannelValues(sample);
    std::string line = csvSeconds(seconds);
    for (int i = 0; i < kGraphChannelCount; ++i) line += "," + graphValueText(i, values[i]);
    return line + "\n";
}
