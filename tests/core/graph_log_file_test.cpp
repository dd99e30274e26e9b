// SPDX-License-Identifier: GPL-3.0-or-later
// The Graph page's saved log: its text, frames gone missing noted where they went missing and
// counted on the first line, and the file read back by the replay as the samples it holds.
// The stream's mailbox hands out every frame after the last one taken.

#include "live/graph_log_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/live_streams.h"
#include "live/log_replay.h"

namespace {

// Builds a frame with known readings and zeroes elsewhere, which is why CH2 to CH8 print as 0
// below. The ratio is in hundredths: 250 prints as 2.5 and 200 as 2, without trailing zeros.
GraphSample sampleWith(uint8_t speed, uint8_t ratioLow) {
    GraphSample d{};
    d[0] = speed;  // Speed
    d[1] = 12;     // TPS
    d[2] = 10;     // RPM 10 x 255 + 50
    d[4] = 50;
    d[15] = ratioLow;  // Ratio, hundredths
    d[7] = 30;         // CH1
    return d;
}

// A sample with the frames that went missing just before it. The zero defaults stand for an
// unbroken stream, so most rows leave them out.
struct Row {
    double seconds;
    int x;
    GraphSample sample;
    unsigned long long lostBefore = 0;
    unsigned long long notTakenBefore = 0;
};

GraphLogRecord recordOf(const GraphChannelMask& channels, const std::vector<Row>& rows) {
    GraphLogRecord record;
    record.addSample(9.0, 90, GraphSample{});  // forgotten by clear()
    record.clear(channels);
    for (const Row& row : rows) {
        // The gap goes in before the sample because its note has to stand above that row in the
        // file. With both counts at zero it adds nothing.
        record.addGap(row.lostBefore, row.notTakenBefore);
        record.addSample(row.seconds, row.x, row.sample);
    }
    return record;
}

TEST(GraphLogFile, TextWithItsNotes) {
    const GraphLogRecord record =
        recordOf(kAllGraphChannels, {
                                        {0.0, 0, sampleWith(45, 250)},
                                        {0.25, 2, sampleWith(46, 250), 3},
                                        {0.5, 5, sampleWith(47, 200), 0, 1},
                                    });
    // The first line sums up the gaps that the notes record one by one further down, and uses the
    // singular for a count of 1. The time comes last, with three decimals.
    EXPECT_EQ(record.fileText("2026-12-15 16:10:28"),
              "# tcu-tuner Graph page log, saved 2026-12-15 16:10:28: 3 frames lost on the line, 1 "
              "frame received but not logged (the window fell behind), 3 samples\n"
              "x,speed_kmh,tps_pct,rpm,ratio,ch1_pct,ch2_pct,ch3_pct,ch4_pct,ch5_pct,ch6_pct,"
              "ch7_pct,ch8_pct,time_s\n"
              "0,45,12,2600,2.5,30,0,0,0,0,0,0,0,0.000\n"
              "# 3 frames lost on the line\n"
              "2,46,12,2600,2.5,30,0,0,0,0,0,0,0,0.250\n"
              "# 1 frame received but not logged (the window fell behind)\n"
              "5,47,12,2600,2,30,0,0,0,0,0,0,0,0.500\n");
    // The live log's mask keeps speed, TPS and RPM, so the ratio and the CH1 value of 30 in the
    // sample are absent from header and row alike.
    EXPECT_EQ(recordOf(kLiveGraphChannels, {{1.5, 15, sampleWith(1, 0)}}).fileText("then"),
              "# tcu-tuner Graph page log, saved then: 1 sample, no frame lost\n"
              "x,speed_kmh,tps_pct,rpm,time_s\n"
              "15,1,12,2600,1.500\n");
    EXPECT_EQ(GraphLogRecord{}.addGap(0, 0), "") << "no frame missing, no note";
    EXPECT_EQ(graphLogFileName("2026-12-15_16-10-28"), "graph-log-2026-12-15_16-10-28.csv");
}

TEST(GraphLogFile, ReplayReadsTheSavedLogBack) {
    // The mask is in column order: speed, TPS, RPM, ratio, then CH1 to CH8. The two channels
    // picked are not adjacent, so a reader that goes by position and not by column name fails.
    const GraphChannelMask speedAndRatio = {true,  false, false, true,  false, false,
                                            false, false, false, false, false, false};
    const struct {
        const char* what;
        GraphChannelMask channels;
    } cases[] = {
        {"every channel", kAllGraphChannels},
        {"a live log's channels", kLiveGraphChannels},
        {"two channels", speedAndRatio},
    };
    // The times survive three decimals and are exact in binary, so they can be compared with plain
    // equality. Two rows share 0.25 s because an equal time is allowed and just a step back is
    // refused. 255 is the largest speed a byte holds.
    const std::vector<Row> rows = {
        {0.0, 0, sampleWith(45, 250)},
        {0.25, 2, sampleWith(46, 250), 3},
        {0.25, 2, sampleWith(255, 0)},
        {95.125, 4, sampleWith(47, 200), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = recordOf(c.channels, rows).fileText("2026-12-15 16:10:28");
        const ReplayLoad load = parseReplayLog(text, "graph-log.csv");
        ASSERT_TRUE(load.ok) << load.error << "\n" << text;
        EXPECT_EQ(load.log.kind, ReplayKind::Graph);
        EXPECT_EQ(load.log.graphChannels, c.channels);
        // Must hold before the loop indexes the loaded rows. It also shows that the gap notes were
        // not taken for samples.
        ASSERT_EQ(load.log.rows(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(load.log.times[i], rows[i].seconds) << "row " << i;
            const GraphChannelValues saved = graphChannelValues(rows[i].sample);
            const GraphChannelValues replayed = graphChannelValues(load.log.graph[i]);
            for (int ch = 0; ch < kGraphChannelCount; ++ch) {
                // A channel left out of the log has no value to restore and reads as 0 in the
                // replay.
                EXPECT_EQ(replayed[ch], c.channels[ch] ? saved[ch] : 0)
                    << "row " << i << " channel " << kGraphChannels[ch].label;
            }
        }
    }
}

TEST(GraphLogFile, PageLogsOfAnotherShapeAreRefusedByLine) {
    const std::string header =
        "# notes first\n" + graphLogHeader(kLiveGraphChannels) + "0,45,12,2600,0.500\n";
    const struct {
        const char* what;
        std::string text;
        // Just a part of the expected error, searched for inside the full text, so a case may give
        // no more than its beginning.
        std::string message;
    } cases[] = {
        {"a row without its time (saved before logs had one)",
         "137,45,12,2600,2.5,0,0,0,0,0,0,0,0,\n",
         "line 1 is not the header of a log but a line of the Graph page's log box: a log saved "
         "without its column line and times, as older versions saved it, holds no times to "
         "replay it by."},
        {"channels out of order", "x,rpm,speed_kmh,time_s\n0,2600,45,0.000\n", "line 1 is not"},
        {"an unknown channel", "x,speed_kmh,gear,time_s\n0,45,3,0.000\n", "line 1 is not"},
        {"a sweep position that is no number", header + "left,45,12,2600,0.600\n",
         "line 4: x is \"left\", not a whole number from 0."},
        {"a speed beyond a byte", header + "1,256,12,2600,0.600\n",
         "line 4: speed_kmh is \"256\", not a whole number from 0 to 255."},
        {"times going back", header + "# 2 frames lost on the line\n1,45,12,2600,0.100\n",
         "line 5: the time goes back from 0.500 s to 0.100 s"},
        {"a column missing", header + "1,45,12,0.100\n",
         "line 4: 4 fields where the header has 5."},
        {"notes only", "# tcu-tuner Graph page log\n# nothing\n", "the file is empty."},
    };
    for (const auto& c : cases) {
        const ReplayLoad load = parseReplayLog(c.text, "page.csv");
        EXPECT_FALSE(load.ok) << c.what;
        EXPECT_NE(load.error.find(c.message), std::string::npos)
            << c.what << "\nexpected " << c.message << "\nactual   " << load.error;
    }
}

// Sequence numbers start at 1 and go up by one per published frame. Asking does not remove frames:
// after an empty answer for 3, asking from 0 still returns the whole backlog.
TEST(GraphLogFile, MailboxHandsOutEveryFrameAfterTheLastTaken) {
    FrameMailbox<GraphSample> mailbox;
    const auto at = StreamClock::now();
    for (int i = 1; i <= 3; ++i) mailbox.publish(sampleWith(static_cast<uint8_t>(i), 0), at);
    const auto after1 = mailbox.framesAfter(1);
    ASSERT_EQ(after1.size(), 2u);
    EXPECT_EQ(after1[0].sequence, 2u);
    EXPECT_EQ(after1[0].frame[0], 2);
    EXPECT_EQ(after1[1].sequence, 3u);
    EXPECT_TRUE(mailbox.framesAfter(3).empty());

    // A window that falls behind finds the oldest frames gone: its first sequence says how
    // many.
    for (size_t i = 0; i < kMailboxBacklog; ++i) mailbox.publish(GraphSample{}, at);
    const auto all = mailbox.framesAfter(0);
    ASSERT_EQ(all.size(), kMailboxBacklog);
    // The mailbox keeps the newest kMailboxBacklog frames, so the first three are gone. A reader
    // that last took 0 works out the loss as 4 - 0 - 1 = 3.
    EXPECT_EQ(all.front().sequence, 4u);
    EXPECT_EQ(all.back().sequence, 3u + kMailboxBacklog);
}

}  // namespace
