// SPDX-License-Identifier: GPL-3.0-or-later
// Live data in the window: Read/Stop against the simulated controller with the exact bytes, the
// read-outs of frames written byte for byte onto a line, a transfer pausing and resuming the
// stream, the Graph page's Start/Stop and page change, and the keyboard page shortcuts.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/page_table.h"
#include "graphs/graph_chart_panel.h"
#include "gui_test_support.h"
#include "link/connection.h"
#include "live/live_streams.h"
#include "model/notifier.h"
#include "pages/graph_page.h"
#include "pages/input_setup_page.h"
#include "pages/readout_field.h"
#include "sim/pty_simulator.h"
#include "tests/sim/port_test_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

// Zero or a negative count gives an empty string. The byte sequences below call this while they
// are being initialised, so it has to be declared ahead of them.
std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// The byte sequences as the controller expects them.
const std::string kStartLive =
    "ss" + repeat("1", 9) + repeat("SM1111", 4) + "SM" + repeat("1", 8) + "SM111";
// The start sequence above has 2 + 9 + 24 + 2 + 8 + 5 = 50 bytes, this one 2 + 12 + 14 + 4 + 6 =
// 38. The transfer test cuts the received bytes at these lengths, so changing either string also
// moves the positions compared there.
const std::string kStopLive = "cY" + repeat("QT", 6) + repeat("1", 14) + "QTQT" + repeat("1", 6);
const std::string kGraphStart = "GPGP" + repeat("LXX", 5);
const std::string kGraphStop = repeat("QTX", 5);
// The graph stream ends with different bytes depending on how it is ended: the 15 bytes of
// kGraphStop for the button, these 10 for a page change.
const std::string kGraphLeave = "QTQTLTLTLT";

// These buttons share one state: a click on one has to relabel the others too, so the tests loop
// over the list instead of looking only at the button clicked.
const char* const kReadStopButtons[] = {"ID_BUTTON1", "ID_BUTTON5", "ID_BUTTON19", "ID_BUTTON20"};

// Keeps the event loop turning for the given time, where a plain sleep would stop timers, paints
// and reads in the window. The limit handed to pumpUntil is a second longer than the wait, so the
// clock ends the wait and not the limit.
void pumpFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    pumpUntil([end] { return Clock::now() >= end; }, ms + 1000);
}

// Pixels of the Graph page's chart that are not its background.
int plottedPixels() {
    // Works on a copy of the chart's bitmap, so the result is what has been painted so far. A
    // sample that has arrived but not been drawn yet does not count; callers pump events first.
    const wxImage chart = testFrame()->graph().chart().chart().ConvertToImage();
    const wxColour background = findNamed("ID_PANEL54")->GetBackgroundColour();
    int plotted = 0;
    for (int y = 0; y < chart.GetHeight(); ++y) {
        for (int x = 0; x < chart.GetWidth(); ++x) {
            const wxColour pixel(chart.GetRed(x, y), chart.GetGreen(x, y), chart.GetBlue(x, y));
            if (pixel != background) ++plotted;
        }
    }
    return plotted;
}

// SetSelection sends the notebook's page-change events, as a user's click on a tab does.
// ChangeSelection would not, and the tests about leaving the Graph page depend on those events.
void showPage(int page) {
    testFrame()->notebook()->SetSelection(page);
    settle();
}

// Brings the notebook page holding control `name` to the front: live read-outs are written
// into the page shown, and into another page when it comes to the front.
void showPageOf(const char* name) {
    wxNotebook* book = testFrame()->notebook();
    // Climbs from the control through its parents until the parent is the notebook; that window is
    // the page, and FindPage turns it into an index. An unknown name gives a null start, skips the
    // loop and ends in the failure below.
    for (wxWindow* w = findNamed(name); w && w->GetParent(); w = w->GetParent()) {
        if (w->GetParent() == book) {
            showPage(book->FindPage(w));
            return;
        }
    }
    ADD_FAILURE() << name << " is on no page";
}

