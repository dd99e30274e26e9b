// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/link_runner.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <memory>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/message_log.h"
#include "link/connection.h"
#include "model/notifier.h"

namespace {

// Swallows the user's input (mouse, keys, buttons, menus) while an operation runs, so that no
// second controller operation can start from a click; paint, timer and progress events pass, and
// so do page changes of the notebook. Esc and the Cancel control stop the operation.
class LinkInputFilter : public wxEventFilter {
public:
    LinkInputFilter(wxWindow* cancelControl, std::function<void()> cancel)
        : m_cancelControl(cancelControl), m_cancel(std::move(cancel)) {
        wxEvtHandler::AddFilter(this);
    }
    ~LinkInputFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventCategory() != wxEVT_CATEGORY_USER_INPUT) return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (m_cancelControl && event.GetEventObject() == m_cancelControl && type == wxEVT_BUTTON) {
            return Event_Skip;
        }
        if (type == wxEVT_NOTEBOOK_PAGE_CHANGING || type == wxEVT_NOTEBOOK_PAGE_CHANGED) {
            return Event_Skip;
        }
        if ((type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) &&
            static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
            m_cancel();
            return Event_Processed;
        }
        return Event_Ignore;
    }

private:
    wxWindow* m_cancelControl;
    std::function<void()> m_cancel;
};

// Keeps the toolkit's own input handling (a check box toggling, typing into a field) away from
// the controls. Unlike disabling the frame this redraws nothing: GTK greys a disabled window,
// which takes up to 250 ms each way and hides every gauge's fill for the length of a transfer.
// On GTK every click goes to a 1-pixel window that holds the grab and the focus; where the
// click was is decided from its screen position (`click`), so a click on a tab or an empty part
// of a page is never taken for the Cancel control.
class NativeInputGrab {
public:
    NativeInputGrab(wxWindow* frame, wxWindow* cancel, std::function<void(const wxPoint&)> click)
        : m_click(std::move(click)) {
#ifdef __WXGTK__
        (void)cancel;
        m_sink = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
        m_sink->SetFocus();
        GtkWidget* widget = m_sink->GetHandle();
        m_pressed = g_signal_connect(widget, "button-press-event", G_CALLBACK(onPress), this);
        m_released = g_signal_connect(widget, "button-release-event", G_CALLBACK(onRelease), this);
        gtk_grab_add(widget);
#else
        m_disabler = std::make_unique<wxWindowDisabler>(cancel);
        (void)frame;
#endif
    }
    ~NativeInputGrab() {
#ifdef __WXGTK__
        GtkWidget* widget = m_sink->GetHandle();
        gtk_grab_remove(widget);
        g_signal_handler_disconnect(widget, m_pressed);
        g_signal_handler_disconnect(widget, m_released);
        m_sink->Destroy();
#endif
    }
    NativeInputGrab(const NativeInputGrab&) = delete;
    NativeInputGrab& operator=(const NativeInputGrab&) = delete;

private:
#ifdef __WXGTK__
    static gboolean onPress(GtkWidget*, GdkEventButton*, NativeInputGrab*) {
        return TRUE;
    }
    static gboolean onRelease(GtkWidget*, GdkEventButton* event, NativeInputGrab* self) {
        if (event->button == 1) {
            self->m_click(
                wxPoint(static_cast<int>(event->x_root), static_cast<int>(event->y_root)));
        }
        return TRUE;
    }
    wxWindow* m_sink = nullptr;
    gulong m_pressed = 0;
    gulong m_released = 0;
#else
    std::unique_ptr<wxWindowDisabler> m_disabler;
#endif
    std::function<void(const wxPoint&)> m_click;
};

// Calls back on every tick.
class CallbackTimer : public wxTimer {
public:
    explicit CallbackTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}
    void Notify() override { m_tick(); }

private:
    std::function<void()> m_tick;
};

// How often the status bar and the share gauges follow the line while an operation runs.
constexpr int kTickMs = 200;

wxGauge* findGauge(const std::string& name, wxWindow* frame) {
    if (name.empty()) return nullptr;
    return dynamic_cast<wxGauge*>(wxWindow::FindWindowByName(name, frame));
}

// What the status bar says about the link.
std::string connectionText(const LinkState& state) {
    if (state.lost) {
        return state.portName.empty() ? "Connection lost" : "Connection lost on " + state.portName;
    }
    if (state.connected) return "Connected to " + state.portName;
    return "Not connected";
}

}  // namespace

