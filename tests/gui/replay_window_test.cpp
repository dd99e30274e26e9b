// SPDX-License-Identifier: GPL-3.0-or-later
// Replaying a log written by tcu-cli log in the window: the rows reach the read-outs and the live
// dot of the Economy Map as live frames do, the Graph page plots a graph log, the speed, the
// position slider, pause and stop act on a clock the test moves itself, nothing goes to the
// controller, and a replay gives way to the streams and refuses to start under them.
// The Graph page's own log: Save asks where, keeps the page as it was and writes a file the
// replay plays back; frames lost on the line are noted; a live log is drawn on the Graph page.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/page_table.h"
#include "app/settings.h"
#include "graphs/curve_graph_panel.h"
#include "graphs/graph_chart_panel.h"
#include "graphs/shift_map_editor.h"
#include "gui_test_support.h"
#include "link/connection.h"
#include "live/live_csv.h"
#include "model/notifier.h"
#include "pages/graph_page.h"
#include "pages/input_setup_page.h"
#include "pages/shift_map_page.h"
#include "tests/sim/port_test_pty.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string status() {
    return testFrame()->statusBar()->GetStatusText(1).utf8_string();
}

// The user picks item `value` of a choice, or drops a slider's thumb at `value`.
void userSets(const char* name, int value) {
    auto* control = named<wxControl>(name);
    wxEventType type = wxEVT_SLIDER;
    if (auto* choice = dynamic_cast<wxChoice*>(control)) {
        choice->SetSelection(value);
        type = wxEVT_CHOICE;
    } else {
        dynamic_cast<wxSlider*>(control)->SetValue(value);
    }
    sendCommand(control, type, value);
}

void chooseSpeed(int index) {
    userSets("ID_CHOICE_REPLAY_SPEED", index);
}

// The position slider at `tenths` of a second.
void moveSlider(int tenths) {
    userSets("ID_SLIDER_REPLAY_POSITION", tenths);
}

// Pixels of the live dot's pure red within 8 px of `centre` on the shown panel `name`.
int liveDotPixels(const char* name, Point centre) {
    wxWindow* panel = findNamed(name);
    const wxSize size = panel->GetClientSize();
    const wxImage image = shownImage(panel);
    int red = 0;
    for (int y = centre.y - 8; y <= centre.y + 8; ++y) {
        for (int x = centre.x - 8; x <= centre.x + 8; ++x) {
            if (x < 0 || y < 0 || x >= size.x || y >= size.y) continue;
            if (image.GetRed(x, y) >= 250 && image.GetGreen(x, y) <= 30 &&
                image.GetBlue(x, y) <= 30)
                ++red;
        }
    }
    return red;
}

// What each graph of every page paints, in page order, as raw RGB bytes.
std::vector<std::string> everyGraphPainted(gearBoxControllerFrame* frame) {
    std::vector<std::string> painted;
    for (const auto& page : frame->pages()) {
        for (CurveGraphPanel* panel : page->graphPanels()) {
            wxBitmap bitmap(panel->window()->GetClientSize(), 24);
            {
                wxMemoryDC dc(bitmap);
                panel->paint(dc);
            }
            const wxImage image = bitmap.ConvertToImage();
            painted.emplace_back(reinterpret_cast<const char*>(image.GetData()),
                                 size_t(image.GetWidth()) * image.GetHeight() * 3);
        }
    }
    return painted;
}

// How many graphs paint otherwise than in `before`.
int graphsPaintedOtherwise(gearBoxControllerFrame* frame, const std::vector<std::string>& before) {
    const std::vector<std::string> now = everyGraphPainted(frame);
    int differing = 0;
    for (size_t i = 0; i < now.size() && i < before.size(); ++i) differing += now[i] != before[i];
    return differing;
}