// A window on a simulated controller, connected.
class LiveWindow : public ::testing::Test {
protected:
    // An ASSERT that fails here leaves the function early, and TearDown still runs. That is why
    // `frame` and `sim` start as null and are tested there before use.
    void SetUp() override {
        std::remove(comPortFileName);
        sim = std::make_unique<tcusim::PtySimulator>();
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        frame = restartFrame();
        // The window keeps a pointer to a recorder that belongs to the fixture, so messages are
        // collected instead of shown. TearDown has to take the pointer back before the fixture is
        // destroyed.
        frame->setNotifier(&messages);
        // ChangeValue puts the device path in without sending a text event; the click on the next
        // line is what makes the window read the field and connect.
        named<wxTextCtrl>("ID_TEXTCTRL4")->ChangeValue(sim->devicePath());
        clickButton("ID_BUTTON3");
        ASSERT_TRUE(frame->runner().link().connected);
    }
    void TearDown() override {
        if (frame) frame->setNotifier(nullptr);
        restartFrame();  // ends the streams before the line goes
        if (sim) sim->stop();
        std::remove(comPortFileName);
    }

    // Everything the simulator got since it started, not just what is new. Expected strings
    // therefore grow within a test, as in kStartLive + kStopLive after a start and a stop.
    std::string received() const {
        const auto bytes = sim->received();
        return std::string(bytes.begin(), bytes.end());
    }
    // Waits until the simulator has received `expected` and nothing more for a moment.
    void expectReceived(const std::string& expected) {
        // Waits by length only and ignores a timeout, because the comparison below then shows what
        // did arrive. The further 60 ms give surplus bytes time to come in, so a sequence sent
        // twice fails too.
        pumpUntil([&] { return sim->receivedCount() >= expected.size(); });
        pumpFor(60);
        EXPECT_EQ(received(), expected);
    }
    std::string messageTexts() const {
        std::string out;
        for (const auto& m : messages.messages) out += "[" + m.caption + "] " + m.text + "\n";
        return out;
    }

    void graphStartAndStop(bool liveFirst, const std::string& expectedStart);

    std::unique_ptr<tcusim::PtySimulator> sim;
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
};

// Reading is started with one of the four buttons and stopped with another, which shows that they
// act on the same state. The byte count grows from 50 to 88 over the two clicks.
TEST_F(LiveWindow, ReadStopSendsTheSequencesAndRelabelsTheFourButtons) {
    // Read-outs are written into the page in front, so the page has to be chosen before the engine
    // speed field can be expected to hold a text.
    showPage(kPageEconomyMap);
    clickButton("ID_BUTTON5");
    for (const char* b : kReadStopButtons) EXPECT_EQ(label(b), "Stop Reading") << b;
    EXPECT_TRUE(frame->live().liveReading());
    expectReceived(kStartLive);
    ASSERT_TRUE(pumpUntil([&] { return frame->live().liveDisplayStats().frames >= 3; }))
        << "live frames reach the fields";
    EXPECT_TRUE(sim->liveStreaming());
    EXPECT_NE(text("ID_TEXTCTRL27"), "") << "engine speed shown";

    clickButton("ID_BUTTON1");
    for (const char* b : kReadStopButtons) EXPECT_EQ(label(b), "Start Reading") << b;
    EXPECT_FALSE(frame->live().liveReading());
    expectReceived(kStartLive + kStopLive);
    EXPECT_FALSE(sim->liveStreaming());
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
}

// The received bytes should read: start (0 to 49), stop (50 to 87), the transfer from 88 on, and
// the start sequence again as the last 50 bytes.
TEST_F(LiveWindow, TransferWhileReadingPausesAndResumesTheStream) {
    clickButton("ID_BUTTON1");
    ASSERT_TRUE(pumpUntil([&] { return frame->live().liveDisplayStats().frames >= 2; }));
    const std::string before = received();
    ASSERT_EQ(before, kStartLive);

    clickButton("ID_BUTTON12");  // RPM Shift "Transfer"
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
    // The simulator may report streaming before the tail of the start sequence has been looked at,
    // so another 100 ms pass before the bytes are copied and cut up.
    ASSERT_TRUE(pumpUntil([&] { return sim->liveStreaming(); }));
    pumpFor(100);
    const std::string all = received();
    // More than 50 + 38 + 50 = 138 bytes means that something was sent between the pause and the
    // resume. It also keeps the substr positions below inside the string; substr throws when it
    // starts past the end.
    ASSERT_GT(all.size(), before.size() + kStopLive.size() + kStartLive.size());
    EXPECT_EQ(all.substr(before.size(), kStopLive.size()), kStopLive) << "paused first";
    EXPECT_EQ(all.substr(before.size() + kStopLive.size(), 30), repeat("RDM", 10))
        << "the transfer runs on a quiet line";
    EXPECT_EQ(all.substr(all.size() - kStartLive.size()), kStartLive) << "resumed after";
    for (const char* b : kReadStopButtons) EXPECT_EQ(label(b), "Stop Reading") << b;

    // The count is taken after the resume, so frames shown before the transfer cannot satisfy the
    // wait. At least three new ones are needed.
    const auto shown = frame->live().liveDisplayStats().frames;
    EXPECT_TRUE(pumpUntil([&] { return frame->live().liveDisplayStats().frames > shown + 2; }))
        << "frames shown again after the transfer";
}

