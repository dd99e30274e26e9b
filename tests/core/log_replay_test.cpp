// SPDX-License-Identifier: GPL-3.0-or-later
// Logs of `tcu-cli log` read back for replaying: rows written by the CSV writer come back as the
// values the streams deliver, files of any other shape are refused by file and line, and the
// replay clock hands out the due rows at 1x, 4x and 16x, after a seek and while paused.

#include "live/log_replay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "live/live_csv.h"

namespace {

using namespace std::chrono_literals;

// Starts from an all-zero frame and sets just the listed bytes, so a case names only what matters
// to it. The values go through decodeLiveFrame, which makes the expected side of a comparison what
// a real frame would give.
LiveValues liveValuesOf(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    LiveFrameBytes frame{};
    for (const auto& [offset, value] : bytes) frame[offset] = value;
    return decodeLiveFrame(frame);
}

// Used for failure messages. Brackets keep empty readouts visible, and the raw gear code is added
// because different codes can show the same text. Each call has a blink state of its own, so
// describing one row cannot affect the description of the next.
std::string describe(const LiveValues& v) {
    LiveBlinkState blink;
    std::string text;
    for (const std::string& t : liveReadouts(v, LiveUnits{}, blink).texts) text += "[" + t + "]";
    return text + " gear code " + std::to_string(v.liveGear);
}

TEST(LogReplay, LiveRowsComeBackAsTheDecodedValues) {
    // The times are 0, 0.25, 0.25 and 1.5. They are exact both in binary and in the three decimals
    // of the log, which is why the loop below can compare them with plain equality.
    const std::vector<std::pair<double, LiveValues>> rows = {
        {0.0, LiveValues{}},
        {0.25, liveValuesOf({{2, 255},  {3, 12},    {4, 'D'},  {5, 0x50}, {7, ','},  {8, '"'},
                             {9, 0x0C}, {10, 0x1E}, {11, 150}, {12, 40},  {13, 210}, {14, 90},
                             {17, 60},  {18, 1},    {19, 44},  {20, 1},   {22, 50},  {24, 20},
                             {25, 1},   {29, 128},  {30, '4'}})},
        // Equal times: two frames completed by one read.
        {0.25, liveValuesOf({{3, 0xF6}, {5, 0xFB}, {7, 0xE9}, {8, 'O'}, {16, 255}, {17, 255}})},
        {1.5, liveValuesOf({{5, 3},
                            {18, 255},
                            {19, 255},
                            {21, 0},
                            {22, 1},
                            {23, 1},
                            {24, 255},
                            {26, 12},
                            {27, 34},
                            {28, 0}})},
    };
    std::string csv = liveCsvHeader();
    for (const auto& [time, values] : rows) csv += liveCsvRow(time, values);

    const ReplayLoad load = parseReplayLog(csv, "drive.csv");
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(load.log.kind, ReplayKind::Live);
    // Both counts are asserted, not just expected, because the loop below indexes times and live
    // by the row numbers of the written list.
    ASSERT_EQ(load.log.rows(), rows.size());
    ASSERT_EQ(load.log.live.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(load.log.times[i], rows[i].first) << "row " << i;
        EXPECT_EQ(load.log.live[i], rows[i].second)
            << "row " << i << "\nexpected " << describe(rows[i].second) << "\nactual   "
            << describe(load.log.live[i]);
    }
    EXPECT_EQ(load.log.duration(), 1.5);
}

// Gear codes 10 to 31 all show nothing; they come back as one of them and show the same.
TEST(LogReplay, GearCodesThatShowNothingComeBackShowingNothing) {
    // 0x15 is 21, inside the range 10 to 31. The text for such a gear does not tell which code it
    // was, so the test compares what is shown and not the code itself.
    const LiveValues written = liveValuesOf({{5, 0x15}});
    const ReplayLoad load =
        parseReplayLog(liveCsvHeader() + liveCsvRow(0, written), "control-gear.csv");
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(gearText(load.log.live[0].liveGear), "");
    // The lower bound matters: a code below 10 is a gear number and would show as one.
    EXPECT_GE(load.log.live[0].liveGear, 10);
}

TEST(LogReplay, GraphRowsComeBackAsTheirChannelValues) {
    // Works like liveValuesOf but on the raw graph sample: bytes that are not listed stay zero.
    auto sampleOf = [](std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
        GraphSample d{};
        for (const auto& [index, value] : bytes) d[index] = value;
        return d;
    };
    // The second high sample puts 1 and 200 in bytes 14 and 15, which makes 1 x 255 + 200 = 455,
    // and 255 in both RPM bytes, which makes 65280. The last one writes its low byte as 257 - 255,
    // which is 2.
    const std::vector<GraphSample> samples = {
        GraphSample{},
        sampleOf({{0, 45}, {1, 12}, {2, 10}, {4, 50}, {15, 250}, {7, 100}, {11, 75}}),
        // Ratio 455 is logged as 4 (400); RPM 255 x 255 + 255.
        sampleOf({{0, 255},
                  {1, 255},
                  {2, 255},
                  {4, 255},
                  {14, 1},
                  {15, 200},
                  {5, 1},
                  {6, 2},
                  {8, 3},
                  {10, 4},
                  {12, 5},
                  {13, 6}}),
        sampleOf({{14, 0}, {15, 257 - 255}, {3, 99}, {9, 99}}),
    };
    std::string csv = graphCsvHeader();
    for (size_t i = 0; i < samples.size(); ++i) csv += graphCsvRow(0.1 * i, samples[i]);

    const ReplayLoad load = parseReplayLog(csv, "graph.csv");
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(load.log.kind, ReplayKind::Graph);
    ASSERT_EQ(load.log.graph.size(), samples.size());
    // Raw samples are not compared, since a ratio of 455 comes back as 400 and so has other bytes.
    // Both rows are formatted with time 0, which leaves the channel columns as the only thing that
    // can differ.
    for (size_t i = 0; i < samples.size(); ++i) {
        // The log holds channel values; each replayed sample must plot and log the same.
        EXPECT_EQ(graphCsvRow(0, load.log.graph[i]), graphCsvRow(0, samples[i])) << "row " << i;
        EXPECT_EQ(graphChannelValues(load.log.graph[i]), graphChannelValues(samples[i]))
            << "row " << i;
    }
}

TEST(LogReplay, SpreadsheetManners) {
    const std::string row = liveCsvRow(0.5, liveValuesOf({{2, 40}, {3, 20}}));
    std::string crlf = liveCsvHeader() + row;
    // The insert pushes the line feed from at to at + 1, so the search goes on at at + 2. Starting
    // at at + 1 would find the same line feed again and the loop would never end.
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    // Every text holds the same single row, so one set of checks serves all cases. The quoted case
    // swaps the first five characters, 0.500, for the same number in quotes; the case before it
    // cuts off only the final line feed.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"CR LF line ends", crlf},
        {"a byte order mark", "\xEF\xBB\xBF" + liveCsvHeader() + row},
        {"empty lines", liveCsvHeader() + "\n" + row + "\n\n"},
        {"no line end after the last row", liveCsvHeader() + row.substr(0, row.size() - 1)},
        {"a quoted number", liveCsvHeader() + "\"0.500\"" + row.substr(5)},
    };
    for (const auto& c : cases) {
        const ReplayLoad load = parseReplayLog(c.text, "sheet.csv");
        ASSERT_TRUE(load.ok) << c.what << ": " << load.error;
        // Has to stop the test on failure, because the checks below read row 0.
        ASSERT_EQ(load.log.rows(), 1u) << c.what;
        EXPECT_EQ(load.log.times[0], 0.5) << c.what;
        EXPECT_EQ(load.log.live[0].liveSpeed, 40) << c.what;
        EXPECT_EQ(load.log.live[0].liveTps, 20) << c.what;
    }
}

