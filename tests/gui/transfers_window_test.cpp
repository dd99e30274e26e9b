// SPDX-License-Identifier: GPL-3.0-or-later
// The window's transfers against the simulated controller: each Transfer button, Send Map To
// Chip, the throttle and selector calibrations and Clear Codes send through the link worker;
// fields that cannot be sent stop a transfer before its first byte; a lost line is reported;
// the window keeps handling events and the gauges move while a transfer runs.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_history_controller.h"
#include "graphs/shift_map_editor.h"
#include "gui_test_support.h"
#include "link/connection.h"
#include "link/memory_layout.h"
#include "model/notifier.h"
#include "model/solenoid_table_rules.h"
#include "pages/input_setup_page.h"
#include "sim/pty_simulator.h"
#include "transfers/send_plan.h"

namespace {

using AddressValues = std::vector<std::pair<unsigned, int>>;

// Memory bytes of the simulator that differ from what the case expects, as text.
std::string memoryMismatches(const tcusim::PtySimulator& sim, const AddressValues& expected) {
    const std::vector<uint8_t> memory = sim.memory();
    std::string out;
    for (const auto& [address, value] : expected) {
        if (memory.at(address) != (value & 0xFF)) {
            out += "  [" + std::to_string(address) + "] expected " + std::to_string(value & 0xFF) +
                   ", actual " + std::to_string(memory.at(address)) + "\n";
        }
    }
    return out;
}

// A simulated controller and a fresh window whose port field names it (not connected yet).
class TransfersWindow : public ::testing::Test {
protected:
    void SetUp() override { std::remove(comPortFileName); }
    void TearDown() override {
        if (frame) frame->setNotifier(nullptr);
        if (sim) sim->stop();
        std::remove(comPortFileName);
    }

    void start(tcusim::SimOptions options = {}) {
        if (sim) sim->stop();
        sim = std::make_unique<tcusim::PtySimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        frame = restartFrame();
        messages.messages.clear();
        frame->setNotifier(&messages);
        setText("ID_TEXTCTRL4", sim->devicePath());
    }
    void connect() {
        clickButton("ID_BUTTON3");
        ASSERT_TRUE(frame->runner().link().connected);
    }
    std::string messageTexts() const {
        std::string out;
        for (const auto& m : messages.messages) out += "[" + m.caption + "] " + m.text + "\n";
        return out;
    }