// Disconnecting while reading does not send the 38-byte stop sequence first: after the 50 start
// bytes come only the 20 quit bytes.
TEST_F(LiveWindow, DisconnectEndsLiveReadingWithTheQuitBytesOnly) {
    clickButton("ID_BUTTON1");
    ASSERT_TRUE(pumpUntil([&] { return frame->live().liveDisplayStats().frames >= 1; }));
    clickButton("ID_BUTTON13");
    for (const char* b : kReadStopButtons) EXPECT_EQ(label(b), "Start Reading") << b;
    EXPECT_FALSE(frame->live().liveReading());
    expectReceived(kStartLive + repeat("QTQT", 5));
}

TEST_F(LiveWindow, ALostLineEndsLiveReadingAndSaysSo) {
    clickButton("ID_BUTTON1");
    ASSERT_TRUE(pumpUntil([&] { return frame->live().liveDisplayStats().frames >= 1; }));
    sim->stop();  // the controller goes away; the re-request after 2 s finds the line gone
    // The limit of 6 s leaves room for the 2 s until the re-request and for the failure to be
    // noticed after it.
    ASSERT_TRUE(pumpUntil([&] { return !frame->live().liveReading(); }, 6000));
    for (const char* b : kReadStopButtons) EXPECT_EQ(label(b), "Start Reading") << b;
    // Exactly one message is allowed, so a lost line must not be reported again by each later
    // attempt to use it. The ASSERT also protects the index on the next line.
    ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
    EXPECT_NE(messages.messages[0].text.find("Connection lost"), std::string::npos)
        << messageTexts();
    EXPECT_EQ(frame->statusBar()->GetStatusText(0).utf8_string(),
              "Connection lost on " + sim->devicePath());
}

// Graph page: Start, plotting and logging, Stop.
void LiveWindow::graphStartAndStop(bool liveFirst, const std::string& expectedStart) {
    if (liveFirst) {
        clickButton("ID_BUTTON1");
        // The whole live start sequence has to be in before the graph is started, so that the
        // bytes of the two clicks are compared in a settled order.
        pumpUntil([&] { return sim->receivedCount() >= kStartLive.size(); });
    }
    showPage(kPageGraph);
    clickButton("ID_BUTTON16");
    EXPECT_EQ(label("ID_BUTTON16"), "Stop");
    for (const char* b : kReadStopButtons) {
        // The buttons carry "Read/Stop" until live reading has run once. Only when it was started
        // and then ended by the graph do they read "Start Reading".
        EXPECT_EQ(label(b), liveFirst ? "Start Reading" : "Read/Stop") << b;
    }
    EXPECT_FALSE(frame->live().liveReading());
    EXPECT_TRUE(frame->graph().graphLogging());
    expectReceived(expectedStart);

    // Each chart paint while logging appends "X," and the twelve values, each with ",".
    ASSERT_TRUE(pumpUntil([&] { return text("ID_TEXTCTRL44").size() > 60; }))
        << text("ID_TEXTCTRL44");
    std::istringstream log(text("ID_TEXTCTRL44"));
    std::string line;
    // Only the first line is checked, since the last one may still be growing. Its commas are one
    // after the X and one after each of the twelve values: 1 + 12 = 13.
    std::getline(log, line);
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 13) << line;

    clickButton("ID_BUTTON16");
    EXPECT_EQ(label("ID_BUTTON16"), "Start");
    EXPECT_FALSE(frame->graph().graphLogging());
    expectReceived(expectedStart + kGraphStop);
    EXPECT_FALSE(sim->graphStreaming());
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
}

