// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared harness of the GUI tests: one wx application under Xvfb, frames built on demand, and
// the user's actions on named controls, raised as the events the toolkit would deliver.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/backup_controller.h"
#include "app/calibration_session.h"
#include "app/comparison.h"
#include "app/edit_history_controller.h"
#include "app/link_runner.h"
#include "app/live_session.h"
#include "app/main_frame.h"
#include "app/page_shortcuts.h"
#include "app/page_table.h"
#include "app/replay_controller.h"
#include "files/map_file.h"
#include "model/solenoid_table_rules.h"
#include "pages/readout_field.h"

/** The frame of the running test, built with default options if none exists yet. */
gearBoxControllerFrame* testFrame();
/** Destroys the current frame (if any) and builds a new one, as a fresh start would. */
gearBoxControllerFrame* restartFrame(const FrameOptions& options = {});
/** The window named `name` in the current frame, or nullptr. */
wxWindow* findNamed(const char* name);
/** Lets pending events and paints run. */
void settle();
/** The test's own working directory (empty at the start of the run). */
std::string workingDirectory();

/** The window named `name` as a T; fails the test and gives nullptr when there is none. */
template <class T>
T* named(const std::string& name) {
    T* window = dynamic_cast<T*>(findNamed(name.c_str()));
    EXPECT_NE(window, nullptr) << name;
    return window;
}

/** What an action does once its event is handled: return at once, or let the window settle. */
enum class Then { Return, Settle };

/** Raises the command event `type` of `window` carrying `value`, as the toolkit does. */
inline void sendCommand(wxWindow* window, wxEventType type, int value) {
    wxCommandEvent event(type, window->GetId());
    event.SetEventObject(window);
    event.SetInt(value);
    window->HandleWindowEvent(event);
}

inline void clickButton(const std::string& name, Then then = Then::Return) {
    if (auto* button = named<wxButton>(name)) sendCommand(button, wxEVT_BUTTON, 0);
    if (then == Then::Settle) settle();
}

/** Sets the box as a user's click does, then raises the click event. */
inline void clickCheckBox(const std::string& name, bool ticked, Then then = Then::Return) {
    if (auto* box = named<wxCheckBox>(name)) {
        box->SetValue(ticked);
        sendCommand(box, wxEVT_CHECKBOX, ticked ? 1 : 0);
    }
    if (then == Then::Settle) settle();
}

inline void clickRadio(const std::string& name) {
    if (auto* radio = named<wxRadioButton>(name)) {
        radio->SetValue(true);
        sendCommand(radio, wxEVT_RADIOBUTTON, 1);
    }
}

/** Picks item `index` of the named choice. */
inline void choose(const std::string& name, int index) {
    if (auto* choice = named<wxChoice>(name)) {
        choice->SetSelection(index);
        sendCommand(choice, wxEVT_CHOICE, index);
    }
}

/** Chooses the menu item `id` of the frame. */
inline void chooseMenu(int id, Then then = Then::Return) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(testFrame());
    testFrame()->ProcessWindowEvent(event);
    if (then == Then::Settle) settle();
}
/** Chooses the menu item named `xrcName` in the layout. */
inline void chooseMenu(const char* xrcName, Then then = Then::Return) {
    chooseMenu(XRCID(xrcName), then);
}

/** The named text field's value, or the text of the named live read-out. */
inline std::string text(const std::string& name) {
    if (auto* readout = dynamic_cast<ReadoutField*>(findNamed(name.c_str())))
        return readout->text().utf8_string();
    auto* field = named<wxTextCtrl>(name);
    return field ? field->GetValue().utf8_string() : "";
}

/** Puts `value` into the named text field without a text event, or into the named read-out. */
inline void setText(const std::string& name, const std::string& value) {
    if (auto* readout = dynamic_cast<ReadoutField*>(findNamed(name.c_str()))) {
        readout->setText(wxString::FromUTF8(value));
    } else if (auto* field = named<wxTextCtrl>(name)) {
        field->ChangeValue(wxString::FromUTF8(value));
    }
}

inline std::string label(const std::string& name) {
    auto* window = named<wxWindow>(name);
    return window ? window->GetLabel().utf8_string() : "";
}

inline std::string statusText(int field) {
    return testFrame()->statusBar()->GetStatusText(field).utf8_string();
}

/** Records the toolkit's error log instead of showing it; the window reports through its
 *  notifier, so nothing should arrive here. */
class LogRecorder : public wxLog {
public:
    std::vector<std::string> errors;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& message) override {
        if (level <= wxLOG_Error) errors.push_back(message.utf8_string());
    }
};

/** What `window` shows on screen now, read back from the display. */
inline wxImage shownImage(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC memory(bitmap);
        wxClientDC screen(window);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return bitmap.ConvertToImage();
}

/** Runs the event loop (timers, paints) until `done` or `timeoutMs`; true when done. */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        settle();
        wxMilliSleep(5);
    }
    return true;
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

/** The window as a map file: every point on its unit's grid and every field by its value, so
 *  "2.10" and "2.1" are the same. */
inline std::vector<uint8_t> windowAsMapFile() {
    TuningModel model = testFrame()->session().model();
    rebuildSolenoidMasks(testFrame()->session().solenoidTable(), model.solenoids);
    // What Save Map To PC writes: the classic bytes and the extension block.
    const std::vector<uint8_t> bytes =
        savedMapFileBytes(model, testFrame()->session().readControlSettings());
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// Runs `during` inside a controller operation that lasts until `during` has finished and the
// window has had `afterMs` to handle what it caused.
inline LinkStatus runWhile(gearBoxControllerFrame* frame, const std::function<void()>& during,
                           int afterMs = 300, const std::string& what = "Test operation") {
    std::atomic<bool> release{false};
    wxTimer later;
    later.Bind(wxEVT_TIMER, [&release](wxTimerEvent&) { release = true; });
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        during();
        later.StartOnce(afterMs);
    });
    timer.StartOnce(50);
    const auto result = frame->runner().runOnLink(
        [&release](LinkContext& c) {
            while (!release && !c.stopRequested()) c.sleepFor(std::chrono::milliseconds(5));
        },
        what);
    return result.status;
}