    std::unique_ptr<tcusim::PtySimulator> sim;
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
};

struct ClickCase {
    const char* what;                                        // status bar name
    std::function<void(gearBoxControllerFrame&)> prepare;    // edits before the click
    std::function<void(gearBoxControllerFrame&)> press;      // the click
    bool connectsFirst;                                      // else connected beforehand
    const char* gauge;                                       // the page's gauge, 0 at the end
    std::function<AddressValues(const TuningModel&)> bytes;  // a few bytes the controller holds
};

std::function<void(gearBoxControllerFrame&)> click(const char* button) {
    return [button](gearBoxControllerFrame&) { clickButton(button); };
}

void nothing(gearBoxControllerFrame&) {}

// Encodings of a shift map's and the RPM map's first point.
AddressValues firstMapPoint(const LineSet& map, unsigned speedAddress) {
    const Point p = map.at(0).at(0);
    return {{speedAddress, p.x / 5}, {speedAddress + 1, static_cast<int>((300 - p.y) / 3.0)}};
}
AddressValues firstRpmPoint(const LineSet& map) {
    const Point p = map.at(0).at(0);
    const int e = 20 * p.x;
    return {{485, e / 255}, {486, e % 255}, {487, (300 - p.y) / 3}};
}

TEST_F(TransfersWindow, EachTransferSendsItsBytes) {
    const ClickCase cases[] = {
        {"Transfer Main Setup",
         [](gearBoxControllerFrame&) {
             setText("ID_TEXTCTRL6", "4000");
             setText("ID_TEXTCTRL11", "3.35");
             setText("ID_TEXTCTRL15", "0.75");
         },
         click("ID_BUTTON9"), true, "ID_GAUGE2",
         [](const TuningModel& m) {
             return AddressValues{{1019, 200}, {368, m.gearCount}, {369, 15}, {370, 175},
                                  {385, 1},    {386, 80},          {393, 0},  {394, 75}};
         }},
        {"Transfer A650E",
         [](gearBoxControllerFrame&) {
             setText("ID_TEXTCTRL66", "3.35");  // 2->1 ratio
             setText("ID_TEXTCTRL34", "2.29");  // 2->3 ratio, as hundredths
             setText("ID_TEXTCTRL82", "250");   // slope 1-2, sent divided by 10
         },
         click("ID_BUTTON14"), true, "ID_GAUGE13",
         [](const TuningModel&) {
             return AddressValues{{1020, 80}, {1023, 229}, {1018, 219}, {992, 25}};
         }},
        {"Transfer Solenoids",
         [](gearBoxControllerFrame&) {
             clickCheckBox(solenoidCellName(SolenoidRow::Park, 1), true);
             // A CH9 gear cell only changes its tick: the transfer rebuilds the masks.
             clickCheckBox(solenoidCellName(SolenoidRow::Reverse, 9), true);
         },
         click("ID_BUTTON8"), true, "ID_GAUGE7",
         [](const TuningModel&) {
             return AddressValues{{401, 1}, {402, 0}, {626, 2}, {627, 0}};
         }},
        {"Transfer Economy Map", nothing, click("ID_BUTTON2"), true, "ID_GAUGE3",
         [](const TuningModel& m) { return firstMapPoint(m.economyMap, 0); }},
        {"Transfer Sport Map", nothing, click("ID_BUTTON11"), true, "ID_GAUGE4",
         [](const TuningModel& m) { return firstMapPoint(m.sportMap, 184); }},
        {"Transfer RPM Shift", nothing, click("ID_BUTTON12"), true, "ID_GAUGE5",
         [](const TuningModel& m) { return firstRpmPoint(m.rpmMap); }},
        {"Transfer PWM Channel 6", nothing, click("ID_BUTTON17"), true, "ID_GAUGE8",
         [](const TuningModel& m) {
             const PointList& tps = m.ch6TpsCurve;
             auto y = [](const Point& p) { return (300 - p.y) / 3; };
             return AddressValues{{429, tps[0].x / 2}, {430, y(tps[0])},    {630, tps[2].x / 2},
                                  {631, y(tps[2])},    {632, tps[3].x / 2}, {633, y(tps[3])}};
         }},
        // Channel 7 with the default curves; it does not connect by itself.
        {"Transfer PWM Channel 7", nothing, click("ID_BUTTON10"), false, "ID_GAUGE8",
         [](const TuningModel&) {
             return AddressValues{{443, 0},   {444, 100}, {445, 100}, {446, 0},  {447, 0},
                                  {448, 0},   {449, 1},   {450, 25},  {456, 90}, {634, 0},
                                  {637, 100}, {801, 0},   {700, 100}, {701, 3},  {702, 235},
                                  {925, 1},   {928, 100}, {706, 52},  {707, 69}, {708, 0}};
         }},
        {"Transfer Oil Compensation", nothing, click("ID_BUTTON33"), true, "ID_GAUGE6",
         [](const TuningModel&) {
             return AddressValues{{958, 10}, {959, 45}, {978, 4}, {979, 27},
                                  {980, 1},  {987, 45}, {988, 0}};
         }},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        if (!c.connectsFirst) connect();
        c.prepare(*frame);
        named<wxGauge>(c.gauge)->SetValue(37);
        c.press(*frame);

        EXPECT_TRUE(messages.messages.empty()) << messageTexts();
        EXPECT_TRUE(frame->runner().link().connected);
        EXPECT_EQ(statusText(1), std::string(c.what) + ": done");
        EXPECT_TRUE(fileExists(comPortFileName)) << "connected through the port field";
        EXPECT_EQ(named<wxGauge>(c.gauge)->GetValue(), 0);
        EXPECT_FALSE(sim->inProgramMode());
        EXPECT_EQ(memoryMismatches(*sim, c.bytes(frame->session().model())), "");
        EXPECT_EQ(sim->writeCounters().rejected, 0) << "every write inside programming mode";
    }
}

TEST_F(TransfersWindow, ThrottleCalibrationAndClearCodes) {
    tcusim::SimOptions options;
    options.errorFlags = {1, 4};
    start(options);
    connect();

    clickButton("ID_BUTTON6");
    ASSERT_TRUE(sim->waitForReceived(40, 2000));
    const std::vector<uint8_t> received = sim->received();
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += "C0";
    for (int i = 0; i < 10; ++i) expected += "XX";
    EXPECT_EQ(std::string(received.begin(), received.end()), expected);
    EXPECT_EQ(sim->throttleCalibration().zeroCalibrations, 1);
    EXPECT_EQ(statusText(1), "0% TPS: done");

    clickButton("ID_BUTTON7");
    EXPECT_EQ(sim->throttleCalibration().fullCalibrations, 1);

    setText("ID_TEXTCTRL85", "\nCode: #01 ...");
    clickButton("ID_BUTTON36");
    EXPECT_EQ(memoryMismatches(*sim, {{994, 0}, {995, 0}, {996, 0}, {997, 0}, {998, 0}}), "");
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL85")->GetValue(),
              "Use load map to retrieve error codes.");
    EXPECT_EQ(statusText(1), "Clear Codes: done");
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
}