TEST_F(LiveWindow, GraphStartAndStopSendTheirSequences) {
    graphStartAndStop(false, kGraphStart);
}

TEST_F(LiveWindow, GraphStartWhileReadingStopsLiveReadingWithThePrefix) {
    // Switching from live reading to the graph uses the short prefix "cYQTQ" in place of the full
    // stop sequence, so 50 + 5 + 19 = 74 bytes are expected.
    graphStartAndStop(true, kStartLive + "cYQTQ" + kGraphStart);
}

// Leaving the page ends both the plotting and the stream, unlike the mouse entering the ERR Log
// page, which ends only the plotting.
TEST_F(LiveWindow, LeavingTheGraphPageWhileLoggingSendsTheLeaveSequence) {
    showPage(kPageGraph);
    clickButton("ID_BUTTON16");
    // The first samples stand at the left edge, where the wide eraser bar blanks the chart.
    ASSERT_TRUE(pumpUntil([&] { return plottedPixels() > 100; }));

    showPage(kPageEconomyMap);
    EXPECT_EQ(label("ID_BUTTON16"), "Start");
    EXPECT_FALSE(frame->graph().graphLogging());
    EXPECT_FALSE(frame->graph().streaming());
    expectReceived(kGraphStart + kGraphLeave);

    // Other page changes send nothing; coming back erases the chart at its next paint.
    showPage(kPageMainSetup);
    showPage(kPageGraph);
    // The erasing happens in a paint, so the loop has to run before the pixels are counted. The
    // same wait would let unwanted bytes from the page changes arrive.
    pumpFor(100);
    EXPECT_EQ(received(), kGraphStart + kGraphLeave);
    EXPECT_EQ(plottedPixels(), 0) << "the earlier plot is erased";
}

// Read/Stop while graph logging runs: live reading takes the line, the Graph page keeps logging
// on, and when live reading stops the graph data are asked for again.
TEST_F(LiveWindow, ReadStopWhileGraphLoggingLeavesItToResume) {
    showPage(kPageGraph);
    clickButton("ID_BUTTON16");
    expectReceived(kGraphStart);

    clickButton("ID_BUTTON1");
    expectReceived(kGraphStart + kStartLive);
    EXPECT_TRUE(frame->live().liveReading());
    EXPECT_TRUE(frame->graph().graphLogging());
    EXPECT_EQ(label("ID_BUTTON16"), "Stop");

    clickButton("ID_BUTTON1");
    // Asking for the graph data again uses 12 bytes of its own and not the 19 of kGraphStart, so
    // the full exchange is 19 + 50 + 38 + 12 = 119 bytes.
    const std::string reRequest = "GP" + repeat("!", 10);
    EXPECT_TRUE(pumpUntil(
        [&] { return received() == kGraphStart + kStartLive + kStopLive + reRequest; }, 5000))
        << received();
    EXPECT_TRUE(pumpUntil([&] { return sim->graphStreaming(); }));
    // Measured only once the graph stream is back, so the growth that follows comes from new
    // samples and not from the log written before live reading.
    const std::string log = text("ID_TEXTCTRL44");
    EXPECT_TRUE(pumpUntil([&] { return text("ID_TEXTCTRL44").size() > log.size() + 60; }))
        << "plotting goes on";
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
}

// The mouse entering the ERR Log page stops the plotting only: no bytes, the label and the
// stream stay, and the button then starts again.
TEST_F(LiveWindow, ErrLogMouseEnterStopsPlottingAndKeepsTheStream) {
    showPage(kPageGraph);
    clickButton("ID_BUTTON16");
    expectReceived(kGraphStart);

    wxWindow* errLog = named<wxWindow>("ID_PANEL49");
    // The event is built by hand and handed straight to the page, so no real pointer has to move.
    // HandleWindowEvent runs the handlers before it returns, and the checks can follow at once.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(errLog);
    errLog->HandleWindowEvent(enter);
    EXPECT_FALSE(frame->graph().graphLogging());
    EXPECT_TRUE(frame->graph().streaming());
    EXPECT_EQ(label("ID_BUTTON16"), "Stop");
    // The log must stay the same for 300 ms while the simulator still streams. That tells a
    // stopped plot apart from a line that has merely gone quiet.
    const std::string log = text("ID_TEXTCTRL44");
    pumpFor(300);
    EXPECT_EQ(text("ID_TEXTCTRL44"), log) << "nothing plotted or logged";
    EXPECT_TRUE(sim->graphStreaming());

    clickButton("ID_BUTTON16");  // "Stop" starts again: graphLogging is off
    EXPECT_TRUE(frame->graph().graphLogging());
    // The start sequence is sent a second time with no stop before it, because the stream was
    // never ended.
    expectReceived(kGraphStart + kGraphStart);
}