// A live row with one field replaced (columns as in the header, time_s is 0).
std::string liveRowWith(size_t column, const std::string& field) {
    // The row is logged at 1.0 s, the same time as the good row in the refusal test. Putting it
    // after that row keeps the times in order unless column 0 is the one replaced.
    std::string row = liveCsvRow(1.0, LiveValues{});
    // Takes off the line feed so that it does not end up in the last field; the return puts it
    // back.
    row.pop_back();
    std::vector<std::string> fields;
    // Splits at every comma without regard to quotes, which suits a row of default values. For the
    // last field comma is npos, and substr cuts the oversized length down to the end of the row,
    // so the field is stored before the loop breaks.
    for (size_t start = 0;;) {
        const size_t comma = row.find(',', start);
        fields.push_back(row.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A column number beyond the row throws here instead of writing outside the vector.
    fields.at(column) = field;
    std::string out;
    for (const std::string& f : fields) out += (out.empty() ? "" : ",") + f;
    return out + "\n";
}

TEST(LogReplay, FilesOfAnotherShapeAreRefusedByFileAndLine) {
    const std::string header = liveCsvHeader();
    const std::string good = liveCsvRow(1.0, LiveValues{});
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty file", "", "Cannot replay \"bad.csv\": the file is empty."},
        {"header only", header,
         "Cannot replay \"bad.csv\": the file holds no rows after its header."},
        {"a map file", std::string("\x01\x02\x03,\x04\n", 6),
         "Cannot replay \"bad.csv\": line 1 is not the header of a Graph page log "
         "(x,speed_kmh,tps_pct,...,time_s) nor the one tcu-cli log writes "
         "(time_s,speed_kmh,tps_pct,gear,... for live data, time_s,speed_kmh,tps_pct,rpm,... for "
         "graph data)."},
        {"the log window's text", "137,45,12,2600,2.5,0,0,0,0,0,0,0,0,\n",
         "line 1 is not the header"},
        {"a column missing", header + good.substr(0, good.rfind(',')) + "\n",
         "Cannot replay \"bad.csv\": line 2: 19 fields where the header has 20."},
        {"a word for a number", header + good + liveRowWith(2, "fast"),
         "Cannot replay \"bad.csv\": line 3: tps_pct is \"fast\", not a whole number from -128 "
         "to 127."},
        {"speed beyond the stream's 250", header + liveRowWith(1, "251"),
         "line 2: speed_kmh is \"251\", not a whole number from 0 to 250."},
        {"a decimal where a whole number goes", header + liveRowWith(8, "3090.5"),
         "line 2: rpm is \"3090.5\", not a whole number from 0 to 65280."},
        {"an exponent", header + liveRowWith(17, "1e3"),
         "line 2: line_comp_pct is \"1e3\", not a number from -652.8 to 652.8."},
        {"two characters for one", header + liveRowWith(4, "DR"),
         "line 2: gear_lever is \"DR\", not one character."},
        {"gear 12 as a number", header + liveRowWith(3, "12"),
         "line 2: gear is \"12\", not a gear number below 10 or one character."},
        {"a negative time", header + liveRowWith(0, "-1.000"),
         "line 2: time_s is \"-1.000\", not a number of seconds."},
        {"times going back", header + good + liveRowWith(0, "0.900"),
         "Cannot replay \"bad.csv\": line 3: the time goes back from 1.000 s to 0.900 s; rows "
         "must stay in the order they were logged."},
        {"a quote never closed", header + "\"1.000,0\n" + good,
         "Cannot replay \"bad.csv\": line 2: a quoted field is not closed."},
        {"a graph row under a live header", header + graphCsvRow(0, GraphSample{}),
         "line 2: 13 fields where the header has 20."},
        {"a graph ratio beyond 4", graphCsvHeader() + "0.000,0,0,0,4.01,0,0,0,0,0,0,0,0\n",
         "line 2: ratio is \"4.01\", not a number from 0 to 4."},
    };
    for (const auto& c : cases) {
        const ReplayLoad load = parseReplayLog(c.text, "bad.csv");
        EXPECT_FALSE(load.ok) << c.what;
        EXPECT_EQ(load.log.rows(), 0u) << c.what << ": nothing is kept of a refused file";
        EXPECT_NE(load.error.find(c.message), std::string::npos)
            << c.what << "\nexpected " << c.message << "\nactual   " << load.error;
    }
}