LiveValues liveRow(int speed, int tps, int gear, int rpm) {
    LiveValues v;
    v.liveSpeed = speed;
    v.liveTps = tps;
    v.liveGear = gear;
    v.rpm = rpm;
    return v;
}

// A short drive: a row every half second.
struct DriveRow {
    double time;
    LiveValues values;
};
const std::vector<DriveRow> kDrive = {
    {0.0, liveRow(20, 10, 1, 1500)},  {0.5, liveRow(40, 30, 2, 2500)},
    {1.0, liveRow(60, 50, 2, 3100)},  {1.5, liveRow(80, 70, 3, 2900)},
    {2.0, liveRow(100, 20, 4, 2200)},
};

// A window on a line the test plays: every byte the window sends arrives at the test.
class ReplayWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(comPortFileName);
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(pty.holdSlave());
        frame = restartFrame();
        frame->setNotifier(&messages);
        frame->replay().setReplayWallClock([this] { return now; });
        named<wxTextCtrl>("ID_TEXTCTRL4")->ChangeValue(pty.slavePath());
        clickButton("ID_BUTTON3");
        ASSERT_TRUE(frame->runner().link().connected);
        path = workingDirectory() + "/drive.csv";
        std::string csv = liveCsvHeader();
        for (const DriveRow& row : kDrive) csv += liveCsvRow(row.time, row.values);
        std::ofstream(path, std::ios::binary) << csv;
        frame->replay().setReplayPathAsker([this] { return std::optional<std::string>(path); });
    }
    void TearDown() override {
        if (frame) {
            frame->graph().setLogPathAsker({});
            frame->setNotifier(nullptr);
            frame->replay().setReplayWallClock({});
            frame->replay().setReplayPathAsker({});
        }
        restartFrame();
        std::remove(path.c_str());
        std::remove(comPortFileName);
    }

    // One liveTimer tick after `wall` of the test's clock.
    void tick(std::chrono::milliseconds wall) {
        now += wall;
        frame->live().tick();
    }
    std::string messageTexts() const {
        std::string out;
        for (const auto& m : messages.messages) out += "[" + m.caption + "] " + m.text + "\n";
        return out;
    }
    /** Writes graphCsv() to `file` and plays it through on the Graph page. */
    void playGraphLog(const std::string& file);

    TestPty pty;
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
    Clock::time_point now = Clock::now();
    std::string path;
};

// Three rows of a graph log, half a second apart, the ratio 2.5 among them.
std::string graphCsv() {
    GraphSample d{};
    d[1] = 12;
    d[2] = 10;
    d[4] = 50;
    d[15] = 250;
    std::string csv = graphCsvHeader();
    for (int i = 0; i < 3; ++i) {
        d[0] = static_cast<uint8_t>(45 + i);
        csv += graphCsvRow(0.5 * i, d);
    }
    return csv;
}

void ReplayWindow::playGraphLog(const std::string& file) {
    std::ofstream(file, std::ios::binary) << graphCsv();
    frame->notebook()->SetSelection(kPageGraph);
    settle();
    ASSERT_TRUE(frame->replay().startReplay(file)) << messageTexts();
    tick(500ms);
    tick(500ms);
}

// What the Economy Map shows after a step of the replay.
struct ReplayStep {
    const char* what;
    std::function<void()> act;
    size_t row;  ///< the drive's row the page shows
    std::string status;
};

