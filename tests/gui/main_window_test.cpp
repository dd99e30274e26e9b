// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up state, Main Setup handlers, units, tips and connection handling of the window.

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "../support/fake_serial_system.h"
#include "gui_test_support.h"
#include "link/connection.h"
#include "link/controller_link.h"
#include "link/serial_port.h"
#include "model/notifier.h"
#include "pages/main_setup_page.h"
#include "pages/port_picker.h"
#include "pages/shift_map_page.h"
#include "sim/pty_simulator.h"

namespace {

// Reads the file byte for byte, so a stray newline at the end would show in a comparison. A file
// that can't be opened gives an empty string, which fails the caller's comparison instead of
// throwing.
std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MainWindow, StartUpState) {
    // The start-up port is taken from this file when it exists, so one left behind would decide
    // the field checked below. The result is ignored because a file that isn't there is fine too.
    std::remove(comPortFileName);
    gearBoxControllerFrame* frame = restartFrame();
    EXPECT_EQ(frame->GetTitle(), "Quorvex Transmission Controller V1.06");
    EXPECT_EQ(frame->notebook()->GetPageCount(), 11u);
    EXPECT_EQ(frame->notebook()->GetSelection(), 0);
    EXPECT_EQ(frame->notebook()->GetPageText(0), "Main Setup");
    EXPECT_EQ(frame->notebook()->GetPageText(10), "Graph");
    EXPECT_GE(frame->GetSize().x, 973);
    EXPECT_LT(frame->GetMinSize().y, 768) << "fits a 1366 x 768 laptop";
    EXPECT_TRUE(frame->frameReady());

    // No remembered port: the one USB adapter plugged in, or nothing; never a built-in port
    // nor "COM0".
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL4")->GetValue(),
              startPortName(std::nullopt, describeSerialPorts()));
    EXPECT_FALSE(frame->runner().link().connected);
    EXPECT_FALSE(named<wxCheckBox>("ID_CHECKBOX172")->GetValue());
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL6")->GetToolTip(), nullptr) << "tips start off";
    EXPECT_EQ(frame->session().model().gearCount, 3);
    // The button ticked is the gear count Save and Send use.
    for (int i = 1; i <= 6; ++i) {
        // Button i stands for i + 2 gears, so buttons 1 to 6 cover 3 to 8 gears. With the starting
        // count of 3 only ID_RADIOBUTTON1 may be ticked, and the other five must be clear.
        const std::string name = "ID_RADIOBUTTON" + std::to_string(i);
        EXPECT_EQ(named<wxRadioButton>(name.c_str())->GetValue(), i + 2 == 3) << name;
    }
    EXPECT_TRUE(named<wxRadioButton>("ID_RADIOBUTTON10")->GetValue());
    EXPECT_EQ(frame->session().model().economyMap.size(), 16u);
    EXPECT_EQ(frame->session().model().ch6DutyCurve.size(), 5u);
    EXPECT_EQ(statusText(0), "Not connected");
    EXPECT_EQ(statusText(1), "");
}

// The notebook keeps the whole 937 x 750 client area (wider by the minimum width); the status
// bar comes under it and the window grows by its height, also at its smallest.
TEST(MainWindow, StatusBarSitsUnderTheFullSizeNotebook) {
    gearBoxControllerFrame* frame = restartFrame();
    wxStatusBar* bar = frame->statusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, frame->GetStatusBar());
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->GetName(), "ID_STATUSBAR1");
    const wxSize client = frame->GetClientSize();
    EXPECT_EQ(client.y, 750);
    // The height is exact, but the width is only a lower bound because the frame's minimum width
    // can make the client area wider than 937.
    EXPECT_GE(client.x, 937);
    EXPECT_EQ(frame->notebook()->GetSize(), client);
    const wxRect notebook = frame->notebook()->GetScreenRect();
    const wxRect status = bar->GetScreenRect();
    EXPECT_GT(status.height, 0);
    // wxRect::GetBottom() is the last row inside the rectangle, so the next free row is one
    // further down. A notebook at y = 100 with height 750 has its bottom at 849, and the status
    // bar must start at 850.
    EXPECT_EQ(status.y, notebook.GetBottom() + 1) << "directly under the notebook";
    EXPECT_EQ(status.width, notebook.width);
    // Smaller windows scroll the pages.
    EXPECT_LT(frame->GetMinSize().y, 750);
}

TEST(MainWindow, PortFieldComesFromTheFileFirstLine) {
    {
        // The inner scope closes the stream, which flushes the text to disk before restartFrame()
        // builds the window that reads it.
        std::ofstream file(comPortFileName, std::ios::binary);
        // The second line is there to prove that reading stops at the first newline and that the
        // newline itself doesn't reach the field.
        file << "/dev/ttyUSB3\nsecond line";
    }
    restartFrame();
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL4")->GetValue(), "/dev/ttyUSB3");
    // The file outlives the frame, so leaving it would hand this port to the next test that starts
    // a window.
    std::remove(comPortFileName);
}