TEST(LogReplay, LoadNamesAFileThatCannotBeRead) {
    const ReplayLoad missing = loadReplayLog("no-such-folder/drive.csv");
    EXPECT_FALSE(missing.ok);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message. The reason that follows the prefix is left open.
    EXPECT_EQ(missing.error.rfind("Cannot replay \"no-such-folder/drive.csv\": ", 0), 0u)
        << missing.error;

    const std::string path = ::testing::TempDir() + "log_replay_test.csv";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is loaded. Binary mode keeps the line feeds as written on Windows.
    std::ofstream(path, std::ios::binary) << liveCsvHeader() << liveCsvRow(2.0, LiveValues{});
    const ReplayLoad read = loadReplayLog(path);
    // Expected and not asserted, so that a failure still reaches the removal of the file below.
    EXPECT_TRUE(read.ok) << read.error;
    // The only row is at 2.0 s, so the duration is the time of the last row counted from 0, not
    // the span between the first row and the last.
    EXPECT_EQ(read.log.duration(), 2.0);
    std::remove(path.c_str());
}

TEST(LogReplay, GraphSampleForEveryChannelTakesItsOwnBytes) {
    // Each channel at a value of its own: the sample built for them reads back the same.
    GraphChannelValues values{};
    // Distinct values make a channel that reads or overwrites the bytes of another show up as a
    // mismatch.
    for (int i = 0; i < kGraphChannelCount; ++i) values[i] = 10 + i;
    // The two large values need both of their bytes: 65280 is 255 x 255 + 255, and 399 is 1 x 255
    // + 144.
    values[2] = 65280;
    values[3] = 399;
    EXPECT_EQ(graphChannelValues(graphSampleFor(values)), values);
}

