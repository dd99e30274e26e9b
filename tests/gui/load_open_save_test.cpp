// SPDX-License-Identifier: GPL-3.0-or-later
// Load Map From Chip, Save Map To PC and Open Map from PC through the window: what Send Map To
// Chip wrote comes back into the model and every control, a saved map opens into the same
// window, and a load or an open that cannot be used changes nothing.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/map_file.h"
#include "gui_test_support.h"
#include "link/connection.h"
#include "model/notifier.h"
#include "model/solenoid_table_rules.h"
#include "sim/pty_simulator.h"

namespace {

// The stream is a temporary, so the file is closed and its bytes are written out by the end of the
// statement; the caller can open it on the next line. Binary mode keeps bytes such as 0x0A
// unchanged, and an existing file is replaced.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Every value a user sees in the controls, one "name = value" line each, in window order; with
// `enableStates` also which check boxes are greyed.
void collectValues(wxWindow* window, bool enableStates, std::string& out) {
    const std::string name = window->GetName().utf8_string();
    if (auto* t = dynamic_cast<wxTextCtrl*>(window)) {
        out += name + " = " + t->GetValue().utf8_string() + "\n";
    } else if (auto* c = dynamic_cast<wxChoice*>(window)) {
        out += name + " = #" + std::to_string(c->GetSelection()) + "\n";
    } else if (auto* b = dynamic_cast<wxCheckBox*>(window)) {
        // IsThisEnabled looks at the box's own state. IsEnabled would also be false when a parent
        // is disabled, and would then report boxes that no rule has greyed.
        out += name + " = " + (b->GetValue() ? "ticked" : "clear") +
               (enableStates && !b->IsThisEnabled() ? ", disabled" : "") + "\n";
    } else if (auto* r = dynamic_cast<wxRadioButton*>(window)) {
        // Only the selected button of a group gives a line, so a changed selection shows up as a
        // different name.
        if (r->GetValue()) out += name + " = selected\n";
    }
    for (wxWindow* child : window->GetChildren()) collectValues(child, enableStates, out);
}
// Taken before and after an action that must change nothing. Pass false where the action may still
// alter which boxes are greyed.
std::string controlValues(bool enableStates = true) {
    std::string out;
    collectValues(testFrame(), enableStates, out);
    return out;
}

// The graph data exactly as held, in panel pixels.
std::string modelPoints(const TuningModel& m) {
    std::ostringstream out;
    auto list = [&out](const char* what, const PointList& points) {
        out << what << ":";
        for (const Point& p : points) out << " " << p.x << "," << p.y;
        out << "\n";
    };
    for (const LineSet* map : {&m.economyMap, &m.sportMap, &m.rpmMap}) {
        for (const PointList& line : *map) list("line", line);
    }
    for (const PointList* curve :
         {&m.spareCurve, &m.ch6TpsCurve, &m.ch6DutyCurve, &m.ch7TpsCurve, &m.ch7DutyCurve,
          &m.ch8TpsCurve, &m.ch8DutyCurve, &m.ch9TpsCurve, &m.ch9DutyCurve, &m.oilCalibrationCurves,
          &m.oilCompensationCurves}) {
        list("curve", *curve);
    }
    out << "gearCount " << m.gearCount << ", makeDigitalBits " << m.makeDigitalBits
        << ", lockupEnabled " << m.lockupEnabled << "\n";
    return out.str();
}

// Differing bytes of two map files, with the stretch of the file each belongs to.
std::string mapDifferences(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                           const std::string& skipped = "") {
    if (expected.size() != actual.size()) {
        return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
    }
    std::string out;
    for (const MapFileEntry& e : mapFileLayout()) {
        if (e.control == skipped) continue;
        for (unsigned i = e.offset; i < e.offset + e.length; ++i) {
            if (expected[i] == actual[i]) continue;
            out += "  [" + std::to_string(i) + "] " + e.label + " (" + e.control + "): expected " +
                   std::to_string(expected[i]) + ", actual " + std::to_string(actual[i]) + "\n";
        }
    }
    return out;
}

// Ticks and PWM pages of two solenoid tables that differ. Enable states are left out: the
// accumulator rule that closes a load gives channels their cells back, clicks need not have.
std::string tableDifferences(const SolenoidTableState& expected, const SolenoidTableState& actual) {
    std::string out;
    for (int row = 0; row < solenoidRowCount; ++row) {
        for (int channel = 1; channel <= solenoidChannelCount; ++channel) {
            const SolenoidRow r = static_cast<SolenoidRow>(row);
            const bool e = expected.cell(r, channel).ticked;
            if (e == actual.cell(r, channel).ticked) continue;
            out += "  " + solenoidCellName(r, channel) + ": expected " + (e ? "ticked" : "clear") +
                   "\n";
        }
    }
    for (int channel = 6; channel <= 9; ++channel) {
        const PwmPageState& e = expected.pwmPage(channel);
        const PwmPageState& a = actual.pwmPage(channel);
        if (e == a) continue;
        out += "  PWM channel " + std::to_string(channel) + ": expected \"" + e.caption +
               "\", actual \"" + a.caption + "\"" +
               (e.layout == a.layout ? "" : ", another layout") + "\n";
    }
    return out;
}

// Moves the window away from the start-up calibration; `variant` 0 and 1 differ everywhere
// they touch.
void editWindow(int variant) {
    const bool first = variant == 0;
    // The dots are changed directly in the window's own model, past the mouse handling. No event
    // follows from that, which is why the Refresh at the end is needed.
    TuningModel& m = testFrame()->session().model();
    m.economyMap[2][3] = first ? Point{403, 121} : Point{512, 200};
    m.sportMap[15][1] = first ? Point{222, 97} : Point{300, 30};
    m.rpmMap[1][2] = first ? Point{251, 160} : Point{180, 90};
    m.ch7DutyCurve[1] = first ? Point{141, 77} : Point{90, 150};
    m.oilCalibrationCurves[3] = first ? Point{123, 45} : Point{80, 20};
    m.oilCompensationCurves[12] = first ? Point{61, 33} : Point{150, 101};

    setText("ID_TEXTCTRL6", first ? "4500" : "4100");
    setText("ID_TEXTCTRL10", first ? "2.01" : "3.26");
    // Written with a trailing zero on purpose: it comes back as "2.1", which shows that the field
    // was filled again from the stored number.
    setText("ID_TEXTCTRL11", first ? "2.10" : "3.35");
    setText("ID_TEXTCTRL31", first ? "2.5" : "1.0");
    setText("ID_TEXTCTRL66", first ? "3.35" : "4.00");  // A650E 2->1 ratio
    setText("ID_TEXTCTRL61", first ? "41" : "38");      // A650E 1->2 PWM at 0 %
    setText("ID_TEXTCTRL67", first ? "1200" : "1500");  // A650E slope
    choose("ID_CHOICE1", first ? 7 : 1);
    choose("ID_CHOICE6", first ? 3 : 6);
    choose("ID_CHOICE7", first ? 4 : 2);
    clickRadio(first ? "ID_RADIOBUTTON3" : "ID_RADIOBUTTON2");
    clickCheckBox("ID_CHECKBOX1", first);    // torque lock-up
    clickCheckBox("ID_CHECKBOX173", first);  // momentary signal
    clickCheckBox("ID_CHECKBOX147", first);  // channel 7 "Make Digital"
    clickCheckBox(solenoidCellName(SolenoidRow::Park, 1), first);
    // The other way round from its neighbours: variant 0 clears this cell and variant 1 ticks it,
    // so restoring has to work in both directions.
    clickCheckBox(solenoidCellName(SolenoidRow::Drive2, 3), !first);
    // Ticking this cell in variant 0 gives channel 6 the line pressure page, whose caption and
    // layout are checked after the map has been opened again.
    clickCheckBox(solenoidCellName(SolenoidRow::LinePress, 6), first);
    clickCheckBox(solenoidCellName(SolenoidRow::Reverse, 9), first);
    testFrame()->Refresh();
    settle();
}

// A fresh window whose messages, error log and file dialogs the test takes.
class MapWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(comPortFileName);
        std::remove(kMapListingFileName);
        // wxLog hands back the target used before and does not delete it, so it can be put back in
        // TearDown. `log` dies with the fixture and must not stay active after it.
        m_previousLog = wxLog::SetActiveTarget(&log);
    }
    void TearDown() override {
        wxLog::SetActiveTarget(m_previousLog);
        // The window is not restarted here and may outlive the fixture. Both the notifier and the
        // path asker point into the fixture, so they are cleared first.
        if (frame) {
            frame->setNotifier(nullptr);
            frame->session().setMapPathAsker(nullptr);
        }
        if (sim) sim->stop();
        std::remove(comPortFileName);
        std::remove(kMapListingFileName);
    }

    void startWindow() {
        frame = restartFrame();
        // A test may call this more than once, and closing the old window or opening the new one
        // may report something. Clearing after the restart leaves only what the test itself
        // causes.
        messages.messages.clear();
        log.errors.clear();
        frame->setNotifier(&messages);
        // The dialogs answer with `answer`: a path, or nothing for Cancel.
        frame->session().setMapPathAsker([this](CalibrationSession::MapFileDialog kind) {
            asked.push_back(kind);
            return answer;
        });
    }
    // Starts the simulator before the window and only fills in the port. It does not connect; the
    // send and load commands do that themselves.
    void startWithController(tcusim::SimOptions options = {}) {
        sim = std::make_unique<tcusim::PtySimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        startWindow();
        setText("ID_TEXTCTRL4", sim->devicePath());
    }
    // Joins the messages with the logged errors, so comparing the result with an empty string
    // rules out both.
    std::string messageTexts() const {
        std::string out;
        for (const auto& m : messages.messages) out += "[" + m.caption + "] " + m.text + "\n";
        for (const auto& e : log.errors) out += "[error log] " + e + "\n";
        return out;
    }
    static std::string path(const std::string& name) { return workingDirectory() + "/" + name; }

    std::unique_ptr<tcusim::PtySimulator> sim;
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
    LogRecorder log;
    std::optional<std::string> answer;
    std::vector<CalibrationSession::MapFileDialog> asked;