struct BadFieldCase {
    const char* field;
    const char* text;
    std::function<void()> press;
    const char* mentions;  // the field's name in the message
};

TEST_F(TransfersWindow, AFieldThatCannotBeSentStopsTheTransferBeforeItsFirstByte) {
    const BadFieldCase cases[] = {
        {"ID_TEXTCTRL6", "4x00", [] { clickButton("ID_BUTTON9"); }, "Max RPM after gear down"},
        {"ID_TEXTCTRL7", "70000", [] { clickButton("ID_BUTTON9"); }, "Min RPM after gear up"},
        {"ID_TEXTCTRL66", "6", [] { clickButton("ID_BUTTON14"); }, "\"2->1 Ratio\" on A650E"},
        {"ID_TEXTCTRL12", "abc", [] { chooseMenu("idMenuSendToChip"); }, "2nd"},
        {"ID_TEXTCTRL61", "300", [] { chooseMenu("idMenuSendToChip"); },
         "\"1->2 PWM@ 0% TPS\" on A650E"},
    };
    for (const BadFieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        start();
        setText(c.field, c.text);
        named<wxGauge>("ID_GAUGE2")->SetValue(37);
        c.press();

        ASSERT_FALSE(messages.messages.empty());
        EXPECT_NE(messages.messages[0].text.find(c.mentions), std::string::npos)
            << messages.messages[0].text;
        EXPECT_EQ(sim->receivedCount(), 0u);
        EXPECT_FALSE(frame->runner().link().connected) << "not even a connect";
        EXPECT_FALSE(fileExists(comPortFileName));
        EXPECT_EQ(named<wxGauge>("ID_GAUGE2")->GetValue(), 37) << "no gauge moved";
    }
}

// Gear ratio 1st holding anything but one plain number: Send Map To Chip and the Main Setup
// transfer refuse with a message naming the setting and what it takes, and nothing reaches the
// line.
TEST_F(TransfersWindow, ARatioThatIsNotOnePlainNumberIsRefusedBeforeTheLine) {
    const std::pair<const char*, const char*> texts[] = {
        {"2,5",
         "Gear ratio 1st on Main Setup: \"2,5\" is not a number; use a point for decimals, e.g. "
         "2.5"},
        {"", "Gear ratio 1st on Main Setup is empty; type a number from 0 to 652.79."},
        {".",
         "Gear ratio 1st on Main Setup: \".\" is not a number; use digits with at most one point, "
         "from 0 to 652.79."},
        {"3.7.1",
         "Gear ratio 1st on Main Setup: \"3.7.1\" is not a number; use digits with at most one "
         "point, from 0 to 652.79."},
    };
    const std::pair<const char*, std::function<void()>> presses[] = {
        {"Send Map To Chip", [] { chooseMenu("idMenuSendToChip"); }},
        {"Main Setup transfer", [] { clickButton("ID_BUTTON9"); }},
    };
    for (const auto& [text, message] : texts) {
        for (const auto& [what, press] : presses) {
            SCOPED_TRACE(std::string(what) + ", gear ratio 1st = \"" + text + "\"");
            start();
            connect();
            setText("ID_TEXTCTRL11", text);
            press();

            ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
            EXPECT_EQ(messages.messages[0].text, message);
            EXPECT_TRUE(sim->received().empty()) << sim->received().size() << " bytes sent";
        }
    }
}