TEST(MainSetup, GearCountRadioButtons) {
    gearBoxControllerFrame* frame = restartFrame();
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "ID_RADIOBUTTON" + std::to_string(i);
        clickRadio(name.c_str());
        EXPECT_EQ(frame->session().model().gearCount, i + 2) << name;
    }
}

// The gearbox tick box takes over the pulse choice: ticking selects "12" and locks the control,
// while unticking only unlocks it and keeps "12" selected.
TEST(MainSetup, A650eForcesTwelvePulses) {
    restartFrame();
    auto* pulses = named<wxChoice>("ID_CHOICE4");
    clickCheckBox("ID_CHECKBOX168", true);
    EXPECT_EQ(pulses->GetStringSelection(), "12");
    EXPECT_FALSE(pulses->IsEnabled());
    // Setting a wxChoice from code raises no choice event, so the handler that copies the choice
    // into the model doesn't run. The model keeps its 2 although the page shows 12.
    EXPECT_EQ(testFrame()->session().model().pulsesPerRevolution, 2)
        << "selection by the program only";
    clickCheckBox("ID_CHECKBOX168", false);
    EXPECT_TRUE(pulses->IsEnabled());
    EXPECT_EQ(pulses->GetStringSelection(), "12");
}

// The flag is cleared before each control is worked, so a true value can only come from that
// control and not from the one before it.
TEST(MainSetup, TyreAndFinalDriveControlsMarkTyreSettingsChanged) {
    gearBoxControllerFrame* frame = restartFrame();
    TuningModel& model = frame->session().model();

    model.tyreSettingsChanged = false;
    choose("ID_CHOICE1", 4);
    EXPECT_TRUE(model.tyreSettingsChanged);
    EXPECT_FLOAT_EQ(model.tyreWidth, 160.0f);

    model.tyreSettingsChanged = false;
    choose("ID_CHOICE2", 3);
    EXPECT_TRUE(model.tyreSettingsChanged);
    EXPECT_FLOAT_EQ(model.rimSize, 13.0f);

    model.tyreSettingsChanged = false;
    choose("ID_CHOICE3", 2);
    EXPECT_TRUE(model.tyreSettingsChanged);
    EXPECT_FLOAT_EQ(model.aspectRatio, 40.0f);

    model.tyreSettingsChanged = false;
    // The pulse choice is the counter-example: it updates the model but must leave the tyre flag
    // alone. Index 5 gives 6 pulses, because the entries count from 1 while indexes count from 0.
    choose("ID_CHOICE4", 5);
    EXPECT_FALSE(model.tyreSettingsChanged);
    EXPECT_EQ(model.pulsesPerRevolution, 6);

    for (const char* field : {"ID_TEXTCTRL10", "ID_TEXTCTRL31"}) {
        model.tyreSettingsChanged = false;
        // wxTextCtrl::SetValue sends a text event just as typing does, so the field's handler runs
        // here. ChangeValue would send none, and the flag would stay false.
        named<wxTextCtrl>(field)->SetValue("2.5");
        EXPECT_TRUE(model.tyreSettingsChanged) << field;
    }

    clickCheckBox("ID_CHECKBOX1", true);
    EXPECT_TRUE(model.lockupEnabled);
    clickCheckBox("ID_CHECKBOX1", false);
    EXPECT_FALSE(model.lockupEnabled);
}

// Round trip through the page: readInto() must return what writeFrom() put in, for texts, list
// indexes and tick boxes alike. A new setting has to be handled in both directions, or it is lost
// between them.
TEST(MainSetup, SettingsGoIntoControlsAndComeBackUnchanged) {
    gearBoxControllerFrame* frame = restartFrame();
    ControlSettings read;
    frame->mainSetup().readInto(read);
    EXPECT_EQ(read, ControlSettings{}) << "the page starts with the default settings";

    ControlSettings loaded;
    loaded.maxRpmAfterGearDown = "4500";
    loaded.gearUpRpm = "6200";
    loaded.tyreWidthIndex = 24;
    loaded.rimSizeIndex = 13;
    loaded.aspectRatioIndex = 5;
    loaded.speedPulsesIndex = 11;
    loaded.finalDriveRatio = "4.1";
    loaded.transferCaseRatio = "2.72";
    loaded.gearRatios[7] = "0.67";
    loaded.enginePulsesIndex = 12;
    loaded.converterTeethIndex = 0;
    loaded.lockupTicked = true;
    loaded.a650eTicked = true;
    // Cleared first, so the check further down shows that writeFrom() itself marks the tyre
    // settings as changed.
    frame->session().model().tyreSettingsChanged = false;
    frame->mainSetup().writeFrom(loaded);

    ControlSettings back;
    frame->mainSetup().readInto(back);
    EXPECT_EQ(back, loaded);
    // wxCheckBox::SetValue sends no event, so the model can't be left to the tick box's click
    // handler when settings are written from code.
    EXPECT_TRUE(frame->session().model().lockupEnabled) << "lockupEnabled follows the box";
    EXPECT_TRUE(frame->session().model().tyreSettingsChanged);
    // Index 11 is now selected on the page, yet the model still holds its starting 2. Page and
    // model may therefore differ on this value after writeFrom().
    EXPECT_EQ(frame->session().model().pulsesPerRevolution, 2)
        << "writing back raises no choice event";
}