private:
    wxLog* m_previousLog = nullptr;
};

// Sends variant 0, puts variant 1 into the window and loads. What the window shows afterwards can
// only have come from the controller's memory.
TEST_F(MapWindow, LoadMapFromChipGivesBackWhatSendMapToChipWrote) {
    startWithController();
    editWindow(0);
    chooseMenu("idMenuSendToChip");
    ASSERT_EQ(statusText(1), "Send Map To Chip: done") << messageTexts();
    clickButton("ID_BUTTON33");  // the oil curves have a transfer of their own
    ASSERT_EQ(statusText(1), "Transfer Oil Compensation: done") << messageTexts();
    // A spare curve the window does not show, and the Input Setup settings no send writes.
    const uint8_t spare[] = {5, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // These settings are put into the simulated memory by hand, as no transfer writes them. The
    // window never held these spare curve bytes, so that curve is left out of the file comparison
    // and checked by itself.
    for (unsigned i = 0; i < 10; ++i) sim->setMemoryByte(419 + i, spare[i]);
    sim->setMemoryByte(1012, 6);  // overdrive gear "6", the fifth entry
    sim->setMemoryByte(1013, 1);  // momentary signal
    // The classic bytes: the controller keeps the curves' dots only to the steps those bytes
    // keep, so the dots kept as drawn after them do not come back.
    const auto classicPart = [] {
        // Cuts the window's map to its first kMapFileSize bytes, the part that can be compared
        // after a trip through the controller.
        std::vector<uint8_t> bytes = windowAsMapFile();
        bytes.resize(kMapFileSize);
        return bytes;
    };
    // Taken only after both transfers are done, so it describes what the controller was given.
    const std::vector<uint8_t> sent = classicPart();
    const SolenoidTableState sentTable = frame->session().solenoidTable();
    const int converterTeeth = frame->session().readControlSettings().converterTeethIndex;

    editWindow(1);
    // Makes sure the window really differs from what was sent. Without it, a load that did nothing
    // could pass the comparisons below.
    ASSERT_NE(mapDifferences(sent, classicPart(), "spareCurve"), "");
    clickButton("ID_BUTTON4");

    EXPECT_EQ(messageTexts(), "");
    EXPECT_EQ(statusText(1), "Load Map From Chip: done");
    EXPECT_EQ(named<wxGauge>("ID_GAUGE2")->GetValue(), 0);
    EXPECT_EQ(mapDifferences(sent, classicPart(), "spareCurve"), "");
    // The ten bytes are five pairs, each giving x = 2 x first and y = 300 - 3 x second: 5, 10
    // becomes 10, 270 and 80, 90 becomes 160, 30.
    EXPECT_EQ(frame->session().model().spareCurve,
              (PointList{{10, 270}, {40, 210}, {80, 150}, {120, 90}, {160, 30}}));
    EXPECT_EQ(tableDifferences(sentTable, frame->session().solenoidTable()), "");
    const ControlSettings settings = frame->session().readControlSettings();
    EXPECT_EQ(settings.converterTeethIndex, converterTeeth);
    // The memory byte 6 names the gear, while the list is counted from 0, so its fifth entry has
    // index 4.
    EXPECT_EQ(settings.overdriveGearIndex, 4);
    // Variant 1 had cleared this box, so a tick can only come from the memory byte set above.
    EXPECT_TRUE(settings.momentarySignal);
    // Fields come back as the controller holds them.
    EXPECT_EQ(text("ID_TEXTCTRL6"), "4500");
    EXPECT_EQ(text("ID_TEXTCTRL10"), "2.01");
    EXPECT_EQ(text("ID_TEXTCTRL11"), "2.1");
    EXPECT_EQ(text("ID_TEXTCTRL31"), "2.5");
    EXPECT_EQ(text("ID_TEXTCTRL66"), "3.35");
    EXPECT_TRUE(named<wxRadioButton>("ID_RADIOBUTTON3")->GetValue()) << "5 Speed";
    EXPECT_TRUE(named<wxCheckBox>("ID_CHECKBOX147")->GetValue()) << "Make Digital CH7";
    EXPECT_EQ(frame->session().model().gearCount, 5);
    EXPECT_TRUE(frame->session().model().lockupEnabled);
    // The dot was drawn at 403,121. It moves because the controller stores it as whole steps, so
    // the test expects the moved position and not the drawn one.
    EXPECT_EQ(frame->session().model().economyMap[2][3], (Point{400, 123}))
        << "on the km/h and % grid";
}

// The menu item runs the same load. The controller's memory is otherwise empty, so the load
// also reports the choice it could not show.
TEST_F(MapWindow, LoadShowsTheErrorCodesAndTheFirmwareVersion) {
    tcusim::SimOptions options;
    options.errorFlags = {1, 4};
    options.firmwareMajor = 1;
    options.firmwareMinor = 6;
    startWithController(options);
    chooseMenu("idMenuLoadFromChip");

    EXPECT_EQ(statusText(1), "Load Map From Chip: done") << messageTexts();
    EXPECT_EQ(text("ID_TEXTCTRL85"),
              "\nCode: #01, This is indicates that at some stage the torque converter signal was "
              "lost. Ensure signal cable is secured."
              "\nCode: #04, This is indicates that at some stage a shift up was prevented due to "
              "RPM being less than acceptable value on the main page. Ensure value on main page "
              "is correct and that map corresponds with value.");
    EXPECT_EQ(text("ID_TEXTCTRL86"), "Version 1.6");
    // The load still counts as done: the choice that cannot be shown is reported in one message
    // and does not make the command fail.
    ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
    EXPECT_NE(messages.messages[0].text.find("\"Overdrive\" on Input Setup"), std::string::npos)
        << messageTexts();
}

TEST_F(MapWindow, ALoadThatGetsNoCompleteMemoryChangesNothing) {
    tcusim::SimOptions options;
    // The dump ends after 700 bytes, well before addresses such as 1012 and 1013 that a full load
    // uses. The bytes that did arrive must not be applied in part.
    options.dumpLength = 700;
    startWithController(options);
    // The window is moved off its start-up values first, so that falling back to the defaults
    // would be noticed as well as a partial load.
    editWindow(0);
    // The closing accumulator rule still runs and may give channels their cells back.
    const std::string values = controlValues(false);
    const std::string points = modelPoints(frame->session().model());

    clickButton("ID_BUTTON4");

    ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
    EXPECT_NE(messages.messages[0].text.find("Incomplete data"), std::string::npos)
        << messageTexts();
    // rfind with position 0 matches only at the beginning, so this checks the prefix and leaves
    // the reason after it open.
    EXPECT_EQ(statusText(1).rfind("Load Map From Chip: failed", 0), 0u) << statusText(1);
    EXPECT_EQ(controlValues(false), values);
    EXPECT_EQ(modelPoints(frame->session().model()), points);
    EXPECT_EQ(named<wxGauge>("ID_GAUGE2")->GetValue(), 0);
}

TEST_F(MapWindow, LoadWithoutAControllerStopsAfterTheConnect) {
    startWindow();
    setText("ID_TEXTCTRL4", "COM0");
    // The gauge gets a value first. It would stand at 0 anyway in a new window, and the check
    // below would then not show that a failed load resets it.
    named<wxGauge>("ID_GAUGE2")->SetValue(37);
    clickButton("ID_BUTTON4");

    ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
    EXPECT_EQ(messages.messages[0].text.rfind("Failed to connect to comport!", 0), 0u);
    EXPECT_EQ(named<wxGauge>("ID_GAUGE2")->GetValue(), 0);
    EXPECT_EQ(statusText(1).rfind("Load Map From Chip: failed", 0), 0u) << statusText(1);
}

// The same exchange of variants as for the controller, this time through a file: save 0, edit to
// 1, open, and compare the window with the saved bytes.
TEST_F(MapWindow, ASavedMapOpensIntoTheSameWindow) {
    startWindow();
    editWindow(0);
    const std::string saved = path("round trip.txt");
    answer = saved;
    chooseMenu("idMenuSaveMap");
    ASSERT_EQ(messageTexts(), "");
    const std::vector<uint8_t> bytes = fileBytes(saved);
    // A saved map is longer than the classic layout, because the extension block follows it.
    ASSERT_GT(bytes.size(), kMapFileSize);
    EXPECT_EQ(mapDifferences(windowAsMapFile(), bytes), "");

    editWindow(1);
    chooseMenu("idMenuOpenMap");

    // The order shows that each menu item asked its own kind of dialog, once.
    EXPECT_EQ(asked, (std::vector<CalibrationSession::MapFileDialog>{
                         CalibrationSession::MapFileDialog::Save,
                         CalibrationSession::MapFileDialog::Open}));
    EXPECT_EQ(messageTexts(), "");
    EXPECT_EQ(mapDifferences(bytes, windowAsMapFile()), "");
    EXPECT_EQ(text("ID_TEXTCTRL10"), "2.01");
    EXPECT_EQ(text("ID_TEXTCTRL11"), "2.1");
    EXPECT_EQ(text("ID_TEXTCTRL31"), "2.5");
    EXPECT_EQ(text("ID_TEXTCTRL66"), "3.35");
    EXPECT_TRUE(named<wxRadioButton>("ID_RADIOBUTTON3")->GetValue()) << "5 Speed";
    EXPECT_TRUE(named<wxCheckBox>("ID_CHECKBOX147")->GetValue()) << "Make Digital CH7";
    EXPECT_TRUE(named<wxCheckBox>(solenoidCellName(SolenoidRow::Park, 1).c_str())->GetValue());
    // Variant 1 had ticked this cell, so opening the map has to clear ticks as well as set them.
    EXPECT_FALSE(named<wxCheckBox>(solenoidCellName(SolenoidRow::Drive2, 3).c_str())->GetValue());
    EXPECT_EQ(frame->session().solenoidTable().pwmPage(6).caption, pwmCaptionLinePressure);
    EXPECT_EQ(frame->session().solenoidTable().pwmPage(6).layout, PwmLayout::LinePressure);

    // "PC MAP.txt": every byte of the opened file, one number a line.
    std::ifstream listing(kMapListingFileName);
    std::vector<int> listed;
    // Reads until the end or until something that is not a number. Stray text would cut the list
    // short and make the comparison fail.
    for (int value; listing >> value;) listed.push_back(value);
    EXPECT_EQ(listed, std::vector<int>(bytes.begin(), bytes.end()));

    // Saving what was opened writes the same file.
    answer = path("again.txt");
    chooseMenu("idMenuSaveMap");
    EXPECT_EQ(mapDifferences(bytes, fileBytes(*answer)), "");
}

TEST_F(MapWindow, CancelledDialogsDoNothing) {
    startWindow();
    editWindow(0);
    const std::string values = controlValues();
    // An empty answer is what the path asker gives for Cancel. That two dialogs were asked for
    // shows that both commands got as far as the question.
    answer.reset();
    chooseMenu("idMenuOpenMap");
    chooseMenu("idMenuSaveMap");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(controlValues(), values);
    EXPECT_EQ(messageTexts(), "");
    EXPECT_FALSE(fileExists(kMapListingFileName));
}

// `field` may be null for a case where the path is at fault and not a control. `mentions` is the
// part of the message that must name the cause to the user.
struct RefusedSaveCase {
    const char* what;
    const char* field;  // set to `text` first, if any
    const char* text;
    std::string path;
    const char* mentions;  // in the message shown
};

TEST_F(MapWindow, ASaveThatCannotBeWrittenLeavesTheFileAsItWas) {
    // The file keeps an RPM as two bytes in steps of 255, which reaches 255 x 255 + 255 = 65280 at
    // most; 70000 is beyond that. A ratio with a comma or a second point must be refused as a
    // whole and not read up to the odd character.
    const RefusedSaveCase cases[] = {
        {"a ratio that is not a number", "ID_TEXTCTRL12", "abc", path("kept.txt"), "2nd"},
        {"a decimal comma in a ratio", "ID_TEXTCTRL11", "2,5", path("kept.txt"),
         "Gear ratio 1st on Main Setup: \"2,5\" is not a number; use a point for decimals"},
        {"an empty ratio", "ID_TEXTCTRL11", "", path("kept.txt"),
         "Gear ratio 1st on Main Setup is empty"},
        {"two points in a ratio", "ID_TEXTCTRL11", "3.7.1", path("kept.txt"),
         "Gear ratio 1st on Main Setup: \"3.7.1\" is not a number"},
        {"an RPM the file cannot hold", "ID_TEXTCTRL7", "70000", path("kept.txt"),
         "Min RPM after gear up"},
        {"a folder that does not exist", nullptr, nullptr, path("no such folder/map.txt"),
         "Cannot save current contents in file '"},
    };
    for (const RefusedSaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so a bad text left in a field by one case cannot be the
        // reason the next one is refused.
        startWindow();
        // Three known bytes stand in the target file. Opening it for writing before the fields
        // have been checked would already empty it.
        writeBytes(path("kept.txt"), {1, 2, 3});
        if (c.field) setText(c.field, c.text);

        // Called with the path directly, so no dialog takes part, and the return value can be
        // checked along with the message.
        EXPECT_FALSE(frame->session().saveMapToPc(c.path));

        const std::string shown = messages.messages.empty() ? "" : messages.messages[0].text;
        EXPECT_NE(shown.find(c.mentions), std::string::npos) << messageTexts();
        EXPECT_EQ(messages.messages.size(), 1u) << messageTexts();
        // The toolkit may log an error of its own when a file cannot be opened; the user should
        // see the one message and not a second report.
        EXPECT_TRUE(log.errors.empty()) << messageTexts();
        EXPECT_EQ(fileBytes(path("kept.txt")), (std::vector<uint8_t>{1, 2, 3}));
        // The path in the missing folder must not come into being. The existing file is exempt,
        // since it is there by design and was compared above.
        EXPECT_FALSE(fileExists(c.path) && c.path != path("kept.txt"));
    }
}

struct RefusedOpenCase {
    const char* what;
    const char* file;
    // Makes the file's bytes from a good map, so the short file follows the real size when the
    // layout changes. A null function means that no file is written at all.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& map)> content;  // none: absent
};

TEST_F(MapWindow, ARefusedOpenChangesNothingAndNamesTheFile) {
    startWindow();
    answer = path("good.txt");
    chooseMenu("idMenuSaveMap");
    const std::vector<uint8_t> good = fileBytes(*answer);
    ASSERT_GT(good.size(), kMapFileSize);

    const RefusedOpenCase cases[] = {
        {"one byte short", "short.txt",
         [](const std::vector<uint8_t>& map) {
             // The good map cut to one byte less than the classic size: the smallest shortage that
             // has to be refused.
             return std::vector<uint8_t>(map.begin(), map.begin() + kMapFileSize - 1);
         }},
        {"empty", "empty.txt", [](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; }},
        {"a controller memory image", "memory.bin",
         [](const std::vector<uint8_t>&) { return std::vector<uint8_t>(1026, 0); }},
        {"text of another kind", "notes.txt",
         [](const std::vector<uint8_t>&) { return std::vector<uint8_t>(700, 'x'); }},
        {"absent", "absent.txt", nullptr},
    };
    editWindow(0);
    // Enable states are included here, unlike in the refused load: a refused open must not run the
    // rule that gives channels their cells back.
    const std::string values = controlValues();
    const std::string points = modelPoints(frame->session().model());
    const SolenoidTableState table = frame->session().solenoidTable();
    for (const RefusedOpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path(c.file);
        if (c.content) writeBytes(file, c.content(good));
        // One window serves all the cases, so the messages are cleared each time to count only
        // those of the present file.
        messages.messages.clear();

        answer = file;
        chooseMenu("idMenuOpenMap");

        ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
        EXPECT_NE(messages.messages[0].text.find(file), std::string::npos) << messageTexts();
        EXPECT_TRUE(log.errors.empty()) << messageTexts();
        EXPECT_EQ(controlValues(), values);
        EXPECT_EQ(modelPoints(frame->session().model()), points);
        EXPECT_TRUE(frame->session().solenoidTable() == table);
        EXPECT_FALSE(fileExists(kMapListingFileName)) << "no listing of a refused file";
    }
}

// A map whose bytes the controls cannot all show opens the rest and says which were kept.
TEST_F(MapWindow, AnOpenedMapWithAnUnknownChoiceKeepsThatChoice) {
    startWindow();
    answer = path("choice.txt");
    chooseMenu("idMenuSaveMap");
    std::vector<uint8_t> bytes = fileBytes(*answer);
    ASSERT_GT(bytes.size(), kMapFileSize);
    bytes[379] = 200;  // "Tire Size (mm)" has no item 200
    // The two bytes give 17 x 255 + 166 = 4501, a value no other test sets, so finding it in the
    // field shows that the rest of the file was applied.
    bytes[369] = 17;   // "Max RPM after gear down" 17 x 255 + 166
    bytes[370] = 166;
    writeBytes(*answer, bytes);
    // Chosen after the file was written, so index 4 is neither in the file nor the result of
    // opening it; it must simply be left standing.
    choose("ID_CHOICE1", 4);

    // The open succeeds even though one choice could not be shown; the message informs the user
    // and is not a refusal.
    EXPECT_TRUE(frame->session().openMapFromPc(*answer));

    ASSERT_EQ(messages.messages.size(), 1u) << messageTexts();
    EXPECT_NE(messages.messages[0].text.find("Tire Size"), std::string::npos) << messageTexts();
    EXPECT_EQ(named<wxChoice>("ID_CHOICE1")->GetSelection(), 4);
    EXPECT_EQ(text("ID_TEXTCTRL6"), "4501");
}

// Settings the classic layout has no room for travel in the extension block; a classic file
// leaves them as they are and the status bar names them.
TEST_F(MapWindow, TheExtensionBlockKeepsWhatTheClassicLayoutCannotHold) {
    startWindow();
    // Index 8 is the entry "18" and index 2 the entry "12". The saved file carries the first, the
    // window is put on the second before each open, and the entry shown afterwards tells whether
    // the file set it.
    choose("ID_CHOICE6", 8);  // Torque Converter Teeth 18
    const std::string saved = path("teeth.txt");
    answer = saved;
    chooseMenu("idMenuSaveMap");
    ASSERT_EQ(messageTexts(), "");
    const std::vector<uint8_t> bytes = fileBytes(saved);
    // The first kMapFileSize bytes of the saved map are a complete classic file: the same
    // calibration without the extension block.
    writeBytes(path("classic.txt"),
               std::vector<uint8_t>(bytes.begin(), bytes.begin() + kMapFileSize));

    choose("ID_CHOICE6", 2);
    EXPECT_TRUE(frame->session().openMapFromPc(saved));
    EXPECT_EQ(named<wxChoice>("ID_CHOICE6")->GetStringSelection(), "18");

    choose("ID_CHOICE6", 2);
    EXPECT_TRUE(frame->session().openMapFromPc(path("classic.txt")));
    EXPECT_EQ(named<wxChoice>("ID_CHOICE6")->GetStringSelection(), "12") << "kept as it was";
    // A setting missing from a classic file is expected, so it is named in the status bar and no
    // message interrupts the user.
    const std::string status = frame->statusBar()->GetStatusText(1).utf8_string();
    EXPECT_NE(status.find("Torque Converter Teeth on Main Setup"), std::string::npos) << status;
    EXPECT_EQ(messageTexts(), "");
}

}  // namespace