// With no controller to reach only the gauges move; the outcome says the transfer failed.
TEST_F(TransfersWindow, WithoutAConnectionOnlyTheGaugesMove) {
    start();
    setText("ID_TEXTCTRL4", "COM0");
    named<wxGauge>("ID_GAUGE2")->SetValue(37);
    clickButton("ID_BUTTON9");
    ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
    EXPECT_EQ(messages.messages[0].text.rfind("Failed to connect to comport!", 0), 0u);
    EXPECT_EQ(named<wxGauge>("ID_GAUGE2")->GetValue(), 0);
    EXPECT_EQ(statusText(1).rfind("Transfer Main Setup: failed (Failed to connect to comport!", 0),
              0u)
        << statusText(1);

    messages.messages.clear();
    named<wxGauge>("ID_GAUGE8")->SetValue(37);
    clickButton("ID_BUTTON15");  // channel 8 tries no connect
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
    EXPECT_EQ(named<wxGauge>("ID_GAUGE8")->GetValue(), 0);
    EXPECT_EQ(statusText(1), "Transfer PWM Channel 8: failed");
    EXPECT_EQ(statusText(0), "Not connected");
    EXPECT_EQ(sim->receivedCount(), 0u);

    // A whole send that reached no controller neither says "done" nor puts it in step.
    messages.messages.clear();
    chooseMenu("idMenuSendToChip");
    EXPECT_EQ(statusText(1).rfind("Send Map To Chip: failed", 0), 0u) << statusText(1);
    EXPECT_EQ(statusText(kControllerStateField), "Controller: not known");
    EXPECT_EQ(sim->receivedCount(), 0u);
}

struct HangUpCase {
    long long hangupAfter;
    std::function<void()> press;
    const char* status;
    const char* named;  // the transfer the message names
};

// The controller hangs up inside an enter command; the writer learns of it at its first write
// frame after the 200 ms pause (bytes written later could still sit in the line's buffer).
TEST_F(TransfersWindow, ALostLineStopsTheTransferAndSaysSo) {
    // Send Map To Chip reaches the economy map after the A650E (25 writes), Main Setup (43)
    // and Solenoids (21) transfers: 20 bytes a write, 30 a mode command, Main Setup leaving
    // twice.
    constexpr long long kEconomyStart = (60 + 25 * 20) + (90 + 43 * 20) + (60 + 21 * 20);
    const HangUpCase cases[] = {
        {15, [] { clickButton("ID_BUTTON9"); }, "Transfer Main Setup", "the Main Setup transfer"},
        {kEconomyStart + 15, [] { chooseMenu("idMenuSendToChip"); }, "Send Map To Chip",
         "Send Map To Chip (the economy map transfer)"},
    };
    for (const HangUpCase& c : cases) {
        SCOPED_TRACE(c.status);
        tcusim::SimOptions options;
        options.hangupAfter = c.hangupAfter;
        start(options);
        connect();
        c.press();

        ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
        const std::string& text = messages.messages[0].text;
        EXPECT_EQ(text, "Connection lost on " + sim->devicePath() + ": " + c.named +
                            " did not finish. Check the cable and the controller's power, then "
                            "connect again.\nThe controller may now hold a partly written "
                            "calibration. Sending it again once the connection is back "
                            "completes it.");
        EXPECT_EQ(statusText(1).rfind(std::string(c.status) + ": failed (Connection lost", 0), 0u)
            << statusText(1);
        EXPECT_EQ(statusText(0), "Connection lost on " + sim->devicePath());
        EXPECT_TRUE(frame->IsEnabled());
    }
}

