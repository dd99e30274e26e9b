// SPDX-License-Identifier: GPL-3.0-or-later
// What a running operation has got to, from its progress reports and the bytes on the line:
// the share done, the step shown, the gauges that show the share, the text the status bar
// shows and what a cancel reports.

#include "link/operation_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Progress stepReport(const std::string& step, StepKind kind, std::uint64_t bytes = 0,
                    std::uint64_t expected = 0, std::uint64_t stepFrom = 0) {
    Progress p;
    p.step = step;
    p.stepKind = kind;
    p.line.sent = bytes;
    p.expectedBytes = expected;
    p.stepFrom = stepFrom;
    return p;
}

}  // namespace

TEST(OperationProgress, ShareDoneComesFromTheBytesWhenTheOperationCountsThem) {
    OperationProgress progress;
    EXPECT_EQ(progress.text("Send Map To Chip", 0), "Send Map To Chip...");
    progress.take(stepReport("economy map", StepKind::Writes, 420, 1000));
    EXPECT_EQ(progress.percent(), 42);
    EXPECT_EQ(progress.text("Send Map To Chip", 8.4),
              "Send Map To Chip: economy map, 42%, about 12 s left");
    // A gauge at its end says nothing of the whole operation while bytes are counted.
    Progress gauge = stepReport("economy map", StepKind::Writes, 430, 1000);
    gauge.gauge = "ID_GAUGE3";
    gauge.value = 100;
    progress.take(gauge, 100);
    EXPECT_EQ(progress.percent(), 43);
    // More bytes than expected (noise, a second attempt) stop short of 100 %.
    progress.take(stepReport("reading back", StepKind::ReadsBack, 1500, 1000));
    EXPECT_EQ(progress.percent(), 99);

    // Without a byte count the furthest gauge tells, and the share never goes back.
    OperationProgress connect;
    Progress g;
    g.gauge = "ID_GAUGE9";
    g.value = 51;
    connect.take(g, 255);
    g.value = 0;
    connect.take(g, 255);
    EXPECT_EQ(connect.text("Connect", 1), "Connect: 20%, about 4 s left");
}

// The driver takes a whole transfer at once; what shows is what the line has carried.
TEST(OperationProgress, TheShareAndTheStepFollowTheLineBetweenReports) {
    OperationProgress progress;
    // The RPM map's 1500 bytes were handed over at 8000; the read-back was entered at 9500
    // written bytes, while most of them still waited for the line.
    progress.take(stepReport("RPM map", StepKind::Writes, 8000, 20000, 8000));
    progress.take(stepReport("reading back", StepKind::ReadsBack, 8100, 20000, 9500));
    EXPECT_EQ(progress.step(), "RPM map");
    EXPECT_EQ(progress.text("Send Map To Chip", 16.2),
              "Send Map To Chip: RPM map, 40%, about 24 s left");
    progress.lineAt({9000, 0});
    EXPECT_EQ(progress.text("Send Map To Chip", 18),
              "Send Map To Chip: RPM map, 45%, about 22 s left");
    progress.lineAt({9499, 0});
    EXPECT_EQ(progress.step(), "RPM map") << "a byte of the RPM map is still on the line";
    progress.lineAt({9500, 300});
    EXPECT_EQ(progress.text("Send Map To Chip", 19.6),
              "Send Map To Chip: reading back, 49%, about 20 s left");
    // A late report never takes the share back.
    progress.take(stepReport("reading back", StepKind::ReadsBack, 9000, 20000, 9500));
    EXPECT_EQ(progress.percent(), 49);
    EXPECT_EQ(progress.cancelReport("Send Map To Chip"),
              "Send Map To Chip: cancelled while reading back; everything was written but is not "
              "verified");
}

TEST(OperationProgress, NamedGaugesAndEveryGaugeMovedSinceShowTheShare) {
    OperationProgress progress;
    Progress own;
    own.gauge = "ID_GAUGE3";
    own.value = 100;
    progress.take(own, 100);
    EXPECT_TRUE(progress.shareGauges().empty()) << "a transfer's gauge shows its own values";

    Progress named = stepReport("A650E", StepKind::Writes, 0, 1000);
    named.shareGauges = {"ID_GAUGE13", "ID_GAUGE2"};
    progress.take(named);
    Progress loadGauge = stepReport("A650E", StepKind::Writes, 10, 1000);
    loadGauge.gauge = "ID_GAUGE6";
    loadGauge.value = 80;
    progress.take(loadGauge, 100);
    progress.take(loadGauge, 100);
    EXPECT_EQ(progress.shareGauges(),
              (std::vector<std::string>{"ID_GAUGE13", "ID_GAUGE2", "ID_GAUGE6"}));
    EXPECT_EQ(progress.percent(), 1) << "the bytes tell, not the gauge's 80";
}

TEST(OperationProgress, ACancelSaysWhatTheControllerHolds) {
    struct Case {
        const char* what;
        std::vector<Progress> reports;
        std::string report;
    };
    const std::string partly =
        "; the controller holds a partly written calibration: send the map again before "
        "driving";
    const Case cases[] = {
        {"in the read before the send",
         {stepReport("reading the controller", StepKind::Reads)},
         "Send Map To Chip: cancelled; nothing was written to the controller"},
        {"in the first writing step",
         {stepReport("A650E", StepKind::Writes)},
         "Send Map To Chip: cancelled during the A650E" + partly},
        {"after two steps",
         {stepReport("A650E", StepKind::Writes), stepReport("Main Setup", StepKind::Writes),
          stepReport("economy map", StepKind::Writes), stepReport("sport map", StepKind::Writes)},
         "Send Map To Chip: cancelled after the economy map" + partly},
        {"while reading back",
         {stepReport("RPM map", StepKind::Writes), stepReport("reading back", StepKind::ReadsBack)},
         "Send Map To Chip: cancelled while reading back; everything was written but is not "
         "verified"},
    };
    for (const Case& c : cases) {
        OperationProgress progress;
        for (const Progress& p : c.reports) progress.take(p);
        EXPECT_EQ(progress.cancelReport("Send Map To Chip"), c.report) << c.what;
    }
}