// Frames written byte for byte onto a line the window reads: what every read-out shows.
LiveFrameBytes liveFrame(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    LiveFrameBytes f{};
    f[0] = 0x0A;
    f[1] = 'S';
    f[31] = 'E';
    f[32] = 0x0A;
    for (const auto& [offset, value] : bytes) f[offset] = value;
    return f;
}

// A fixture without the simulator: the test holds the other end of the line and decides each
// frame, so a field's text can be traced to single bytes. Nothing arrives unless show() writes it.
class LiveFields : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(comPortFileName);
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(pty.holdSlave());
        frame = restartFrame();
        frame->setNotifier(&messages);
        named<wxTextCtrl>("ID_TEXTCTRL4")->ChangeValue(pty.slavePath());
        clickButton("ID_BUTTON3");
        ASSERT_TRUE(frame->runner().link().connected);
        clickButton("ID_BUTTON1");
        // Takes the 50 start bytes off the line once reading has been switched on. From here on
        // the test only writes.
        pty.readMaster(kStartLive.size(), 2000);
    }
    void TearDown() override {
        if (frame) frame->setNotifier(nullptr);
        restartFrame();
        std::remove(comPortFileName);
    }
    // Writes `frame` (in two pieces when `splitAt` > 0) and waits until the window showed it.
    void show(const LiveFrameBytes& f, size_t splitAt = 0) {
        // The count is taken before the write. Taken afterwards, it could already include the new
        // frame, and the wait would then run into its limit.
        const auto shown = frame->live().liveDisplayStats().frames;
        const std::vector<uint8_t> bytes(f.begin(), f.end());
        if (splitAt > 0) {
            ASSERT_TRUE(pty.writeMaster({bytes.begin(), bytes.begin() + splitAt}));
            // The pause lets the window read the first piece by itself. Without it both pieces
            // could arrive in one read and the joining would go untested.
            pumpFor(40);
            ASSERT_TRUE(pty.writeMaster({bytes.begin() + splitAt, bytes.end()}));
        } else {
            ASSERT_TRUE(pty.writeMaster(bytes));
        }
        ASSERT_TRUE(pumpUntil([&] { return frame->live().liveDisplayStats().frames > shown; }));
    }

    TestPty pty;
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
};

// One frame, the units to show it in, and the controls with the text each must then hold. A case
// lists only the fields it is about.
struct ReadoutCase {
    const char* what;
    LiveFrameBytes frame;
    bool imperial;
    std::vector<std::pair<const char*, std::string>> fields;
};