// One scroll position of the speed axis and the three labels expected in each unit. The metric
// labels are the offset, the offset + 75 and the offset + 150: for 100 they are 100, 175 and 250.
struct UnitsCase {
    int speedOffset;
    const char* metric[3];
    // The miles are cut off towards zero, not rounded: 75 km/h is about 46.6 mph and shows as 46,
    // and -20 km/h is about -12.4 mph and shows as -12.
    const char* imperial[3];
};

TEST(Units, LabelsFollowTheUnitChoice) {
    const UnitsCase cases[] = {
        {0, {"0", "75", "150"}, {"0", "46", "93"}},
        {100, {"100", "175", "250"}, {"62", "108", "155"}},
        {-20, {"-20", "55", "130"}, {"-12", "34", "80"}},
    };
    // Two groups of three labels with the same expected texts. The index i % 3 maps entries 0 to 2
    // and again 3 to 5 onto the three values of a case.
    const char* speedLabels[] = {"ID_STATICTEXT4",   "ID_STATICTEXT87", "ID_STATICTEXT9",
                                 "ID_STATICTEXT148", "ID_STATICTEXT88", "ID_STATICTEXT153"};
    gearBoxControllerFrame* frame = restartFrame();
    // A copy, not a reference: it has to keep the map as it was before the unit changes so that
    // the last check has something to compare with.
    const TuningModel before = frame->session().model();
    for (const UnitsCase& c : cases) {
        // The offset is set through one map page and read back through the other, which only works
        // if both share a single scroll position.
        frame->page<ShiftMapPage>(kPageEconomyMap).setSpeedOffset(c.speedOffset);
        EXPECT_EQ(frame->page<ShiftMapPage>(kPageSportMap).speedOffset(), c.speedOffset)
            << "one scroll for both maps";
        clickRadio("ID_RADIOBUTTON11");
        EXPECT_TRUE(frame->session().model().imperialUnits);
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT2")->GetLabel(), "Speed (MPh)");
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT194")->GetLabel(), "Speed (MPh)");
        // The temperature labels change with the speed unit. 100 becomes 100 x 9 / 5 + 32 = 212
        // and -20 becomes -4, while -40 reads the same on both scales.
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT50")->GetLabel(), "212");
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT56")->GetLabel(), "-4");
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT57")->GetLabel(), "-40");
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT180")->GetLabel(), "212");
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(named<wxStaticText>(speedLabels[i])->GetLabel(), c.imperial[i % 3])
                << "offset " << c.speedOffset << " " << speedLabels[i];
        }

        // Going back to metric in every round shows that the labels are worked out again from the
        // offset, not converted from the cut-off mph texts, which would lose up to 1 mph each
        // time.
        clickRadio("ID_RADIOBUTTON10");
        EXPECT_FALSE(frame->session().model().imperialUnits);
        EXPECT_FLOAT_EQ(frame->session().model().speedFactor, 1.0f);
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT2")->GetLabel(), "Speed (km/h)");
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT50")->GetLabel(), "100");
        EXPECT_EQ(named<wxStaticText>("ID_STATICTEXT56")->GetLabel(), "-20");
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(named<wxStaticText>(speedLabels[i])->GetLabel(), c.metric[i % 3])
                << "offset " << c.speedOffset << " " << speedLabels[i];
        }
    }
    EXPECT_EQ(frame->session().model().economyMap, before.economyMap)
        << "units never move map points";
}

TEST(Tips, SwitchGivesAndTakesEveryToolTip) {
    gearBoxControllerFrame* frame = restartFrame();
    // With an empty list both loops below would pass without checking anything.
    ASSERT_FALSE(frame->toolTips().empty());
    clickCheckBox("ID_CHECKBOX172", true);
    for (const auto& [window, text] : frame->toolTips()) {
        // ASSERT rather than EXPECT, because the next line dereferences the tool tip.
        ASSERT_NE(window->GetToolTip(), nullptr) << window->GetName();
        EXPECT_EQ(window->GetToolTip()->GetTip(), text);
    }
    clickCheckBox("ID_CHECKBOX172", false);
    for (const auto& [window, text] : frame->toolTips()) {
        EXPECT_EQ(window->GetToolTip(), nullptr) << window->GetName();
    }
}

