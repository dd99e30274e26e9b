// SPDX-License-Identifier: GPL-3.0-or-later
// What a running operation has got to, from its progress reports: the share done, the text
// the status bar shows and what a cancel reports.

#include "link/operation_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Progress stepReport(const std::string& step, StepKind kind, std::uint64_t bytes = 0,
                    std::uint64_t expected = 0) {
    Progress p;
    p.step = step;
    p.stepKind = kind;
    p.lineBytes = bytes;
    p.expectedBytes = expected;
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
