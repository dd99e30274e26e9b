// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli log against the simulated controller: the header and one row per frame, the counts
// line, the stop sequence after N seconds or Ctrl-C, and what it refuses.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "live/live_csv.h"
#include "sim/pty_simulator.h"
#include "sim_test_support.h"

using namespace simtest;

namespace {

using namespace std::chrono_literals;

// Runs the tcu-cli log command and checks its CSV rows, error text and exit code against what the
// simulated controller received and sent. One test lets the command end by its own time limit with
// the simulator in this process; another runs both programs as children and ends the log with a
// signal. In both, checkRows validates the CSV and gives a row count, countsOf reads the decoded
// and skipped numbers from the error text, and the two must agree. The last test needs no
// simulator, since its command lines must all be refused.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One more than the commas, so "a,b,c" gives 3 and an empty line gives 1. A trailing newline, as
// the header has, does not change the result.
size_t fieldCount(const std::string& line) {
    return static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

// Checks the header and the rows of a log; returns the number of rows.
size_t checkRows(const std::string& csv, const std::string& header, double seconds,
                 const std::string& name) {
    const std::vector<std::string> lines = linesOf(csv);
    EXPECT_FALSE(lines.empty()) << name;
    // EXPECT_FALSE lets the function run on, so this return keeps lines[0] from being read in an
    // empty vector.
    if (lines.empty()) return 0;
    // linesOf drops the newline that the header text ends with, so it is put back before
    // comparing.
    EXPECT_EQ(lines[0] + "\n", header) << name;
    double previous = 0.0;
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(fieldCount(lines[i]), fieldCount(header)) << name << ": " << lines[i];
        // stod reads the leading number and stops at the first comma, so the time stamp has to be
        // the first field. A row that starts with no number throws and fails the test.
        const double at = std::stod(lines[i]);
        // Equal stamps in neighbouring rows pass; only a step back fails. Starting from 0.0 also
        // rules out a negative first stamp.
        EXPECT_GE(at, previous) << name << ": time stamps go forward";
        // One second of slack over the requested time: a 2 second log may hold stamps up to 3.0. A
        // caller with no time limit passes a huge value instead.
        EXPECT_LE(at, seconds + 1.0) << name;
        previous = at;
    }
    return lines.size() - 1;
}

// The counts line: "N KIND frames decoded, M skipped as corrupted."
bool countsOf(const std::string& err, const std::string& kind, unsigned long long& decoded,
              unsigned long long& skipped) {
    // The kind becomes part of the scan pattern, so a line about another kind stops matching at
    // that word, before the second number, and the search goes on. The kind must not contain a
    // percent sign.
    const std::string format = "%llu " + kind + " frames decoded, %llu skipped as corrupted";
    for (const std::string& line : linesOf(err))
        if (std::sscanf(line.c_str(), format.c_str(), &decoded, &skipped) == 2) return true;
    return false;
}

// The 19 bytes a graph log must send first: GPGP, then LXX five times.
Bytes graphStart() {
    return text("GPGP") + repeat(text("LXX"), 5);
}

}  // namespace