LinkRunner::LinkRunner(wxFrame* frame, std::function<Notifier&()> notifier)
    : m_frame(frame), m_notifier(std::move(notifier)) {
    // Silent start-up attempt; on a machine without such a port the object simply stays closed.
    m_worker.submit([](LinkContext& c) { c.link.port.Open("COM0", 9600, 0); }).wait();
    m_ticker = std::make_unique<CallbackTimer>([this] { onTick(); });
}

LinkRunner::~LinkRunner() {
    m_ticker->Stop();
}

SubmitOptions LinkRunner::submitOptions() {
    SubmitOptions options;
    // Both run on the worker thread: hand over to the GUI thread through the event queue.
    options.progress = [this](const Progress& progress) {
        m_frame->CallAfter([this, progress] { onProgress(progress); });
    };
    options.wake = [] { wxWakeUpIdle(); };
    return options;
}

void LinkRunner::waitFor(const std::string& what, const std::function<bool()>& ready) {
    // The loop runs from the start, so even a short operation never stalls painting; input is
    // held off until the operation is over.
    LinkInputFilter noInputEvents(m_cancel, [this] { cancel(); });
    m_inputBlocked = true;
    m_running = Running{what, std::chrono::steady_clock::now(), {}, false, {}};
    m_movedGauges.clear();
    if (!what.empty()) showRunning();
    if (m_cancel) {
        m_cancel->Show();
        if (m_log) m_log->layoutFields();
    }
    {
        wxWindow* focus = wxWindow::FindFocus();
        NativeInputGrab noNativeInput(m_frame, m_cancel,
                                      [this](const wxPoint& screen) { heldClick(screen); });
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        while (!ready()) {
            loop.DispatchTimeout(10);
            // Events queued from the worker (progress) wait for idle time, which this loop does
            // not give; deliver them here.
            wxTheApp->ProcessPendingEvents();
        }
        wxTheApp->ProcessPendingEvents();
        // The focus goes back where it was, unless the user turned to another page meanwhile.
        if (focus && focus != m_frame && !focus->IsBeingDeleted() && focus->IsShownOnScreen()) {
            focus->SetFocus();
        } else if (m_notebook) {
            m_notebook->SetFocus();
        }
    }
    if (m_cancel) {
        m_cancel->Hide();
        if (m_log) m_log->layoutFields();
    }
    m_inputBlocked = false;
    // What waited for the operation (a close) runs once the handler that ran it is done.
    for (auto& then : m_whenIdle) m_frame->CallAfter(std::move(then));
    m_whenIdle.clear();
}

void LinkRunner::heldClick(const wxPoint& screen) {
    if (m_cancel && m_cancel->IsShownOnScreen() && m_cancel->GetScreenRect().Contains(screen)) {
        cancel();
        return;
    }
    if (!m_notebook) return;
    const int tab = m_notebook->HitTest(m_notebook->ScreenToClient(screen));
    if (tab != wxNOT_FOUND && tab != m_notebook->GetSelection()) m_notebook->SetSelection(tab);
}

void LinkRunner::cancel() {
    if (!m_inputBlocked || m_running.cancelled) return;
    m_running.cancelled = true;
    m_worker.stopCurrent();
    if (!m_running.what.empty()) {
        m_frame->SetStatusText(wxString::FromUTF8(m_running.what + ": stopping..."), 1);
    }
}

void LinkRunner::setCancelControl(wxWindow* control) {
    m_cancel = control;
    m_cancel->Hide();
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
}

void LinkRunner::setRunningNote(const std::string& note) {
    m_running.note = note;
    if (m_inputBlocked && !m_running.what.empty()) showRunning();
}

void LinkRunner::whenIdle(std::function<void()> then) {
    if (m_inputBlocked) {
        m_whenIdle.push_back(std::move(then));
    } else {
        then();
    }
}

void LinkRunner::showRunning() {
    keepTicking();
    if (m_running.cancelled) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_running.started).count();
    std::string text = m_running.progress.text(m_running.what, elapsed);
    text += m_running.note.empty() ? " (Esc or Cancel stops it)" : " - " + m_running.note;
    const wxString shown = wxString::FromUTF8(text);
    if (m_frame->GetStatusBar()->GetStatusText(1) != shown) m_frame->SetStatusText(shown, 1);
}

