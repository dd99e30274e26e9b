// SPDX-License-Identifier: GPL-3.0-or-later
// The Graph page's data: channel values and chart rows of a graph frame, the sweep, the log
// line of each plotted sample, the page-change rule, saving the log, and the stream bytes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "live/graph_log.h"
#include "live/stream_sequences.h"

static void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace {

// These are indexes into the channel values and the channel masks, so their order must match the
// one the graph code uses; it is also the column order of a log line.
enum { kSpeed, kTps, kRpm, kRatio, kCh1, kCh2, kCh3, kCh4, kCh5, kCh6, kCh7, kCh8 };

GraphSample sampleWith(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    GraphSample d{};
    // Bytes that are not listed stay 0, so a case shows the effect of just the bytes it names.
    for (const auto& [index, value] : bytes) d[index] = value;
    return d;
}

TEST(LiveGraph, ChannelValuesAndTheirChartRows) {
    struct Case {
        const char* name;
        GraphSample sample;
        int channel;
        int value;
        int y;
        std::string logged;
    };
    // Two-byte values weigh the high byte by 255: 10 x 255 + 50 = 2600, and 1 x 255 + 200 = 455,
    // which is then held at 400. Rows count downwards: speed 0 lies on 299 and 255 on 99, so 51
    // lies on 299 - 51 x 200 / 255 = 259. The pressure-like bytes are not in channel order, as CH6
    // comes from d6 and CH7 from d5. Rows are not limited to the chart, so CH8 at 255 gives -183.
    const Case cases[] = {
        {"RPM from d2 = 10, d4 = 50", sampleWith({{2, 10}, {4, 50}}), kRpm, 2600, 223, "2600"},
        {"ratio 455 is taken as 400", sampleWith({{14, 1}, {15, 200}}), kRatio, 400, 106, "4"},
        {"ratio 250", sampleWith({{15, 250}}), kRatio, 250, 181, "2.5"},
        {"ratio 233", sampleWith({{15, 233}}), kRatio, 233, 191, "2.33"},
        {"speed 255", sampleWith({{0, 255}}), kSpeed, 255, 99, "255"},
        {"speed 0", sampleWith({}), kSpeed, 0, 299, "0"},
        {"speed 51 lies exactly on row 259", sampleWith({{0, 51}}), kSpeed, 51, 259, "51"},
        {"TPS 100", sampleWith({{1, 100}}), kTps, 100, 101, "100"},
        {"CH1 from d7", sampleWith({{7, 100}}), kCh1, 100, 109, "100"},
        {"CH2 from d8", sampleWith({{8, 1}}), kCh2, 1, 309, "1"},
        {"CH3 from d10", sampleWith({{10, 3}}), kCh3, 3, 308, "3"},
        {"CH4 from d12", sampleWith({{12, 4}}), kCh4, 4, 308, "4"},
        {"CH5 from d13", sampleWith({{13, 5}}), kCh5, 5, 309, "5"},
        {"CH6 from d6", sampleWith({{6, 6}}), kCh6, 6, 309, "6"},
        {"CH7 from d5", sampleWith({{5, 7}}), kCh7, 7, 310, "7"},
        {"CH8 from d11", sampleWith({{11, 255}}), kCh8, 255, -183, "255"},
    };
    for (const Case& c : cases) {
        const int value = graphChannelValues(c.sample)[c.channel];
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(graphChannelY(c.channel, value), c.y) << c.name;
        // The ratio is held as hundredths and divided just for the text: 250 is logged as 2.5 and
        // 400 as 4.
        EXPECT_EQ(graphValueText(c.channel, value), c.logged) << c.name;
    }
    EXPECT_EQ(graphChannelValues(sampleWith({{3, 9}, {9, 9}})), GraphChannelValues{})
        << "d3 and d9 are not used";
}

TEST(LiveGraph, LogLineOfAPlottedSample) {
    const GraphSample sample = sampleWith({{0, 45}, {1, 12}, {2, 10}, {4, 50}, {15, 250}});
    GraphChannelMask noRpm = kAllGraphChannels;
    noRpm[kRpm] = false;
    GraphChannelMask none{};
    struct Case {
        const char* name;
        GraphChannelMask ticked;
        std::string line;
    };
    // Each value is followed by a comma, the last one included. An unticked channel drops out with
    // its comma instead of leaving an empty column, so the later columns move left and a reader
    // has to know which channels were ticked.
    const Case cases[] = {
        {"all ticked", kAllGraphChannels, "137,45,12,2600,2.5,0,0,0,0,0,0,0,0,\n"},
        {"RPM unticked", noRpm, "137,45,12,2.5,0,0,0,0,0,0,0,0,\n"},
        {"none ticked", none, "137,\n"},
    };
    for (const Case& c : cases) {
        // A new sweep per case, since painting changes the position and the previous values.
        GraphSweep sweep;
        const GraphPaint paint = sweep.paint(137, sample, c.ticked);
        EXPECT_EQ(paint.logLine, c.line) << c.name;
        // The line from a paint must equal the one built directly from the channel values.
        EXPECT_EQ(graphLogLine(137, graphChannelValues(sample), c.ticked), c.line) << c.name;
    }
}

TEST(LiveGraph, PaintsDrawFromThePreviousSampleToTheNewOne) {
    GraphChannelMask speedAndRpm{};
    speedAndRpm[kSpeed] = speedAndRpm[kRpm] = true;
    GraphSweep sweep;
    // Speed 255 lies on row 99 and 10 x 255 + 50 = 2600 rpm on row 223; the expected points below
    // use these rows.
    const GraphSample first = sampleWith({{0, 255}, {2, 10}, {4, 50}});
    GraphPaint paint = sweep.paint(5, first, speedAndRpm);
    // Only ticked channels yield a segment, in channel order, and the indexing below depends on
    // both.
    ASSERT_EQ(paint.segments.size(), 2u);
    EXPECT_EQ(paint.segments[0].channel, kSpeed);
    EXPECT_EQ(paint.segments[0].from, (Point{0, 299})) << "from the zero start";
    EXPECT_EQ(paint.segments[0].to, (Point{5, 99}));
    EXPECT_EQ(paint.segments[1].channel, kRpm);
    EXPECT_EQ(paint.segments[1].to, (Point{5, 223}));

    // The same sample at a new x stands for a paint that comes before the next frame.
    paint = sweep.paint(9, first, speedAndRpm);
    EXPECT_EQ(paint.segments[0].from, (Point{5, 99})) << "a paint without a new frame";
    EXPECT_EQ(paint.segments[0].to, (Point{9, 99})) << "draws a flat segment";
    EXPECT_EQ(paint.logLine, "9,255,2600,\n") << "and logs the same values again";

    GraphChannelMask speedOnly{};
    speedOnly[kSpeed] = true;
    // Paints a zero sample with RPM unticked, so speed moves to 0 while the 2600 from the earlier
    // paints has to stay.
    sweep.paint(12, sampleWith({}), speedOnly);
    EXPECT_EQ(sweep.previous()[kRpm], 2600) << "an unticked channel keeps its previous value";
    sweep.restartAtLeftEdge();
    // Speed was already 0 at x 12, so the new segment starts on row 299, now from x 0 instead of x
    // 12.
    paint = sweep.paint(3, sampleWith({}), speedOnly);
    EXPECT_EQ(paint.segments[0].from, (Point{0, 299})) << "the sweep starts again at x 0";
    // Unlike the restart at the left edge, this is checked to clear the values as well as the
    // position.
    sweep.reset();
    EXPECT_EQ(sweep.previous(), GraphChannelValues{});
    EXPECT_EQ(sweep.position(), 0);
}

TEST(LiveGraph, SweepAndEraserBar) {
    struct Case {
        long long elapsedMs;
        int spacing;
        int x;
        bool restart;
    };
    // x is the elapsed time divided by the spacing, and a restart is due once x has passed 900:
    // 90000 / 100 = 900 still belongs to the sweep, 901 does not. With spacing 0 taken as 1, 1000
    // ms gives x 1000.
    const Case cases[] =
        {
            {100, 100, 1, false},  {90000, 100, 900, false}, {90100, 100, 901, true},
            {5, 1, 5, false},      {900, 1, 900, false},     {901, 1, 901, true},
            {1000, 0, 1000, true},  // a spacing below the slider's range counts as 1
        };
    for (const Case& c : cases) {
        EXPECT_EQ(sweepX(c.elapsedMs, c.spacing), c.x) << c.elapsedMs << " ms / " << c.spacing;
        EXPECT_EQ(sweepRestartDue(c.elapsedMs, c.spacing), c.restart)
            << c.elapsedMs << " ms / " << c.spacing;
    }
    struct Bar {
        int x;
        EraserBar bar;
    };
    // The bar starts 20 to the right of the sweep. At x 0 and 1 it is 1820 wide, which wipes what
    // an earlier sweep left; from x 2 on a width of 10 just clears the way ahead.
    const Bar bars[] = {{0, {20, 1820}}, {1, {21, 1820}}, {2, {22, 10}}, {880, {900, 10}}};
    for (const Bar& b : bars) {
        const EraserBar bar = eraserBar(b.x);
        EXPECT_EQ(bar.x, b.bar.x) << "sweep x " << b.x;
        EXPECT_EQ(bar.width, b.bar.width) << "sweep x " << b.x;
    }
}

TEST(LiveGraph, PageChanges) {
    struct Case {
        bool logging;
        int page;
        bool clearChart;
        bool leave;
    };
    // Page 10 clears the chart whether or not logging is on. Going to another page asks to leave
    // only while logging.
    const Case cases[] = {
        {true, 10, true, false},
        {true, 3, false, true},
        {false, 10, true, false},
        {false, 0, false, false},
    };
    for (const Case& c : cases) {
        const GraphPageChange change = graphPageChange(c.logging, c.page);
        EXPECT_EQ(change.clearChart, c.clearChart) << "logging " << c.logging << " page " << c.page;
        EXPECT_EQ(change.leave, c.leave) << "logging " << c.logging << " page " << c.page;
    }
}

// Owns a temporary folder for one test and removes it with its contents when the test ends, also
// when an ASSERT returns early.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tcu-log-XXXXXX").string();
        // mkdtemp writes the generated name over the X characters in place, so the string has to
        // be writable. If it fails, m_path stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~ScratchDir() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    std::string path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string fileText(const std::string& path) {
    // Binary mode, so that line ends are compared exactly as they were written.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LiveGraph, SavingTheLogReplacesTheFileOrSaysWhyNot) {
    ScratchDir dir;
    const std::string path = dir.path(kDefaultLogFileName);
    const std::string log = "137,45,12,2600,2.5,0,0,0,0,0,0,0,0,\n138,45,12,2600,2.5,0,\n";
    {
        // The inner block closes the old file, and so flushes it, before the save starts.
        std::ofstream old(path);
        old << "an older and longer log that must not survive at the end";
    }
    const FileResult saved = saveGraphLog(path, log);
    EXPECT_TRUE(saved.ok) << saved.reason;
    // Compares the whole content, so a save that appended to the old text would fail.
    EXPECT_EQ(fileText(path), log);

    // The folder does not exist and saving is not expected to create it, which gives a failure
    // that needs no special permissions.
    const std::string unwritable = dir.path("no such folder/logfile.txt");
    const FileResult failed = saveGraphLog(unwritable, log);
    EXPECT_FALSE(failed.ok);
    // The message has to name the path in quotes and repeat the reason from the failed save.
    const std::string message = logSaveFailedMessage(unwritable, failed);
    EXPECT_NE(message.find("\"" + unwritable + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(failed.reason), std::string::npos) << message;
}

TEST(LiveGraph, StreamByteSequences) {
    auto bytes = [](const std::string& s) { return StreamBytes(s.begin(), s.end()); };
    struct Case {
        const char* name;
        StreamBytes actual;
        StreamBytes expected;
    };
    const Case cases[] = {
        {"start live", startLiveSequence(),
         bytes("ss111111111SM1111SM1111SM1111SM1111SM11111111SM111")},
        {"stop live", stopLiveSequence(), bytes("cYQTQTQTQTQTQT11111111111111QTQT111111")},
        {"live re-request", liveReRequest(), bytes("SM!!!!!!!!!!")},
        {"graph start", graphStartSequence(false), bytes("GPGPLXXLXXLXXLXXLXX")},
        {"graph start after live", graphStartSequence(true), bytes("cYQTQGPGPLXXLXXLXXLXXLXX")},
        {"graph stop", graphStopSequence(), bytes("QTXQTXQTXQTXQTX")},
        {"graph leave", graphLeaveSequence(), bytes("QTQTLTLTLT")},
        {"graph re-request", graphReRequest(), bytes("GP!!!!!!!!!!")},
    };
    // Must stay in the order of the cases, as both are read with the same index. The separate
    // numbers catch a slip in the long literals: the graph start after live is 5 bytes plus the 19
    // of a plain start, 24 in all.
    const size_t lengths[] = {50, 38, 12, 19, 24, 15, 10, 12};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Turned into strings so that a mismatch prints as readable characters.
        EXPECT_EQ(std::string(c.actual.begin(), c.actual.end()),
                  std::string(c.expected.begin(), c.expected.end()))
            << c.name;
        EXPECT_EQ(c.actual.size(), lengths[i]) << c.name;
    }
}

}  // namespace