TEST_F(ReplayWindow, RowsMoveTheLiveDotAndTheReadouts) {
    frame->notebook()->SetSelection(kPageEconomyMap);
    settle();
    const std::vector<std::string> beforeReplay = everyGraphPainted(frame);
    clickButton("ID_BUTTON_REPLAY_LOG");
    ASSERT_TRUE(frame->replay().replaying()) << messageTexts();

    auto after = [this](std::chrono::milliseconds ms) { return [this, ms] { tick(ms); }; };
    const ReplayStep steps[] = {
        {"the row at 0 s at once", [] {}, 0, "Replaying drive.csv 0:00 / 0:02"},
        {"0.4 s later still the first row", after(400ms), 0, "Replaying drive.csv 0:00 / 0:02"},
        {"0.5 s reached", after(100ms), 1, "Replaying drive.csv 0:00 / 0:02"},
        {"1.0 s reached", after(500ms), 2, "Replaying drive.csv 0:01 / 0:02"},
        {"4x: 125 ms of wall time are 0.5 s",
         [this] {
             chooseSpeed(1);
             tick(125ms);
         },
         3, "Replaying drive.csv 0:01 / 0:02 at 4\xC3\x97"},
        {"the last row ends the replay there, paused", after(125ms), 4,
         "Replaying drive.csv 0:02 / 0:02 at 4\xC3\x97 (paused)"},
        {"paused, time passes in vain", after(400ms), 4,
         "Replaying drive.csv 0:02 / 0:02 at 4\xC3\x97 (paused)"},
        {"the slider back to 0.7 s shows the row at 0.5 s", [] { moveSlider(7); }, 1,
         "Replaying drive.csv 0:00 / 0:02 at 4\xC3\x97 (paused)"},
        {"play, 1x, 0.3 s",
         [this] {
             chooseSpeed(0);
             clickButton("ID_BUTTON_REPLAY_PAUSE");
             tick(300ms);
         },
         2, "Replaying drive.csv 0:01 / 0:02"},
    };
    std::optional<Point> lastDot;
    for (const ReplayStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const LiveValues& v = kDrive[step.row].values;
        EXPECT_EQ(text("ID_TEXTCTRL19"), std::to_string(v.liveSpeed)) << "SPEED";
        EXPECT_EQ(text("ID_TEXTCTRL20"), std::to_string(v.liveTps)) << "TPS";
        EXPECT_EQ(text("ID_TEXTCTRL5"), std::to_string(v.liveGear)) << "GEAR";
        EXPECT_EQ(text("ID_TEXTCTRL27"), std::to_string(v.rpm)) << "RPM";
        EXPECT_EQ(status(), step.status);
        const Point dot = shiftLiveDot(v.liveSpeed, v.liveTps,
                                       frame->page<ShiftMapPage>(kPageEconomyMap).speedOffset());
        EXPECT_TRUE(pumpUntil([&] { return liveDotPixels("ID_PANEL2", dot) > 20; }))
            << "dot at " << dot.x << "," << dot.y;
        if (lastDot && !(*lastDot == dot)) {
            EXPECT_TRUE(pumpUntil([&] { return liveDotPixels("ID_PANEL2", *lastDot) == 0; }))
                << "dot gone from " << lastDot->x << "," << lastDot->y;
        }
        lastDot = dot;
    }
    // The other pages catch up when they come to the front.
    frame->notebook()->SetSelection(kPageRpmShift);
    settle();
    EXPECT_EQ(text("ID_TEXTCTRL41"), std::to_string(kDrive[2].values.rpm));
    EXPECT_EQ(text("ID_TEXTCTRL42"), std::to_string(kDrive[2].values.liveTps));
    EXPECT_GE(graphsPaintedOtherwise(frame, beforeReplay), 6) << "the graphs mark the log";

    clickButton("ID_BUTTON_REPLAY_STOP");
    EXPECT_FALSE(frame->replay().replaying());
    EXPECT_EQ(status(), "Replay of drive.csv stopped");
    for (const char* control :
         {"ID_SLIDER_REPLAY_POSITION", "ID_BUTTON_REPLAY_PAUSE", "ID_BUTTON_REPLAY_STOP"}) {
        EXPECT_FALSE(named<wxWindow>(control)->IsThisEnabled()) << control;
    }
    tick(500ms);
    EXPECT_EQ(text("ID_TEXTCTRL41"), "") << "the fields showed the log: they are cleared";
    frame->notebook()->SetSelection(kPageEconomyMap);
    settle();
    for (const char* readout : {"ID_TEXTCTRL19", "ID_TEXTCTRL20", "ID_TEXTCTRL5"}) {
        EXPECT_EQ(text(readout), "") << readout;
    }
    EXPECT_EQ(graphsPaintedOtherwise(frame, beforeReplay), 0) << "graphs still marking the log";

    EXPECT_TRUE(pty.readMaster(1, 100).empty()) << "a replay sends nothing to the controller";
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
}