TEST(Menus, WebsiteAndDisclaimerOnlyShowTheirBoxes) {
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    // The recorder takes the messages in place of real boxes. The frame keeps a pointer to this
    // local object, so it must be detached before the test returns; the other tests with a
    // recorder follow the same rule.
    frame->setNotifier(&messages);
    frame->onWebsite();
    frame->onWebsite();
    frame->onDisclaimer();
    ASSERT_EQ(messages.messages.size(), 3u);
    EXPECT_EQ(messages.messages[0].text,
              "Download tutorials, manuals and the latest software at our website. ");
    EXPECT_EQ(messages.messages[0].text, messages.messages[1].text);
    // The website text must not mention its own caption.
    EXPECT_EQ(messages.messages[0].text.find(messages.messages[0].caption), std::string::npos);
    EXPECT_EQ(messages.messages[2].caption, "DISCLAIMER");
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // "starts with". The same idiom is used for the other message checks.
    EXPECT_EQ(messages.messages[2].text.rfind("DISCLAIMER: THE SOFTWARE IS PROVIDED ''AS IS''", 0),
              0u);
    frame->setNotifier(nullptr);
}

TEST(Menus, AboutNamesTheVersionAndTheLicence) {
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    wxCommandEvent about(wxEVT_MENU, XRCID("idMenuAbout"));
    // Sent as a menu event instead of calling a handler directly, so the link between the menu id
    // and its handler is tested as well.
    frame->ProcessWindowEvent(about);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "About");
    EXPECT_EQ(messages.messages[0].text.rfind(std::string("tcu-tuner ") + TCU_VERSION, 0), 0u);
    EXPECT_NE(messages.messages[0].text.find("GPL-3.0-or-later"), std::string::npos);
    frame->setNotifier(nullptr);
}

// The drop-down's entries as lines "label -> what choosing it puts into the field".
std::vector<std::string> entryLines(const std::vector<DescribedPort>& entries) {
    // Plain strings let a failed comparison print both the label and the path of each entry.
    std::vector<std::string> lines;
    for (const DescribedPort& entry : entries) lines.push_back(entry.label + " -> " + entry.path);
    return lines;
}

// The texts of the open drop-down's items.
std::vector<std::string> menuLabels(const wxMenu* menu) {
    std::vector<std::string> labels;
    // No open drop-down gives an empty list, which differs from every expected list in these
    // tests, since even a drop-down without ports shows one line of text.
    if (!menu) return labels;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        // GetItemLabelText() drops mnemonic marks and accelerators, so the result is the text as
        // the user reads it.
        labels.push_back(item->GetItemLabelText().utf8_string());
    }
    return labels;
}

// Opens the drop-down as a click does and runs `steps` one after another while it is open. The
// toolkit sends no idle events while a menu is open, so the steps run from an idle source of
// GTK's own, one step a turn of the drop-down's loop: a step after one that made the drop-down
// reopen finds the reopened one. It is closed after the last step.
void withPortMenuOpen(gearBoxControllerFrame* frame,
                      const std::vector<std::function<void()>>& steps) {
    // The state handed to the C callback through its gpointer argument. It lives on this
    // function's stack and refers to the caller's steps, so the idle source must be gone before
    // the function returns.
    struct Run {
        PortPicker& picker;
        const std::vector<std::function<void()>>& steps;
        size_t next = 0;
    } run{frame->portPicker(), steps};
    const guint source = g_idle_add(
        [](gpointer data) -> gboolean {
            Run& run = *static_cast<Run*>(data);
            // The drop-down may not be up yet, or may be between closing and reopening. Staying
            // installed makes the source simply try again on the next turn.
            if (!run.picker.shownMenu()) return G_SOURCE_CONTINUE;
            // With five steps `next` runs from 0 to 4 for the steps themselves, and the turn that
            // finds it at 5 closes the drop-down.
            if (run.next == run.steps.size()) {
                run.picker.closeMenu();
                // The source stays installed even now, because the g_source_remove() below needs
                // an id that is still valid.
                return G_SOURCE_CONTINUE;
            }
            // A single step per turn: control goes back to the drop-down's loop in between, so
            // that it can carry out a reopening that the step asked for.
            run.steps[run.next++]();
            return G_SOURCE_CONTINUE;
        },
        &run);
    // This call returns only when the drop-down has closed, so the steps all run inside it, and
    // the source can be removed straight afterwards.
    clickButton("ID_PORT_PICKER");
    g_source_remove(source);
    // Catches a drop-down that never opened or closed too early; without it the checks inside the
    // skipped steps would be missed silently.
    EXPECT_EQ(run.next, steps.size()) << "the drop-down was not open for every step";
}