// Two-byte values count in steps of 255: 12 x 255 + 30 = 3090 for bytes 9 and 10, 1 x 255 + 2 =
// 257 for bytes 16 and 17. Speed 255 is 250 km/h, times 0.621371 gives 155.343 mph; -20 deg C x
// 9/5 + 32 is -4 deg F; sensor 128 x 5 / 255 is 2.5098.
TEST_F(LiveFields, FieldsShowTheDecodedValues) {
    const ReadoutCase cases[] = {
        {"speed 255 is 250 km/h",
         liveFrame({{2, 255}}),
         false,
         {{"ID_TEXTCTRL19", "250"},
          {"ID_TEXTCTRL21", "250"},
          {"ID_TEXTCTRL24", "250"},
          {"ID_TEXTCTRL62", "250"}}},
        {"and 155.343 mph",
         liveFrame({{2, 255}}),
         true,
         {{"ID_TEXTCTRL19", "155.343"}, {"ID_TEXTCTRL24", "155.343"}}},
        {"gear 3", liveFrame({{5, 3}}), false, {{"ID_TEXTCTRL5", "3"}, {"ID_TEXTCTRL43", "3"}}},
        {"gear code 0x50",
         liveFrame({{5, 0x50}}),
         false,
         {{"ID_TEXTCTRL5", "P"},
          {"ID_TEXTCTRL22", "P"},
          {"ID_TEXTCTRL25", "P"},
          {"ID_TEXTCTRL54", "P"},
          {"ID_TEXTCTRL43", "P"}}},
        {"engine speed 12 x 255 + 30",
         liveFrame({{9, 0x0C}, {10, 0x1E}}),
         false,
         {{"ID_TEXTCTRL27", "3090"}, {"ID_TEXTCTRL41", "3090"}, {"ID_TEXTCTRL57", "3090"}}},
        {"oil at -20 deg C",
         liveFrame({{24, 0x14}, {25, 0x01}}),
         false,
         {{"ID_TEXTCTRL46", "-20 deg C\n"}}},
        {"and -4 deg F",
         liveFrame({{24, 0x14}, {25, 0x01}}),
         true,
         {{"ID_TEXTCTRL46", "-4 deg F\n"}}},
        {"sensor 0xFF", liveFrame({{29, 0xFF}}), false, {{"ID_TEXTCTRL48", "5"}}},
        {"sensor 0x80", liveFrame({{29, 0x80}}), false, {{"ID_TEXTCTRL48", "2.5098"}}},
        {"throttle, indicators and converter",
         liveFrame({{3, 40}, {4, 'D'}, {7, 'E'}, {8, 'x'}, {30, '4'}, {16, 1}, {17, 2}}),
         false,
         {{"ID_TEXTCTRL20", "40"},
          {"ID_TEXTCTRL23", "40"},
          {"ID_TEXTCTRL26", "40"},
          {"ID_TEXTCTRL42", "40"},
          {"ID_TEXTCTRL56", "40"},
          {"ID_TEXTCTRL35", "D"},
          {"ID_TEXTCTRL60", "D"},
          {"ID_TEXTCTRL28", "E"},
          {"ID_TEXTCTRL58", "E"},
          {"ID_TEXTCTRL29", "x"},
          {"ID_TEXTCTRL59", "x"},
          {"ID_TEXTCTRL3", "4"},
          {"ID_TEXTCTRL30", "4"},
          {"ID_TEXTCTRL72", "257"},
          {"ID_TEXTCTRL84", "257"}}},
    };
    for (const ReadoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The units are set for each case, since the cases share one window and an imperial one
        // would otherwise leave its units to the next.
        if (c.imperial) {
            frame->session().selectUnits(true);
        } else {
            frame->session().selectUnits(false);
        }
        // Each case starts from the same page, and the fields are then visited one at a time. A
        // page behind the front one may still hold the text of an earlier frame until it is shown.
        showPage(kPageMainSetup);
        show(c.frame);
        for (const auto& [field, expected] : c.fields) {
            showPageOf(field);
            EXPECT_EQ(text(field), expected) << field;
        }
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(LiveFields, GaugesSelectorsAndAFrameSplitAcrossReads) {
    // Split at 17, the first piece holds bytes 0 to 16 with the gauge values and the second holds
    // 17 to 32 with the end marks. Nothing may be shown from the first piece alone.
    show(liveFrame({{3, 40}, {11, 10}, {12, 20}, {13, 30}, {14, 255}}), 17);
    EXPECT_EQ(named<wxGauge>("ID_GAUGE1")->GetValue(), 40);
    const struct {
        const char* gauge;
        int value;
    } gauges[] = {{"ID_GAUGE9", 10}, {"ID_GAUGE10", 20}, {"ID_GAUGE11", 30}, {"ID_GAUGE12", 255}};
    showPage(kPageInputSetup);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(named<wxGauge>(gauges[i].gauge)->GetValue(), gauges[i].value) << gauges[i].gauge;
        // selectorReading counts from 1, the array from 0. It must agree with the gauge, as both
        // come from the same frame byte.
        EXPECT_EQ(frame->page<InputSetupPage>(kPageInputSetup).selectorReading(i + 1),
                  gauges[i].value);
    }
}

// A blinking colour changes with each frame while its condition holds and turns white when it
// ends. S3 with O, O, O, x gives red, white, red, white; S4 with 4, 4, 2, 2, 2, 4 gives white,
// white, red, white, red, white. The steps build on each other, so their order matters.
TEST_F(LiveFields, S3BlinksOnOAndS4OnAnythingBut4) {
    const wxColour red(255, 0, 0);
    const wxColour white(255, 255, 255);
    const struct {
        uint8_t s3, s4;
        wxColour s3Colour, s4Colour;
    } steps[] = {
        {'O', '4', red, white},   {'O', '4', white, white}, {'O', '2', red, red},
        {'x', '2', white, white}, {'x', '2', white, red},   {'x', '4', white, white},
    };
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(++step));
        showPage(kPageEconomyMap);
        show(liveFrame({{8, s.s3}, {30, s.s4}}));
        // Economy first, then the Sport page's pair when it comes to the front.
        for (const auto& [s3, s4] : {std::pair{"ID_TEXTCTRL29", "ID_TEXTCTRL3"},
                                     std::pair{"ID_TEXTCTRL59", "ID_TEXTCTRL30"}}) {
            // The second pair must show the same colours as the first within one step. If a page
            // change moved the blinking on, the Sport page would show the opposite colour.
            showPageOf(s3);
            EXPECT_EQ(named<ReadoutField>(s3)->fill(), s.s3Colour) << s3;
            EXPECT_EQ(named<ReadoutField>(s4)->fill(), s.s4Colour) << s4;
        }
    }
}