TEST_F(ReplayWindow, AGraphLogIsPlottedAndLoggedOnTheRecordingsTime) {
    std::ofstream(path, std::ios::binary) << graphCsv();

    frame->notebook()->SetSelection(kPageGraph);
    settle();
    chooseSpeed(0);
    ASSERT_TRUE(frame->replay().startReplay(path)) << messageTexts();
    tick(500ms);
    tick(200ms);  // no row due: nothing logged
    tick(300ms);
    // With "Spacing" at 100 the sweep moves one pixel per 100 ms of the recording.
    const std::string played =
        "0,45,12,2600,2.5,0,0,0,0,0,0,0,0,\n"
        "5,46,12,2600,2.5,0,0,0,0,0,0,0,0,\n"
        "10,47,12,2600,2.5,0,0,0,0,0,0,0,0,\n";
    EXPECT_EQ(text("ID_TEXTCTRL44"), played);
    // A seek starts the sweep again at the left edge.
    moveSlider(5);
    EXPECT_EQ(text("ID_TEXTCTRL44"), played + "0,46,12,2600,2.5,0,0,0,0,0,0,0,0,\n");
    EXPECT_TRUE(pty.readMaster(1, 100).empty()) << "a replay sends nothing to the controller";
}

// Behind another page the Graph page's log box and position slider wait, since each change
// lays out the whole window again; they catch up when the page comes to the front.
TEST_F(ReplayWindow, TheGraphPageCatchesUpWhenItComesToTheFront) {
    std::ofstream(path, std::ios::binary) << graphCsv();
    chooseSpeed(0);
    frame->notebook()->SetSelection(kPageEconomyMap);
    settle();
    ASSERT_TRUE(frame->replay().startReplay(path)) << messageTexts();
    tick(500ms);
    tick(500ms);
    auto* slider = named<wxSlider>("ID_SLIDER_REPLAY_POSITION");
    EXPECT_EQ(text("ID_TEXTCTRL44"), "");
    EXPECT_EQ(slider->GetValue(), 0);

    frame->notebook()->SetSelection(kPageGraph);
    settle();
    EXPECT_EQ(text("ID_TEXTCTRL44"),
              "0,45,12,2600,2.5,0,0,0,0,0,0,0,0,\n"
              "5,46,12,2600,2.5,0,0,0,0,0,0,0,0,\n"
              "10,47,12,2600,2.5,0,0,0,0,0,0,0,0,\n");
    EXPECT_EQ(slider->GetValue(), 10);
}