// Each adapter is listed with what the system knows of it; choosing one puts its stable by-id
// link into the port field, and Connect opens the line through that link.
TEST(PortPicker, ChoosingAPortFillsTheField) {
    tcusim::PtySimulator simulator{tcusim::SimOptions{}};
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    FakeSerialSystem fake;
    // The simulator's path stands behind the fake ttyUSB0. The by-id link leads to ttyUSB0 and
    // from there to the simulated line, so Connect below opens something that really answers as a
    // terminal.
    fake.usbAdapter("ttyUSB0", "1-1", "FTDI", "FT232R USB UART", "A50285BI",
                    simulator.devicePath());
    fake.byIdLink("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    // An adapter with gaps: without maker and serial number its label is just "Arduino Uno", and
    // without a by-id link its entry falls back to the plain device path.
    fake.usbAdapter("ttyACM0", "1-2", "", "Arduino Uno", "");
    const std::string byId = fake.byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    frame->portPicker().setSystemRoots(fake.dev(), fake.sys());
    EXPECT_EQ(entryLines(frame->portPicker().entries()),
              entryLines(describeSerialPorts(fake.dev(), fake.sys())));
    EXPECT_EQ(entryLines(frame->portPicker().entries()),
              (std::vector<std::string>{
                  "ttyUSB0 \u2014 FTDI FT232R USB UART (serial A50285BI) -> " + byId,
                  "ttyACM0 \u2014 Arduino Uno -> " + fake.dev() + "/ttyACM0"}));

    // Text already in the field shows that choosing an entry replaces it and doesn't add to it.
    setText("ID_TEXTCTRL4", "COM3");
    withPortMenuOpen(frame, {[&] {
                         wxMenu* menu = frame->portPicker().shownMenu();
                         const int id = menu->FindItem(wxString::FromUTF8(
                             "ttyUSB0 \u2014 FTDI FT232R USB UART (serial A50285BI)"));
                         ASSERT_NE(id, wxNOT_FOUND);
                         // Delivers the item's event as a real choice would. The drop-down is then
                         // closed by withPortMenuOpen() on its next turn, since this was the only
                         // step.
                         menu->SendEvent(id);
                     }});
    EXPECT_EQ(text("ID_TEXTCTRL4"), byId);

    clickButton("ID_BUTTON3");
    EXPECT_TRUE(frame->runner().link().connected);
    EXPECT_EQ(statusText(0), "Connected to " + byId);
    EXPECT_TRUE(messages.messages.empty());
    frame->setNotifier(nullptr);
    // The new frame replaces the connected one before the simulator stops, so the connection isn't
    // cut from the far end while a window still uses it.
    frame = restartFrame();
    simulator.stop();
    std::remove(comPortFileName);
}

// An adapter plugged in or pulled out while the drop-down is open shows in it at once. Ports
// are looked for only while the drop-down is open: a closed one runs no timer.
TEST(PortPicker, ListFollowsAdaptersPluggedInWhileOpen) {
    FakeSerialSystem fake;
    fake.usbAdapter("ttyUSB0", "1-1", "FTDI", "FT232R USB UART", "A50285BI");
    gearBoxControllerFrame* frame = restartFrame();
    PortPicker& picker = frame->portPicker();
    picker.setSystemRoots(fake.dev(), fake.sys());
    EXPECT_FALSE(picker.watching());

    const std::string ftdi = "ttyUSB0 \u2014 FTDI FT232R USB UART (serial A50285BI)";
    const std::string uno = "ttyACM0 \u2014 Arduino Uno";
    // What each step changes, and what the drop-down shows before the change.
    struct Step {
        std::function<void()> change;
        // This is the list before the change of the same row, so the effect of row i is checked by
        // row i + 1. For example, row 0 plugs in the Arduino and row 1 expects both adapters.
        std::vector<std::string> shown;
        bool reopens;
    };
    // The rows go from one adapter to two, back to one, then to none. Rows 2 and 4 change nothing
    // and expect no reopening, which shows that an unchanged list leaves the open drop-down alone.
    const std::vector<Step> table = {
        {[&] { fake.usbAdapter("ttyACM0", "1-2", "", "Arduino Uno", ""); }, {ftdi}, true},
        {[&] { fake.unplug("ttyUSB0"); }, {ftdi, uno}, true},
        {[] {}, {uno}, false},
        {[&] { fake.unplug("ttyACM0"); }, {uno}, true},
        {[] {}, {"No serial ports found"}, false},
    };
    std::vector<std::function<void()>> steps;
    for (size_t i = 0; i < table.size(); ++i) {
        // `i` is captured by value because the steps run after this loop has ended; a reference
        // would no longer name a valid row. The table and the picker outlive the steps, so
        // references are enough for them.
        steps.push_back([&, i] {
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_TRUE(picker.watching());
            EXPECT_EQ(menuLabels(picker.shownMenu()), table[i].shown);
            table[i].change();
            // Asks for the refresh directly instead of waiting for the timer. Change and refresh
            // happen in one callback, so the timer can't fire in between and pick up the change
            // first.
            EXPECT_EQ(picker.refreshShownMenu(), table[i].reopens);
        });
    }
    withPortMenuOpen(frame, steps);
    EXPECT_EQ(picker.shownMenu(), nullptr);
    EXPECT_FALSE(picker.watching()) << "no timer runs while the drop-down is closed";
}

// The demo's port fills the field but is never remembered: connecting to it leaves the user's
// port for the next ordinary start.
TEST(MainWindow, DemoPortOverridesTheRememberedOneWithoutReplacingIt) {
    {
        std::ofstream file(comPortFileName, std::ios::binary);
        file << "COM3";
    }
    tcusim::PtySimulator simulator;
    ASSERT_TRUE(simulator.start());
    FrameOptions options;
    options.portOverride = simulator.devicePath();
    gearBoxControllerFrame* frame = restartFrame(options);
    EXPECT_EQ(text("ID_TEXTCTRL4"), simulator.devicePath());
    const std::vector<std::string> ports = frame->portPicker().ports();
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.front(), simulator.devicePath()) << "the simulated port is offered first";
    // Listed exactly once, even if the port search finds the simulated port as well.
    EXPECT_EQ(std::count(ports.begin(), ports.end(), simulator.devicePath()), 1);

    RecordingNotifier messages;
    frame->setNotifier(&messages);
    clickButton("ID_BUTTON3");
    EXPECT_TRUE(frame->runner().link().connected);
    clickButton("ID_BUTTON13");
    // The second attempt uses a port that can't be opened. Neither the successful demo connection
    // nor this failed one may overwrite the remembered "COM3".
    setText("ID_TEXTCTRL4", "/dev/no-such-tty");
    clickButton("ID_BUTTON3");
    EXPECT_EQ(fileContents(comPortFileName), "COM3");
    frame->setNotifier(nullptr);

    // Started without the override, so the field must come from the file again.
    restartFrame();
    EXPECT_EQ(text("ID_TEXTCTRL4"), "COM3");
    simulator.stop();
    std::remove(comPortFileName);
}