// One step of a replay: what the user or the timer does, then where the clock stands.
struct ClockStep {
    const char* what;
    enum { Advance, Seek, Speed, Pause, Resume } action;
    // Wall-clock seconds for Advance, a position in the recording in seconds for Seek, the factor
    // for Speed; Pause and Resume ignore it.
    double amount;
    double position;
    size_t firstDue, endDue;  ///< rows due after the step's advance (equal: none)
};

// Rounds instead of truncating: a product that lands just below a whole number would otherwise
// lose a microsecond, and the clock could stop short of a row that should be due.
std::chrono::microseconds wall(double seconds) {
    return std::chrono::microseconds(std::llround(seconds * 1e6));
}

// All steps run on one clock, so each expectation depends on the steps before it, and a new step
// in the middle of a list can change the later ones.
void runSteps(const std::vector<double>& times, const std::vector<ClockStep>& steps) {
    ReplayClock clock(times);
    for (const ClockStep& s : steps) {
        ReplayRows due;
        switch (s.action) {
            case ClockStep::Advance:
                due = clock.advance(wall(s.amount));
                break;
            case ClockStep::Seek:
                clock.seek(s.amount);
                // Advancing by zero moves no time but collects the rows the seek has made due. The
                // other actions without a time of their own are read out the same way.
                due = clock.advance({});
                break;
            case ClockStep::Speed:
                clock.setSpeed(static_cast<int>(s.amount));
                due = clock.advance({});
                break;
            case ClockStep::Pause:
                clock.pause();
                due = clock.advance({});
                break;
            case ClockStep::Resume:
                clock.resume();
                due = clock.advance({});
                break;
        }
        EXPECT_DOUBLE_EQ(clock.position(), s.position) << s.what;
        EXPECT_EQ(due.begin, s.firstDue) << s.what;
        EXPECT_EQ(due.end, s.endDue) << s.what;
    }
}

// Rows every half second from 0 to 10 s.
std::vector<double> halfSeconds() {
    // Gives 21 rows, with row i at i / 2 seconds: row 7 is at 3.5 s and row 20 at 10 s.
    std::vector<double> times;
    for (int i = 0; i <= 20; ++i) times.push_back(0.5 * i);
    return times;
}

TEST(ReplayClock, PaceAtEachSpeed) {
    for (int speed : kReplaySpeeds) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        // 0.1 s of wall time moves 0.1 x speed seconds of recording.
        ReplayClock clock(halfSeconds());
        clock.setSpeed(speed);
        EXPECT_EQ(clock.speed(), speed);
        // Number of rows handed out so far, which is also the index where the next range must
        // begin.
        size_t shown = 0;
        for (int tick = 1; tick <= 10; ++tick) {
            const ReplayRows due = clock.advance(100ms);
            // The position stops at the last row: at 16x the seventh tick would reach 11.2 s and
            // is held at 10.
            const double expected = std::min(tick * speed / 10.0, 10.0);
            EXPECT_NEAR(clock.position(), expected, 1e-9) << "tick " << tick;
            if (!due.empty()) {
                EXPECT_EQ(due.begin, shown) << "no row is skipped or handed out twice";
                shown = due.end;
                EXPECT_LE(halfSeconds()[due.newest()], clock.position() + 1e-9);
            }
            // Counts the rows up to the expected position, plus one for the row at 0. At 4x the
            // third tick stands at 1.2 s: 1.2 / 0.5 is 2.4, cut to 2, so 3 rows are out. The small
            // addend keeps a quotient just below a whole number from losing a row.
            EXPECT_EQ(shown, static_cast<size_t>(expected / 0.5 + 1e-9) + 1) << "tick " << tick;
        }
    }
}