void LinkRunner::finish(const std::string& what, LinkStatus status, const LinkMessages& messages) {
    // The gauges that showed the share go back to 0 with the outcome, as every transfer
    // leaves its gauge.
    for (const std::string& name : m_running.progress.shareGauges()) {
        if (wxGauge* gauge = findGauge(name, m_frame)) gauge->SetValue(0);
    }
    // A lost line leaves no gauge halfway.
    if (m_worker.state().lost) {
        for (const std::string& name : m_movedGauges) {
            if (auto* gauge = dynamic_cast<wxGauge*>(wxWindow::FindWindowByName(name, m_frame))) {
                gauge->SetValue(0);
            }
        }
    }
    m_movedGauges.clear();
    std::string outcome;
    if (!what.empty()) {
        switch (status) {
            case LinkStatus::Done:
                outcome = what + ": done";
                break;
            case LinkStatus::Failed:
                outcome = what + ": failed";
                if (!messages.empty()) outcome += " (" + messages.front().text + ")";
                break;
            case LinkStatus::Stopped:
                outcome = m_running.cancelled ? m_running.progress.cancelReport(what)
                                              : what + ": stopped";
                break;
        }
    }
    showOutcome(outcome);
    // The messages need no answer: they follow the outcome in the status bar and the list.
    for (const auto& message : messages) m_notifier().showMessage(message.text, message.caption);
}

void LinkRunner::onProgress(const Progress& progress) {
    wxGauge* gauge = findGauge(progress.gauge, m_frame);
    const int range = gauge ? gauge->GetRange() : 0;
    if (m_inputBlocked) m_running.progress.take(progress, range);
    const auto& share = m_running.progress.shareGauges();
    const bool showsShare =
        m_inputBlocked && std::find(share.begin(), share.end(), progress.gauge) != share.end();
    if (gauge && !showsShare) {
        // wx asserts on values past the range; a value above it shows as full.
        gauge->SetValue(std::clamp(progress.value, 0, range));
        if (m_inputBlocked && std::find(m_movedGauges.begin(), m_movedGauges.end(),
                                        progress.gauge) == m_movedGauges.end()) {
            m_movedGauges.push_back(progress.gauge);
        }
    }
    if (!m_inputBlocked) return;
    if (progress.over) {
        // The gauges keep the share the status text shows until the outcome replaces it.
        m_running.over = true;
        return;
    }
    showShare();
    if (!m_running.what.empty()) showRunning();
    keepTicking();
}

void LinkRunner::keepTicking() {
    if (m_inputBlocked && !m_running.over && !m_ticker->IsRunning()) m_ticker->Start(kTickMs);
}

void LinkRunner::onTick() {
    if (!m_inputBlocked || m_running.over) {
        m_ticker->Stop();
        return;
    }
    m_running.progress.lineAt(m_worker.operationLine());
    showShare();
    if (!m_running.what.empty()) showRunning();
}

void LinkRunner::showShare() {
    // Back to 0 at the end, as every transfer leaves its gauge.
    const int percent = m_running.over ? 0 : m_running.progress.percent();
    for (const std::string& name : m_running.progress.shareGauges()) {
        wxGauge* gauge = findGauge(name, m_frame);
        if (!gauge) continue;
        const int value = percent * gauge->GetRange() / 100;
        if (gauge->GetValue() != value) gauge->SetValue(value);
        if (std::find(m_movedGauges.begin(), m_movedGauges.end(), name) == m_movedGauges.end())
            m_movedGauges.push_back(name);
    }
}

void LinkRunner::connect(const std::string& portText) {
    runOnLink(
        [portText](LinkContext& c) {
            if (!::connectToController(c.link, portText, comPortFileName, c.messages)) {
                c.markFailed();
            }
        },
        "Connect");
}

void LinkRunner::disconnect() {
    runOnLink(
        [](LinkContext& c) {
            // The port is closed either way; say so when the quit bytes could not go out.
            if (!::disconnect(c.link)) {
                c.fail(
                    "The controller was not told to stop its streams: the line had failed. "
                    "The port is closed.");
            }
        },
        "Disconnect");
}

void LinkRunner::closePort() {
    runOnLink([](LinkContext& c) {
        c.link.port.Close();
        c.link.connected = false;
    });
}

void LinkRunner::addToOutcome(const std::string& more) {
    if (m_log) {
        m_log->addToOutcome(more);
    } else {
        const wxString shown = m_frame->GetStatusBar()->GetStatusText(1);
        m_frame->SetStatusText(shown + wxString::FromUTF8(statusLine(more)), 1);
    }
}

void LinkRunner::showConnection() {
    const wxString text = wxString::FromUTF8(connectionText(m_worker.state()));
    if (m_frame->GetStatusBar()->GetStatusText(0) != text) m_frame->SetStatusText(text, 0);
}

void LinkRunner::showOutcome(const std::string& outcome) {
    showConnection();
    if (outcome.empty()) return;
    if (m_log) {
        m_log->outcome(outcome);
    } else {
        m_frame->SetStatusText(wxString::FromUTF8(statusLine(outcome)), 1);
    }
}