// Without a remembered port the field takes the one USB serial adapter plugged in; with none,
// or several, it stays empty and the user picks. A built-in port is never taken.
TEST(MainWindow, PortFieldStartsWithTheOnlyUsbAdapterOrNothing) {
    std::remove(comPortFileName);
    FakeSerialSystem fake;
    // A built-in port is present from the start, so the empty field below means that it was passed
    // over, not that there was nothing to find.
    fake.file("dev/ttyS0", "");
    fake.file("sys/class/tty/ttyS0/type", "4");
    gearBoxControllerFrame* frame = restartFrame();
    frame->portPicker().setSystemRoots(fake.dev(), fake.sys());
    // Repeats the start-up choice on the same frame, which keeps the fake roots set above while
    // adapters and the remembered port change between the calls.
    auto startsWith = [&] {
        frame->mainSetup().showStartPort();
        return text("ID_TEXTCTRL4");
    };
    EXPECT_EQ(startsWith(), "") << "a built-in UART is not guessed";
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL4")->GetHint(),
              wxString::FromUTF8("pick a port with \u25BE"));

    fake.usbAdapter("ttyUSB0", "1-1", "FTDI", "FT232R USB UART", "A50285BI");
    fake.byIdLink("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    EXPECT_EQ(startsWith(), fake.byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));

    fake.usbAdapter("ttyACM0", "1-2", "", "Arduino Uno", "");
    // The field held the first adapter's link until now, so this also shows that an ambiguous
    // choice clears an older value.
    EXPECT_EQ(startsWith(), "") << "two adapters: the user picks";

    {
        std::ofstream file(comPortFileName, std::ios::binary);
        file << "/dev/ttyACM0";
    }
    EXPECT_EQ(startsWith(), "/dev/ttyACM0") << "the remembered port first";
    std::remove(comPortFileName);
}

// With the port field empty, Connect and a transfer say that no port is chosen; nothing is sent
// and nothing remembered.
TEST(MainWindow, EmptyPortFieldSaysNoPortIsChosen) {
    std::remove(comPortFileName);
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    setText("ID_TEXTCTRL4", "");
    for (const char* button : {"ID_BUTTON3", "ID_BUTTON9", "ID_BUTTON4"}) {
        SCOPED_TRACE(button);
        // Emptied for each button, so the count of one below belongs to this button alone.
        messages.messages.clear();
        clickButton(button);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, noPortChosenMessage());
        EXPECT_FALSE(frame->runner().link().port.isOpen());
        // Only the middle of the status text is compared, as it starts with the name of an
        // operation that differs from button to button.
        EXPECT_NE(statusText(1).find("failed (No port is chosen"), std::string::npos)
            << statusText(1);
    }
    EXPECT_FALSE(fileExists(comPortFileName));
    frame->setNotifier(nullptr);
}