// Each case is checked from both ends: the rows and counts the tool reports, then the bytes and
// frame totals the simulator recorded.
TEST(CliLog, LogsTheStreamAsRowsAndStopsAfterTheSecondsGiven) {
    struct Case {
        const char* name;
        const char* options;
        double seconds;
        double corrupt;  // per byte the simulator sends
        std::string header;
        const char* kind;
        Bytes start, stop;
    };
    const Case cases[] = {
        {"live stream", "", 2, 0, liveCsvHeader(), "live", startLive(), stopLive()},
        {"graph stream", "--graph", 1, 0, graphCsvHeader(), "graph", graphStart(),
         repeat(text("QTX"), 5)},
        {"live stream with corrupted bytes", "", 1, 0.05, liveCsvHeader(), "live", startLive(),
         stopLive()},
    };
    for (const Case& c : cases) {
        // A new simulator for each case starts the received bytes and frame totals afresh, so the
        // start sequence can be looked for at the very beginning.
        tcusim::SimOptions options;
        options.baud = 9600;
        options.corruptProbability = c.corrupt;
        tcusim::PtySimulator sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;

        std::ostringstream args;
        args << "log --port " << sim.devicePath() << " " << c.options << " --seconds " << c.seconds;
        const CliOutcome o = runCli(args.str());
        ASSERT_EQ(o.exit, 0) << c.name << ": " << o.err;
        const size_t rows = checkRows(o.out, c.header, c.seconds, c.name);
        // A minimum keeps an almost empty log from passing, because the comparison with the
        // decoded count below would also hold for zero rows.
        EXPECT_GE(rows, 5u) << c.name;

        unsigned long long decoded = 0, skipped = 0;
        ASSERT_TRUE(countsOf(o.err, c.kind, decoded, skipped)) << c.name << ": " << o.err;
        EXPECT_EQ(decoded, rows) << c.name << ": one row per frame decoded";
        // Corrupted bytes must show up as skipped frames, and a clean line must skip none.
        if (c.corrupt > 0)
            EXPECT_GT(skipped, 0u) << c.name;
        else
            EXPECT_EQ(skipped, 0u) << c.name;

        // The paced line may still carry the last bytes the log wrote before it ended.
        while (sim.waitForReceived(sim.receivedCount() + 1, 200)) {
        }
        // Taken only after 200 ms have passed with no new byte; an earlier copy could lack the end
        // of the stop sequence.
        const Bytes received = sim.received();
        // Fatal on purpose: the iterator arithmetic below would leave the buffer if fewer bytes
        // had arrived.
        ASSERT_GE(received.size(), c.start.size() + c.stop.size()) << c.name;
        EXPECT_EQ(Bytes(received.begin(), received.begin() + c.start.size()), c.start) << c.name;
        EXPECT_EQ(Bytes(received.end() - c.stop.size(), received.end()), c.stop)
            << c.name << ": the stream's stop sequence ends the log";
        EXPECT_FALSE(sim.liveStreaming() || sim.graphStreaming()) << c.name;
        // Making a std::string compares the text of the kind; comparing two char pointers would
        // compare addresses.
        const long long sent =
            c.kind == std::string("live") ? sim.liveFramesSent() : sim.graphFramesSent();
        // Not an equality: a frame that was corrupted, or still under way when the log ended, was
        // sent but never decoded.
        EXPECT_GE(sent, static_cast<long long>(decoded)) << c.name;
        sim.stop();
    }
}