// Records what the window does while Send Map To Chip runs: timer ticks and the read-out gauges.
class Watcher : public wxTimer {
public:
    void Notify() override {
        ++ticks;
        if (testFrame()->runner().inputBlocked()) ++ticksWithInputOff;
        note(throttleGauge, named<wxGauge>("ID_GAUGE1")->GetValue());
        note(selectorGauge, named<wxGauge>("ID_GAUGE9")->GetValue());
        note(status, statusText(1));
    }
    template <class T>
    static void note(std::vector<T>& seen, const T& value) {
        if (seen.empty() || seen.back() != value) seen.push_back(value);
    }

    int ticks = 0;
    int ticksWithInputOff = 0;
    std::vector<int> throttleGauge;
    std::vector<int> selectorGauge;
    std::vector<std::string> status;  ///< the outcome field's texts, in order
};

TEST_F(TransfersWindow, SendMapToChipKeepsTheWindowHandlingEvents) {
    start();
    Watcher watcher;
    for (const char* gauge : {"ID_GAUGE1", "ID_GAUGE9"}) named<wxGauge>(gauge)->SetValue(5);
    watcher.Start(5);
    chooseMenu("idMenuSendToChip");
    watcher.Stop();
    watcher.Notify();  // the values at the end

    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
    EXPECT_EQ(statusText(1), "Send Map To Chip: done");
    EXPECT_GT(watcher.ticksWithInputOff, 1) << "timer events ran while input was off";
    EXPECT_TRUE(frame->IsEnabled());
    // "Calibrate TPS" and the selector gauges show readings; a send leaves them as they are.
    EXPECT_EQ(watcher.throttleGauge, (std::vector<int>{5}));
    EXPECT_EQ(watcher.selectorGauge, (std::vector<int>{5}));

    const TuningModel& m = frame->session().model();
    AddressValues expected = firstMapPoint(m.economyMap, 0);
    for (const auto& b : firstMapPoint(m.sportMap, 184)) expected.push_back(b);
    for (const auto& b : firstRpmPoint(m.rpmMap)) expected.push_back(b);
    expected.insert(expected.end(), {{1019, 200}, {369, 15}, {370, 175}, {1020, 80}, {700, 100}});
    EXPECT_EQ(memoryMismatches(*sim, expected), "");
    EXPECT_EQ(sim->writeCounters().rejected, 0);
}

// Sends with the read-back on: a noisy line is repaired, a byte the controller does not keep is
// named, and Send Changes To Chip writes only what differs.
TEST_F(TransfersWindow, SendsEndVerifiedAndSendChangesWritesOnlyWhatDiffers) {
    const auto planned = [this] {
        const StreamWrites plan =
            planSendAll(frame->session().model(), frame->session().readControlSettings());
        EXPECT_TRUE(plan.ok) << plan.error;
        return plan.last;
    };
    const auto plannedMismatches = [&](const LastWrites& plan) {
        AddressValues expected;
        for (unsigned a = 0; a < kControllerMemorySize; ++a) {
            if (plan[a]) expected.push_back({a, *plan[a]});
        }
        return memoryMismatches(*sim, expected);
    };

    tcusim::SimOptions noisy;
    noisy.rxCorruptProbability = 0.01;
    noisy.seed = 5;
    start(noisy);
    frame->backups().setVerifyAfterSend(true);
    chooseMenu("idMenuSendToChip");
    EXPECT_EQ(statusText(1).rfind("Send Map To Chip: Sent and verified", 0), 0u) << statusText(1);
    EXPECT_EQ(statusText(kControllerStateField), "Controller: in step");
    EXPECT_GT(sim->rxCorruptedBytes(), 0);
    EXPECT_EQ(plannedMismatches(planned()), "");

    // A clean line and a controller that holds the start-up map: one point moves.
    start();
    frame->backups().setVerifyAfterSend(true);
    for (unsigned a = 0; a < kControllerMemorySize; ++a) {
        if (const auto byte = planned()[a]) sim->setMemoryByte(a, *byte);
    }
    frame->session().model().economyMap.at(0).at(1).x += 5;
    const size_t receivedBefore = sim->received().size();
    frame->backups().setBackupBeforeSend(true);
    Watcher watcher;
    watcher.Start(5);
    chooseMenu("idMenuSendChangesToChip");
    watcher.Stop();
    // The backup before it is named after the send it serves.
    std::string backupShown;
    for (const std::string& text : watcher.status) {
        if (text.rfind("Backup before", 0) == 0 && backupShown.empty()) backupShown = text;
    }
    EXPECT_EQ(backupShown.rfind("Backup before Send Changes To Chip", 0), 0u) << backupShown;
    // The backup's name follows the outcome.
    EXPECT_EQ(
        statusText(1).rfind(
            "Send Changes To Chip: Sent and verified - 1 byte of 1 item written - backup ", 0),
        0u)
        << statusText(1) << messageTexts();
    frame->backups().setBackupBeforeSend(false);
    EXPECT_EQ(plannedMismatches(planned()), "");
    const std::vector<uint8_t> received = sim->received();
    size_t frames = 0;
    for (size_t i = receivedBefore; i + 5 <= received.size(); ++i) {
        if (received[i] == 0x0D && received[i + 4] == 0x0A) {
            ++frames;
            i += 4;
        }
    }
    EXPECT_EQ(frames, 4u) << "one byte, its frame four times";

    // A cell that keeps its own value: named by item, and the controller's state is not known.
    const unsigned stuck = shiftMapPointAddress(0, 0);
    sim->setStuckByte(stuck, 77);
    chooseMenu("idMenuSendChangesToChip");
    EXPECT_EQ(statusText(1),
              "Send Changes To Chip: 1 byte still differs after writing it again - 1 byte of 1 "
              "item written");
    EXPECT_EQ(statusText(kControllerStateField), "Controller: not known");
    ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
    EXPECT_NE(messages.messages[0].text.find("address " + std::to_string(stuck) + " (Economy Map"),
              std::string::npos)
        << messageTexts();
}