// The drop-down button stands at the right edge of the page: its menu opens leftwards, under
// the button, inside the window, however long the port names are.
TEST(PortPicker, MenuOpensInsideTheWindow) {
    const std::string longest = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // An adapter whose description is longer than any path.
    FakeSerialSystem fake;
    fake.usbAdapter("ttyUSB0", "1-1", "Silicon Labs", "CP2102N USB to UART Bridge Controller",
                    "9c7a1b2e4f5dea11");
    const std::string described =
        "ttyUSB0 \u2014 Silicon Labs CP2102N USB to UART Bridge Controller (serial "
        "9c7a1b2e4f5dea11)";
    // One content of the list: the port offered first, whether the fake adapter is added, and the
    // widest text the menu must have room for.
    struct Case {
        std::string first;
        bool adapter;
        std::string widest;
    };
    for (const Case& c : {Case{"/dev/pts/3", false, "/dev/pts/3"}, Case{longest, false, longest},
                          Case{"/dev/pts/3", true, described}}) {
        FrameOptions options;
        options.portOverride = c.first;
        gearBoxControllerFrame* frame = restartFrame(options);
        if (c.adapter) frame->portPicker().setSystemRoots(fake.dev(), fake.sys());
        // The place the menu would take, so its geometry can be checked without opening it.
        const wxRect menu = frame->portPicker().menuRect();
        // menuRect() and GetScreenRect() use screen coordinates, so the client area is moved into
        // them before the rectangles are compared.
        const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
        const wxRect button = named<wxWindow>("ID_PORT_PICKER")->GetScreenRect();
        auto show = [](const wxRect& r) {
            return wxString::Format("(%d,%d %dx%d)", r.x, r.y, r.width, r.height);
        };
        SCOPED_TRACE(c.widest);
        EXPECT_TRUE(client.Contains(menu)) << show(menu) << " leaves " << show(client);
        EXPECT_EQ(menu.GetRight(), button.GetRight());
        EXPECT_EQ(menu.y, button.GetBottom() + 1);
        wxClientDC dc(frame);
        // Strictly wider than the text itself, so the longest entry isn't cut off. The fixed
        // strings have very different lengths, which a constant width would not fit.
        EXPECT_GT(menu.width, dc.GetTextExtent(wxString::FromUTF8(c.widest)).x)
            << "the menu is measured, not guessed";
    }
}

TEST(LinkOperations, WindowKeepsPaintingWithoutInputDuringALongOperation) {
    gearBoxControllerFrame* frame = restartFrame();
    bool handledMeanwhile = false;
    bool inputBlockedMeanwhile = false;
    // Queued now, but run only once events are processed. runOnLink() below has to do that while
    // its operation is still busy, or both flags are still false when they are checked.
    frame->CallAfter([&] {
        handledMeanwhile = true;
        inputBlockedMeanwhile = frame->runner().inputBlocked();
        // A click on Disconnect while the operation runs must not start a second one.
        wxCommandEvent click(wxEVT_BUTTON, XRCID("ID_BUTTON13"));
        click.SetEventObject(named<wxButton>("ID_BUTTON13"));
        named<wxButton>("ID_BUTTON13")->GetEventHandler()->ProcessEvent(click);
        wxCommandEvent menu(wxEVT_MENU, XRCID("idMenuConnect"));
        frame->GetEventHandler()->ProcessEvent(menu);
    });
    RecordingNotifier messages;
    frame->setNotifier(&messages);
    // The operation only sleeps; 400 ms gives the queued call time to run while the operation is
    // in progress.
    frame->runner().runOnLink(
        [&](LinkContext&) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    frame->setNotifier(nullptr);
    EXPECT_TRUE(handledMeanwhile) << "events are handled while the operation runs";
    EXPECT_TRUE(inputBlockedMeanwhile);
    EXPECT_FALSE(frame->runner().inputBlocked());
    EXPECT_TRUE(frame->IsEnabled()) << "the frame is never greyed out";
    // Connect to "COM0" would have said "Failed to connect to comport!".
    EXPECT_TRUE(messages.messages.empty()) << "no operation ran from the swallowed input";
}

// Starts a simulator and a fresh window with recorded messages for each test. A test that replaces
// or closes the window must update `frame`, because TearDown() still uses it.
class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(simulator.start(&error)) << error;
        frame = restartFrame();
        frame->setNotifier(&messages);
    }
    void TearDown() override {
        // `frame` is null when the test closed the window itself or when the simulator didn't
        // start. Otherwise the window must let go of `messages`, which is destroyed with the
        // fixture.
        if (frame) frame->setNotifier(nullptr);
        simulator.stop();
        std::remove(comPortFileName);
    }

    tcusim::PtySimulator simulator{tcusim::SimOptions{}};
    gearBoxControllerFrame* frame = nullptr;
    RecordingNotifier messages;
};

TEST_F(Connection, ConnectWritesTheFieldAndTheNextStartShowsIt) {
    named<wxTextCtrl>("ID_TEXTCTRL4")->SetValue(simulator.devicePath());
    clickButton("ID_BUTTON3");
    EXPECT_TRUE(frame->runner().link().connected);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(statusText(0), "Connected to " + simulator.devicePath());
    EXPECT_EQ(statusText(1), "Connect: done");
    // The whole file is compared, so the path must be stored without a newline or anything else
    // after it.
    EXPECT_EQ(fileContents(comPortFileName), simulator.devicePath());

    frame = restartFrame();
    EXPECT_EQ(named<wxTextCtrl>("ID_TEXTCTRL4")->GetValue(), simulator.devicePath());
}