TEST(CliLog, CtrlCEndsTheLogToAFileAndTheSimulatorCountsWhatItSent) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string link = dir.path("ttyTCU");
    // Here the simulator is a program of its own, so its view is read from the files it writes:
    // the received bytes in rx.bin and the totals in sim.out.
    Child sim(TCU_SIM_BINARY, {"--link", link, "--baud", "9600", "--rx-log", dir.path("rx.bin")},
              dir.path("sim.out"), dir.path("sim.err"));
    // The log must not start before the link exists, or it would find no port to open.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(link); }));

    const std::string csv = dir.path("drive.csv");
    Child log(TCU_CLI_BINARY, {"log", "--port", link, "-o", csv}, dir.path("log.out"),
              dir.path("log.err"));
    // Rows are written to a temporary file beside the log until it ends.
    const auto rowsSoFar = [&] {
        // The temporary name only has to begin with the CSV path plus ".tmp"; rfind at position 0
        // is a starts-with test. Before that file appears the count is 0, so the caller keeps
        // polling.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
            if (entry.path().string().rfind(csv + ".tmp", 0) == 0)
                return linesOf(textOf(entry.path().string())).size();
        return size_t{0};
    };
    // The header counts as a line, so 4 means the header and three rows, the last perhaps still
    // partly written. Interrupting earlier could test a log without data.
    ASSERT_TRUE(eventually([&] { return rowsSoFar() >= 4; })) << textOf(dir.path("log.err"));
    EXPECT_FALSE(std::filesystem::exists(csv)) << "the file appears when the log is complete";
    // SIGINT is what the terminal sends for Ctrl-C. The exit code must still be 0, as for a log
    // that ran its full time.
    log.signal(SIGINT);
    ASSERT_EQ(log.wait(), 0) << textOf(dir.path("log.err"));

    const std::string err = textOf(dir.path("log.err"));
    unsigned long long decoded = 0, skipped = 0;
    ASSERT_TRUE(countsOf(err, "live", decoded, skipped)) << err;
    // The limit of 1e9 seconds switches off the upper bound on time stamps, since this log was
    // given no duration.
    EXPECT_EQ(checkRows(textOf(csv), liveCsvHeader(), 1e9, "Ctrl-C"), decoded);
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(textOf(dir.path("log.out")), "") << "rows went to the file";
    // Polled, because the simulator writes rx.bin in its own time and may lag behind the log's
    // exit. The size test comes first so that the end iterator is never moved back past the
    // beginning.
    const auto endsWithStop = [&] {
        const Bytes rx = readFile(dir.path("rx.bin"));
        return rx.size() >= stopLive().size() &&
               Bytes(rx.end() - stopLive().size(), rx.end()) == stopLive();
    };
    EXPECT_TRUE(eventually(endsWithStop)) << "the stop sequence reached the controller";

    // The totals are read only after the simulator has ended on this signal, when its output is
    // complete.
    sim.signal(SIGTERM);
    ASSERT_EQ(sim.wait(), 0);
    const std::vector<std::string> lines = linesOf(textOf(dir.path("sim.out")));
    // Exactly two lines are expected, and the totals are on the second; a fatal check guards the
    // access to lines[1].
    ASSERT_EQ(lines.size(), 2u);
    long long sentLive = -1, sentGraph = -1;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "tcu-sim sent %lld live frames and %lld graph frames",
                          &sentLive, &sentGraph),
              2)
        << lines[1];
    EXPECT_GE(sentLive, static_cast<long long>(decoded));
    EXPECT_EQ(sentGraph, 0);
}

TEST(CliLog, RefusesBadArgumentsAndPortsItCannotOpen) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string args;
        int exit;
        const char* message;
    };
    // Exit code 2 stands for a command line that is wrong in itself, 1 for a port or file that
    // cannot be opened. The missing folder case also uses /dev/null as its port, yet the complaint
    // must be about the output file.
    const Case cases[] = {
        {"no port", "log --seconds 1", 2, "log needs --port PORT"},
        {"port that does not exist", "log --port " + dir.path("no-such-tty") + " --seconds 1", 1,
         "cannot open"},
        {"zero seconds", "log --port /dev/null --seconds 0", 2, "--seconds needs"},
        {"seconds not a number", "log --port /dev/null --seconds soon", 2, "--seconds needs"},
        {"seconds twice", "log --port /dev/null --seconds 1 --seconds=2", 2, "given twice"},
        {"output without a name", "log --port /dev/null -o", 2, "-o needs a file name"},
        {"output in a missing folder",
         "log --port /dev/null -o " + dir.path("missing/log.csv") + " --seconds 1", 1,
         "cannot write"},
        {"stray argument", "log --port /dev/null extra", 2, "takes no arguments"},
    };
    for (const Case& c : cases) {
        const CliOutcome o = runCli(c.args);
        EXPECT_EQ(o.exit, c.exit) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
        EXPECT_EQ(o.out, "") << c.name;
    }
    // No refused command may leave a CSV or a temporary file, not even the one that named an
    // output path below this folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path(""))) << "nothing was left behind";
}