// Every live read-out field is wide enough for the longest text its read-out gives: speeds
// in mph have seven characters ("155.343"), the two-byte values five digits.
TEST(LiveReadoutFields, HoldTheirLongestText) {
    restartFrame();
    const std::pair<LiveReadout, const char*> longest[] = {
        {LiveReadout::Speed, "155.343"},
        {LiveReadout::Gear, "W"},
        {LiveReadout::Tps, "100"},
        {LiveReadout::DrivingMode, "W"},
        {LiveReadout::Overdrive, "W"},
        {LiveReadout::LowRange, "W"},
        {LiveReadout::GearLever, "W"},
        {LiveReadout::Rpm, "65280"},
        {LiveReadout::TorqueConverter, "65280"},
        {LiveReadout::SensorVolts, "4.98039"},
        {LiveReadout::OilTemperature, "-427 deg F"},
    };
    for (const auto& page : testFrame()->pages()) {
        for (const auto& row : page->readoutTexts()) {
            const std::string name = row.control->GetName().utf8_string();
            const auto found = std::find_if(std::begin(longest), std::end(longest),
                                            [&](const auto& l) { return l.first == row.which; });
            // A read-out without an entry in the table stops the test, so a new kind of read-out
            // needs its longest text added above.
            ASSERT_NE(found, std::end(longest)) << name;
            const ReadoutField* field = row.control;
            EXPECT_LE(field->sizeFor(found->second).x, field->GetSize().x)
                << name << " \"" << found->second << "\"";
        }
    }
}