TEST_F(Connection, MissingPortShowsTheMessageAndEndsDisconnected) {
    // A working connection comes first; only then can the failed attempt show that the old line is
    // dropped and not kept.
    named<wxTextCtrl>("ID_TEXTCTRL4")->SetValue(simulator.devicePath());
    clickButton("ID_BUTTON3");
    ASSERT_TRUE(frame->runner().link().connected);

    named<wxTextCtrl>("ID_TEXTCTRL4")->SetValue("COM0");
    clickButton("ID_BUTTON3");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text.rfind("Failed to connect to comport!", 0), 0u)
        << messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].caption, "Message");
    EXPECT_FALSE(frame->runner().link().connected)
        << "a failed re-connect leaves the tool disconnected";
    EXPECT_FALSE(frame->runner().link().port.isOpen());
    EXPECT_EQ(statusText(0), "Not connected");
    EXPECT_EQ(statusText(1).rfind("Connect: failed (Failed to connect to comport!", 0), 0u)
        << statusText(1);
    // The message is shortened to fit the status bar, which shows a single line, so no line break
    // may get through.
    EXPECT_EQ(statusText(1).find('\n'), std::string::npos) << "one line";
}

TEST_F(Connection, DisconnectSendsQuitBytesOnlyWhenOpen) {
    // Live reading is switched on without a port, to show that Disconnect stops it and resets the
    // four button labels even when there is no line to close.
    frame->live().setLiveReading(true);
    clickButton("ID_BUTTON13");
    EXPECT_FALSE(frame->live().liveReading());
    for (const char* name : {"ID_BUTTON1", "ID_BUTTON5", "ID_BUTTON19", "ID_BUTTON20"}) {
        EXPECT_EQ(named<wxButton>(name)->GetLabel(), "Start Reading") << name;
    }
    EXPECT_TRUE(simulator.received().empty());

    named<wxTextCtrl>("ID_TEXTCTRL4")->SetValue(simulator.devicePath());
    clickButton("ID_BUTTON3");
    clickButton("ID_BUTTON13");
    // Five rounds of the four bytes "QTQT" make 20. The comparison covers everything received
    // since the start, so it also shows that Connect itself sent nothing.
    ASSERT_TRUE(simulator.waitForReceived(20, 2000));
    std::string expected;
    for (int i = 0; i < 5; ++i) expected += "QTQT";
    const auto received = simulator.received();
    EXPECT_EQ(std::string(received.begin(), received.end()), expected);
    EXPECT_FALSE(frame->runner().link().connected);
    EXPECT_FALSE(frame->runner().link().port.isOpen());
    EXPECT_EQ(statusText(0), "Not connected");
    EXPECT_EQ(statusText(1), "Disconnect: done");
}

// The controller hangs up while an operation writes: the status bar says where the line was
// lost, until the next connect.
TEST(StatusBar, ShowsALostConnection) {
    tcusim::SimOptions options;
    options.hangupAfter = 10;
    tcusim::PtySimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    gearBoxControllerFrame* frame = restartFrame();
    RecordingNotifier messages;
    frame->setNotifier(&messages);

    named<wxTextCtrl>("ID_TEXTCTRL4")->SetValue(simulator.devicePath());
    clickButton("ID_BUTTON3");
    ASSERT_EQ(statusText(0), "Connected to " + simulator.devicePath());
    // The operation's return value comes back in `result.value`. It is present here although the
    // line was lost, because the operation ended normally after sendByte() reported the failure.
    const auto result = frame->runner().runOnLink(
        [](LinkContext& c) {
            // Only a failed write ends the loop; the bound turns a bug into a failure.
            int sent = 0;
            while (sent < 100000 && sendByte(c.link, 'x')) ++sent;
            return sent;
        },
        "Transfer");
    ASSERT_TRUE(result.value.has_value());
    // The exact count isn't checked, only that the loop ended through a failed write and not at
    // its bound.
    EXPECT_LT(*result.value, 100000);
    EXPECT_EQ(statusText(0), "Connection lost on " + simulator.devicePath());

    frame->setNotifier(nullptr);
    simulator.stop();
    std::remove(comPortFileName);
}

TEST_F(Connection, QuitClosesThePort) {
    named<wxTextCtrl>("ID_TEXTCTRL4")->SetValue(simulator.devicePath());
    clickButton("ID_BUTTON3");
    ASSERT_TRUE(frame->runner().link().port.isOpen());
    // The port is closed within this call, while the window itself is only put on the pending list
    // and deleted later.
    frame->onQuit();
    EXPECT_FALSE(frame->runner().link().port.isOpen());
    EXPECT_FALSE(frame->runner().link().connected);
    EXPECT_TRUE(wxPendingDelete.Member(frame)) << "the window goes";
    // Cleared before settle(), during which the window may be deleted, so that TearDown() doesn't
    // touch a window that is gone.
    frame = nullptr;
    settle();
}

}  // namespace