TEST_F(ReplayWindow, RefusedUnderAStreamAndEndedByOne) {
    // Live reading on: no replay.
    clickButton("ID_BUTTON1");
    ASSERT_TRUE(frame->live().liveReading());
    EXPECT_FALSE(frame->replay().startReplay(path));
    int asked = 0;
    frame->replay().setReplayPathAsker([&] {
        ++asked;
        return std::optional<std::string>(path);
    });
    clickButton("ID_BUTTON_REPLAY_LOG");
    EXPECT_EQ(asked, 0) << "refused before the file dialog";
    EXPECT_FALSE(frame->replay().replaying());
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const auto& m : messages.messages) {
        EXPECT_EQ(m.text,
                  "A log cannot be replayed while live data is read: press \"Stop Reading\" "
                  "first.");
    }
    clickButton("ID_BUTTON1");
    messages.messages.clear();

    // The graph stream on, plotted or not: no replay.
    frame->notebook()->SetSelection(kPageGraph);
    settle();
    clickButton("ID_BUTTON16");
    frame->graph().stopPlotting();
    EXPECT_FALSE(frame->replay().startReplay(path));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("press \"Stop\" first"), std::string::npos)
        << messageTexts();
    clickButton("ID_BUTTON16");  // plotting was off: this starts again
    clickButton("ID_BUTTON16");
    ASSERT_FALSE(frame->graph().streaming());
    messages.messages.clear();

    // Read/Stop and Start end a running replay.
    for (const char* button : {"ID_BUTTON1", "ID_BUTTON16"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(frame->replay().startReplay(path)) << messageTexts();
        clickButton(button);
        EXPECT_FALSE(frame->replay().replaying());
        EXPECT_TRUE(frame->live().liveReading() || frame->graph().streaming());
        clickButton(button);
        EXPECT_FALSE(frame->live().liveReading() || frame->graph().streaming());
    }
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
}

TEST_F(ReplayWindow, AFileOfAnotherShapeIsRefusedAndTheReplayGoesOn) {
    ASSERT_TRUE(frame->replay().startReplay(path));
    tick(500ms);
    const std::string bad = workingDirectory() + "/bad.csv";
    std::ofstream(bad, std::ios::binary) << liveCsvHeader() << "0.000,fast\n";
    EXPECT_FALSE(frame->replay().startReplay(bad));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              "Cannot replay \"" + bad + "\": line 2: 2 fields where the header has 20.");
    EXPECT_EQ(messages.messages[0].caption, "Message");
    EXPECT_TRUE(frame->replay().replaying());
    EXPECT_EQ(status(), "Replaying drive.csv 0:00 / 0:02");
    std::remove(bad.c_str());
}

}  // namespace

namespace {

// A replayed selector reading is shown, never recorded: "Set" keeps the controller's reading
// and says it needs live data; stopping the replay clears what it filled in.
TEST_F(ReplayWindow, ReplayedRowsFeedNoWizardAndAreClearedAtTheEnd) {
    LiveValues row = liveRow(71, 58, 3, 2500);
    row.selectorReading = {150, 150, 150, 150};
    std::ofstream(path, std::ios::binary) << liveCsvHeader() + liveCsvRow(0.0, row);
    auto& inputSetup = frame->page<InputSetupPage>(kPageInputSetup);
    frame->notebook()->SetSelection(kPageEconomyMap);
    settle();
    clickButton("ID_BUTTON_REPLAY_LOG");
    ASSERT_TRUE(frame->replay().replaying()) << messageTexts();
    tick(100ms);

    EXPECT_EQ(inputSetup.selectorReading(1), 0) << "the start-up value stays";
    clickButton("ID_BUTTON21");  // Start
    const int step = inputSetup.selectorStep(1);
    clickButton("ID_BUTTON22");  // Set
    EXPECT_EQ(inputSetup.selectorStep(1), step);
    EXPECT_NE(messageTexts().find("needs live data"), std::string::npos) << messageTexts();

    const Page& economy = *frame->pages().at(kPageEconomyMap);
    bool shown = false;
    for (const auto& t : economy.readoutTexts()) shown |= !t.control->text().empty();
    EXPECT_TRUE(shown) << "the replay filled the read-outs";
    frame->replay().stopReplay();
    for (const Page* page : {&economy, static_cast<const Page*>(&inputSetup)}) {
        for (const auto& t : page->readoutTexts()) {
            EXPECT_EQ(t.control->text(), "") << t.control->GetName();
        }
        for (const auto& g : page->readoutGauges()) {
            EXPECT_EQ(g.control->GetValue(), 0) << g.control->GetName();
        }
    }
}

}  // namespace