// A calibration drawn between the steps a map file keeps (a dragged shift dot, the default duty
// and oil curves, a duty dot), saved, sent and opened again: the controller holds what is on
// screen, so it stays in step; once the line is closed what it holds is no longer known.
TEST_F(TransfersWindow, AMapSavedSentAndOpenedAgainStaysInStepUntilDisconnected) {
    start();
    frame->backups().setVerifyAfterSend(true);
    TuningModel& model = frame->session().model();
    model.economyMap.at(0).at(1).x = 712;
    model.ch7DutyCurve.at(1) = {7, 151};
    const std::string path = workingDirectory() + "/drawn between steps.txt";
    ASSERT_TRUE(frame->session().saveMapToPc(path)) << messageTexts();
    chooseMenu("idMenuSendToChip");
    EXPECT_EQ(statusText(1).rfind("Send Map To Chip: Sent and verified", 0), 0u) << statusText(1);
    EXPECT_EQ(statusText(kControllerStateField), "Controller: in step");
    const StreamWrites sent =
        planSendAll(frame->session().model(), frame->session().readControlSettings());

    ASSERT_TRUE(frame->session().openMapFromPc(path)) << messageTexts();
    EXPECT_EQ(statusText(kControllerStateField), "Controller: in step");
    const StreamWrites reopened =
        planSendAll(frame->session().model(), frame->session().readControlSettings());
    ASSERT_TRUE(sent.ok && reopened.ok);
    for (unsigned a = 0; a < kControllerMemorySize; ++a)
        EXPECT_EQ(reopened.last[a], sent.last[a]) << "address " << a;
    EXPECT_EQ(model.ch7DutyCurve.at(1), (Point{7, 151}));

    chooseMenu("idMenuDisconnect");
    EXPECT_EQ(statusText(0), "Not connected");
    EXPECT_EQ(statusText(kControllerStateField), "Controller: not known");
    connect();
    EXPECT_EQ(statusText(kControllerStateField), "Controller: not known")
        << "the controller may have changed while the line was closed";
    EXPECT_TRUE(messages.messages.empty()) << messageTexts();
}