// A read-out draws its text and its fill itself: what the screen shows follows setText and
// setFill, and a line end is kept in the text but not drawn.
TEST(LiveReadoutFields, ShowTheirTextAndFill) {
    restartFrame();
    showPage(kPageEconomyMap);
    auto* field = named<ReadoutField>("ID_TEXTCTRL29");
    ASSERT_NE(field, nullptr);
    const auto count =
        [&](const std::function<bool(unsigned char, unsigned char, unsigned char)>& matches) {
            // A repaint waits for the toolkit's next frame.
            pumpUntil([] { return false; }, 80);
            const wxImage image = shownImage(field);
            int n = 0;
            // Three pixels are left out on each side, so the field's edge is not counted as text
            // or fill.
            for (int y = 3; y < image.GetHeight() - 3; ++y) {
                for (int x = 3; x < image.GetWidth() - 3; ++x) {
                    n += matches(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                }
            }
            return n;
        };
    const auto dark = [](unsigned char r, unsigned char g, unsigned char b) {
        return r < 80 && g < 80 && b < 80;
    };
    const auto red = [](unsigned char r, unsigned char g, unsigned char b) {
        return r > 200 && g < 60 && b < 60;
    };
    EXPECT_EQ(count(dark), 0) << "empty at start";
    field->setText("O\n");
    EXPECT_EQ(field->text(), "O\n");
    const int glyph = count(dark);
    EXPECT_GT(glyph, 10) << "the letter is drawn";
    field->setText("O");
    EXPECT_EQ(count(dark), glyph) << "the line end drew nothing";
    EXPECT_EQ(count(red), 0);
    field->setFill(*wxRED);
    // The fill is tested by area: more red pixels than ten full rows of the field, which a thin
    // red outline could not reach.
    EXPECT_GT(count(red), field->GetClientSize().GetWidth() * 10) << "filled red";
    EXPECT_GT(count(dark), 10) << "the letter stays on the fill";
    field->setText("");
    // Clearing the text leaves the red fill in place; red is not counted as dark, so zero means
    // that the letter is gone.
    EXPECT_EQ(count(dark), 0);
}

// Each page names its own read-out controls: every control once, every read-out shown
// somewhere, and a field coloured by a blinking pair shows that pair's indicator.
TEST(LiveReadoutFields, EachControlOnceAndEveryReadoutShown) {
    restartFrame();
    std::set<std::string> names;
    std::set<LiveReadout> readouts;
    for (const auto& page : testFrame()->pages()) {
        for (const auto& row : page->readoutTexts()) {
            EXPECT_TRUE(names.insert(row.control->GetName().utf8_string()).second)
                << row.control->GetName();
            readouts.insert(row.which);
        }
        for (const auto& row : page->readoutGauges()) {
            EXPECT_TRUE(names.insert(row.control->GetName().utf8_string()).second)
                << row.control->GetName();
        }
        for (const auto& row : page->readoutColours()) {
            const LiveReadout shown =
                row.which == LiveBlink::Overdrive ? LiveReadout::Overdrive : LiveReadout::LowRange;
            // The coloured control must also be in the same page's text list, and with the
            // read-out that belongs to its blinking pair. A row that colours a field showing
            // something else fails here.
            const bool showsItsPair = std::any_of(
                page->readoutTexts().begin(), page->readoutTexts().end(),
                [&](const auto& t) { return t.control == row.control && t.which == shown; });
            EXPECT_TRUE(showsItsPair)
                << row.control->GetName() << " is coloured by the pair it shows";
        }
    }
    EXPECT_EQ(readouts.size(), kLiveReadoutCount) << "every read-out is shown somewhere";
    // Adding or removing a read-out control on a page changes this total, and the number has to be
    // changed with it.
    EXPECT_EQ(names.size(), 34u) << "29 text fields and 5 gauges";
}

// Keyboard page shortcuts: a key brings its page to the front only while the window is active
// and the focus is not in a text field.
TEST(PageShortcuts, ActOnlyWhileTheFocusIsNotInATextField) {
    gearBoxControllerFrame* frame = restartFrame();
    frame->Raise();
    // The focus is put on a button first, because a text field holding it would switch the
    // shortcuts off from the start.
    named<wxButton>("ID_BUTTON3")->SetFocus();
    pumpUntil([frame] { return frame->IsActive(); }, 1000);
    // Simulated keys go to whatever window has the focus on the desktop. The ASSERT ends the test
    // before a key is pressed if that is not this window.
    ASSERT_TRUE(frame->IsActive()) << "the window must have the focus for shortcuts";
    EXPECT_TRUE(frame->shortcuts().enabled());

    wxUIActionSimulator keys;
    // Keeps the key down while `body` runs and waits until the toolkit sees it down, then up
    // again. Without the second wait the key could still count as held in the next step.
    auto holding = [&](char key, const std::function<void()>& body) {
        keys.KeyDown(key);
        pumpUntil([key] { return wxGetKeyState(static_cast<wxKeyCode>(key)); }, 1000);
        body();
        keys.KeyUp(key);
        pumpUntil([key] { return !wxGetKeyState(static_cast<wxKeyCode>(key)); }, 1000);
    };
    holding('O', [&] {
        EXPECT_TRUE(pumpUntil(
            [&] { return frame->notebook()->GetSelection() == kPageOilCompensation; }, 1000));
    });

    showPage(kPageMainSetup);
    named<wxTextCtrl>("ID_TEXTCTRL6")->SetFocus();
    settle();
    EXPECT_FALSE(frame->shortcuts().enabled());
    holding('E', [&] {
        settle();
        EXPECT_EQ(frame->notebook()->GetSelection(), kPageMainSetup) << "typing, not a shortcut";
    });
}

}  // namespace