namespace {

std::string fileText(const std::string& path) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Pixels of the Graph page chart in `colour`.
int chartPixels(Rgb colour) {
    const wxImage chart = testFrame()->graph().chart().chart().ConvertToImage();
    int count = 0;
    for (int y = 0; y < chart.GetHeight(); ++y) {
        for (int x = 0; x < chart.GetWidth(); ++x) {
            count += chart.GetRed(x, y) == colour.red && chart.GetGreen(x, y) == colour.green &&
                     chart.GetBlue(x, y) == colour.blue;
        }
    }
    return count;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ReplayWindow, SavedGraphLogKeepsThePageAndReplaysAsItWasLogged) {
    playGraphLog(path);
    const std::string logged = text("ID_TEXTCTRL44");
    ASSERT_EQ(linesOf(logged).size(), 3u) << logged;

    struct Asked {
        std::string folder;
        std::string name;
    };
    std::vector<Asked> asked;
    std::string answer;
    frame->graph().setLogPathAsker([&](const std::string& folder, const std::string& name) {
        asked.push_back({folder, name});
        return std::optional<std::string>(answer);
    });
    const std::string folder = workingDirectory() + "/graph logs";
    std::filesystem::create_directories(folder);
    const struct {
        const char* what;
        std::string file;
        bool saved;
    } cases[] = {
        {"a folder that does not exist", workingDirectory() + "/no-such-folder/drive.csv", false},
        {"a folder of its own", folder + "/first.csv", true},
        {"the same folder again", folder + "/second.csv", true},
    };
    std::string expectedFolder = graphLogFolder();
    const std::regex stampedName(R"(graph-log-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.csv)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answer = c.file;
        messages.messages.clear();
        clickButton("ID_BUTTON35");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().folder, expectedFolder) << "the dialog starts in the last folder";
        EXPECT_TRUE(std::regex_match(asked.back().name, stampedName)) << asked.back().name;
        EXPECT_EQ(text("ID_TEXTCTRL44"), logged) << "the page keeps its log";
        if (c.saved) {
            EXPECT_TRUE(messages.messages.empty()) << messageTexts();
            const std::string savedStatus = "Saved " + c.file.substr(folder.size() + 1) +
                                            ": 3 samples, no frame lost (in " + folder + ")";
            EXPECT_EQ(statusText(1), savedStatus);
            tick(100ms);
            EXPECT_EQ(statusText(1), savedStatus) << "the paused replay leaves it there";
            EXPECT_EQ(text("ID_TEXTCTRL81"), c.file);
            const std::vector<std::string> lines = linesOf(fileText(c.file));
            ASSERT_EQ(lines.size(), 5u);
            EXPECT_EQ(lines[0].rfind("# tcu-tuner Graph page log, saved ", 0), 0u) << lines[0];
            EXPECT_EQ(lines[1],
                      "x,speed_kmh,tps_pct,rpm,ratio,ch1_pct,ch2_pct,ch3_pct,ch4_pct,ch5_pct,"
                      "ch6_pct,ch7_pct,ch8_pct,time_s");
            EXPECT_EQ(lines[3], "5,46,12,2600,2.5,0,0,0,0,0,0,0,0,0.500");
            expectedFolder = folder;
        } else {
            ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
            EXPECT_EQ(messages.messages[0].caption, "Error");
            EXPECT_NE(messages.messages[0].text.find("\"" + c.file + "\""), std::string::npos)
                << messageTexts();
            EXPECT_NE(statusText(1).rfind("Saved", 0), 0u) << statusText(1);
        }
    }
    EXPECT_EQ(graphLogFolder(), folder) << "kept in the settings";

    // The saved log plays back as it was logged.
    frame->replay().stopReplay();
    ASSERT_TRUE(frame->replay().startReplay(folder + "/second.csv")) << messageTexts();
    tick(500ms);
    tick(500ms);
    EXPECT_EQ(text("ID_TEXTCTRL44"), logged);
}