TEST(ReplayClock, SeekPauseAndTheEnd) {
    // Due rows are half-open ranges. A quarter second at 4x moves from 4.0 to 5.0 s and gives 9 to
    // 11, the rows at 4.5 and 5.0. A seek hands out just the newest row at or before its target,
    // so going to 3.7 gives row 7 alone and the rows passed over are never due. The pace then goes
    // on with row 8.
    runSteps(halfSeconds(),
             {
                 {"the row at 0 is due at once", ClockStep::Advance, 0, 0, 0, 1},
                 {"0.4 s reach no new row", ClockStep::Advance, 0.4, 0.4, 1, 1},
                 {"0.1 s more reach the row at 0.5", ClockStep::Advance, 0.1, 0.5, 1, 2},
                 {"seek to 3.7 shows the row at 3.5", ClockStep::Seek, 3.7, 3.7, 7, 8},
                 {"then the pace goes on from there", ClockStep::Advance, 0.3, 4.0, 8, 9},
                 {"4x", ClockStep::Speed, 4, 4.0, 9, 9},
                 {"0.25 s at 4x", ClockStep::Advance, 0.25, 5.0, 9, 11},
                 {"paused", ClockStep::Pause, 0, 5.0, 11, 11},
                 {"wall time passes, the position stays", ClockStep::Advance, 3, 5.0, 11, 11},
                 {"seek while paused shows that row", ClockStep::Seek, 1.0, 1.0, 2, 3},
                 {"back to the start", ClockStep::Seek, 0, 0, 0, 1},
                 {"before the start is the start", ClockStep::Seek, -5, 0, 0, 1},
                 {"beyond the end is the end", ClockStep::Seek, 99, 10, 20, 21},
                 {"play at the end starts again", ClockStep::Resume, 0, 0, 0, 1},
                 {"16x runs to the end and stops there", ClockStep::Speed, 16, 0, 1, 1},
                 {"1 s at 16x", ClockStep::Advance, 1, 10, 1, 21},
                 {"nothing after the end", ClockStep::Advance, 1, 10, 21, 21},
                 {"a speed not offered is 1x", ClockStep::Speed, 3, 10, 21, 21},
             });
}

TEST(ReplayClock, FirstRowLaterThanTheStart) {
    // Playing over equal times hands out both rows together, while a seek past them gives only the
    // later one, row 1. A seek to before the first row has nothing to show, so its range is empty.
    runSteps({1.2, 1.2, 2.0}, {
                                  {"nothing before 1.2 s", ClockStep::Advance, 1.0, 1.0, 0, 0},
                                  {"both rows at 1.2", ClockStep::Advance, 0.2, 1.2, 0, 2},
                                  {"seek before the first row", ClockStep::Seek, 0.5, 0.5, 0, 0},
                                  {"seek onto equal times", ClockStep::Seek, 1.5, 1.5, 1, 2},
                              });
}

TEST(ReplayClock, StatusText) {
    // Seconds are cut, not rounded: 100.9 shows as 1:40 and, after the advance, 12.7 as 0:12. The
    // speed is left out of the text at 1x.
    ReplayClock clock({0, 100.9});
    EXPECT_EQ(replayStatusText("drive.csv", clock), "Replaying drive.csv 0:00 / 1:40");
    clock.advance(12700ms);
    EXPECT_EQ(replayStatusText("drive.csv", clock), "Replaying drive.csv 0:12 / 1:40");
    clock.setSpeed(4);
    // The expected text below spells the multiplication sign as its two UTF-8 bytes. The position
    // stays at 0:12, since neither the speed nor the pause moves the clock.
    clock.pause();
    EXPECT_EQ(replayStatusText("drive.csv", clock),
              "Replaying drive.csv 0:12 / 1:40 at 4\xC3\x97 (paused)");
    // From one hour on the minutes are padded to two digits; below that, as in 1:40, they are not.
    EXPECT_EQ(replayTimeText(3 * 3600 + 5 * 60 + 9.99), "3:05:09");
}

}  // namespace