// A cancel during a real send says after which step it stopped and leaves programming mode.
TEST_F(TransfersWindow, ACancelledSendSaysWhatTheControllerHolds) {
    tcusim::SimOptions paced;
    paced.baud = 9600;
    start(paced);
    wxTimer poll;
    std::string seen;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const std::string now = statusText(1);
        if (now.find("sport map") != std::string::npos && seen.empty()) {
            seen = now;
            clickButton("ID_BUTTON_CANCEL_OPERATION");
        }
    });
    poll.Start(20);
    chooseMenu("idMenuSendToChip");
    poll.Stop();
    EXPECT_EQ(seen.rfind("Send Map To Chip: sport map, ", 0), 0u) << seen;
    EXPECT_NE(seen.find("%, about "), std::string::npos) << seen;
    const std::string report = statusText(1);
    EXPECT_EQ(statusText(kControllerStateField), "Controller: not known");
    // The controller may still be taking bytes the tool wrote earlier, and each step leaves
    // programming mode: the line is judged once it has been quiet for a while.
    size_t lastCount = 0;
    EXPECT_TRUE(pumpUntil(
        [&] {
            const size_t now = sim->receivedCount();
            const bool same = now == lastCount;
            lastCount = now;
            if (!same) wxMilliSleep(300);
            return same;
        },
        20000));
    // The step shown is the one whose bytes are on the line: the sport map's frames may have
    // been with the driver already when the click came, and then the controller takes them all.
    constexpr long long kThroughEconomy = (25 + 43 + 21 + 184) * 4;
    constexpr long long kThroughSport = kThroughEconomy + 184 * 6;
    const long long frames = sim->writeCounters().accepted;
    EXPECT_GE(frames, kThroughEconomy);
    EXPECT_LE(frames, kThroughSport);
    const std::string after = frames == kThroughSport ? "sport map" : "economy map";
    EXPECT_EQ(report.rfind("Send Map To Chip: cancelled after the " + after +
                               "; the controller holds a partly written calibration",
                           0),
              0u)
        << report << " (" << frames << " frames stored)";
    std::string leave;
    for (int i = 0; i < 10; ++i) leave += "XDM";
    const std::vector<uint8_t> received = sim->received();
    ASSERT_GE(received.size(), leave.size());
    EXPECT_EQ(std::string(received.end() - leave.size(), received.end()), leave)
        << "the controller left programming mode";
}

TEST_F(TransfersWindow, SelectorWizardsShowTheirStepsAndWriteTheirPositions) {
    start();
    connect();
    sim->setMemoryByte(601, 77);
    sim->setMemoryByte(1011, 9);

    clickButton("ID_BUTTON21");  // Start: nothing is sent
    EXPECT_EQ(label("ID_BUTTON21"), "SKIP");
    EXPECT_EQ(label("ID_STATICTEXT164"), "Park");
    EXPECT_EQ(sim->receivedCount(), 0u);
    frame->live().showLiveValues(LiveValues{});  // a live frame: every selector reads 0

    clickButton("ID_BUTTON22");  // Set records the reading; 0 is reserved and goes out as 2
    EXPECT_EQ(label("ID_STATICTEXT164"), "Reverse");
    EXPECT_EQ(frame->page<InputSetupPage>(kPageInputSetup).selectorReading(1), 2);
    clickButton("ID_BUTTON21");  // SKIP: 0, inside programming mode
    EXPECT_EQ(label("ID_STATICTEXT164"), "Neutral");
    EXPECT_EQ(frame->page<InputSetupPage>(kPageInputSetup).selectorStep(1), 2);
    EXPECT_EQ(memoryMismatches(*sim, {{600, 2}, {601, 0}}), "");
    EXPECT_EQ(statusText(1), "Selector 1 SKIP: done");

    clickButton("ID_BUTTON25");
    EXPECT_EQ(label("ID_STATICTEXT167"), "Overdrive");
    clickButton("ID_BUTTON25");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Overdrive feature will be disabled.");
    EXPECT_EQ(messages.messages[0].caption, "Message");
    EXPECT_EQ(label("ID_BUTTON25"), "Start");
    EXPECT_EQ(label("ID_STATICTEXT167"), "Complete");
    EXPECT_EQ(memoryMismatches(*sim, {{1011, 0}}), "");
    EXPECT_EQ(sim->writeCounters().rejected, 0);
}

}  // namespace