TEST_F(ReplayWindow, ALiveLogIsDrawnOnTheGraphPageFromAClearedChart) {
    const Rgb ratioBlue = kGraphChannels[3].colour;
    const Rgb tpsRed = kGraphChannels[1].colour;
    const std::string graphLog = workingDirectory() + "/graph.csv";
    playGraphLog(graphLog);
    frame->replay().stopReplay();
    ASSERT_GT(chartPixels(ratioBlue), 0) << "the graph log drew its ratio";

    // The drive, 2 s of live rows, at 16x: one tick of 125 ms makes every row due.
    chooseSpeed(2);
    ASSERT_TRUE(frame->replay().startReplay(path)) << messageTexts();
    EXPECT_EQ(chartPixels(ratioBlue), 0) << "the earlier traces are gone";
    tick(125ms);
    // Speed, TPS and RPM of every row; with "Spacing" at 100 one pixel per 100 ms.
    EXPECT_EQ(text("ID_TEXTCTRL44"),
              "0,20,10,1500,\n5,40,30,2500,\n10,60,50,3100,\n15,80,70,2900,\n20,100,20,2200,\n");
    EXPECT_GT(chartPixels(tpsRed), 0) << "the throttle is drawn";
    EXPECT_EQ(chartPixels(ratioBlue), 0) << "a live log has no ratio to draw";
    std::remove(graphLog.c_str());
}

std::vector<uint8_t> graphFrame(uint8_t speed) {
    std::vector<uint8_t> frame(kGraphFrameSize, 0);
    frame.front() = 'G';
    frame[1] = speed;
    frame.back() = 'P';
    return frame;
}

TEST_F(ReplayWindow, EveryGraphFrameIsLoggedAndFramesLostOnTheLineAreNoted) {
    frame->notebook()->SetSelection(kPageGraph);
    settle();
    clickButton("ID_BUTTON16");
    ASSERT_TRUE(frame->graph().graphLogging());
    auto sampleLines = [] {
        int count = 0;
        for (const std::string& line : linesOf(text("ID_TEXTCTRL44"))) count += line[0] != '#';
        return count;
    };
    // Five frames at once: more than one a tick, every one logged.
    std::vector<uint8_t> bytes;
    for (uint8_t speed = 1; speed <= 5; ++speed) {
        const auto f = graphFrame(speed);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(pty.writeMaster(bytes));
    ASSERT_TRUE(pumpUntil([&] { return sampleLines() >= 5; })) << text("ID_TEXTCTRL44");
    // Then 54 bytes that make no frame, three frames' worth, and two good frames.
    bytes.assign(54, 0);
    for (uint8_t speed = 6; speed <= 7; ++speed) {
        const auto f = graphFrame(speed);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(pty.writeMaster(bytes));
    ASSERT_TRUE(pumpUntil([&] { return sampleLines() >= 7; })) << text("ID_TEXTCTRL44");

    std::string speeds;
    for (const std::string& line : linesOf(text("ID_TEXTCTRL44"))) {
        speeds += line[0] == '#' ? line : line.substr(line.find(',') + 1, 1);
        speeds += "|";
    }
    EXPECT_EQ(speeds, "1|2|3|4|5|# 3 frames lost on the line|6|7|");

    const std::string saved = workingDirectory() + "/lost.csv";
    frame->graph().setLogPathAsker(
        [&](const std::string&, const std::string&) { return std::optional<std::string>(saved); });
    clickButton("ID_BUTTON35");
    EXPECT_EQ(statusText(1), "Saved lost.csv: 3 frames lost on the line, 7 samples (in " +
                                 workingDirectory() + ")");
    const std::vector<std::string> lines = linesOf(fileText(saved));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_NE(lines[0].find(": 3 frames lost on the line, 7 samples"), std::string::npos);
    EXPECT_EQ(lines[7], "# 3 frames lost on the line");
    clickButton("ID_BUTTON16");
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
    std::remove(saved.c_str());
}

}  // namespace
