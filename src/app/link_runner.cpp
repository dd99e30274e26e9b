#include "app/link_runner.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/utils.h>

#include <memory>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "link/connection.h"
#include "model/notifier.h"

namespace {

// Swallows the user's input (mouse, keys, buttons, menus) while an operation runs, so that no
// second controller operation can start from a click; paint, timer and progress events pass.
class LinkInputFilter : public wxEventFilter {
public:
    LinkInputFilter() { wxEvtHandler::AddFilter(this); }
    ~LinkInputFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        return event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT ? Event_Ignore : Event_Skip;
    }
};

// Keeps the toolkit's own input handling (a check box toggling, typing into a field) away from
// the controls. Unlike disabling the frame this redraws nothing: GTK greys a disabled window,
// which takes up to 250 ms each way and hides every gauge's fill for the length of a transfer.
class NativeInputGrab {
public:
    explicit NativeInputGrab(wxWindow* frame) {
#ifdef __WXGTK__
        m_sink = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
        m_sink->SetFocus();
        gtk_grab_add(m_sink->GetHandle());
#else
        m_disabler = std::make_unique<wxWindowDisabler>();
        (void)frame;
#endif
    }
    ~NativeInputGrab() {
#ifdef __WXGTK__
        gtk_grab_remove(m_sink->GetHandle());
        m_sink->Destroy();
#endif
    }
    NativeInputGrab(const NativeInputGrab&) = delete;
    NativeInputGrab& operator=(const NativeInputGrab&) = delete;

private:
#ifdef __WXGTK__
    wxWindow* m_sink = nullptr;
#else
    std::unique_ptr<wxWindowDisabler> m_disabler;
#endif
};

// What the status bar says about the link.
std::string connectionText(const LinkState& state) {
    if (state.lost) {
        return state.portName.empty() ? "Connection lost" : "Connection lost on " + state.portName;
    }
    if (state.connected) return "Connected to " + state.portName;
    return "Not connected";
}

// A status bar field shows one line; messages of several lines are joined.
std::string oneLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, " - ");
    }
    return text;
}

}  // namespace

LinkRunner::LinkRunner(wxFrame* frame, std::function<Notifier&()> notifier)
    : m_frame(frame), m_notifier(std::move(notifier)) {
    // Silent start-up attempt; on a machine without such a port the object simply stays closed.
    m_worker.submit([](LinkContext& c) { c.link.port.Open("COM0", 9600, 0); }).wait();
}

SubmitOptions LinkRunner::submitOptions() {
    SubmitOptions options;
    // Both run on the worker thread: hand over to the GUI thread through the event queue.
    options.progress = [this](const Progress& progress) {
        m_frame->CallAfter([this, progress] { setGauge(progress); });
    };
    options.wake = [] { wxWakeUpIdle(); };
    return options;
}

void LinkRunner::waitFor(const std::function<bool()>& ready) {
    // The loop runs from the start, so even a short operation never stalls painting; input is
    // held off until the operation is over.
    LinkInputFilter noInputEvents;
    m_inputBlocked = true;
    {
        wxWindow* focus = wxWindow::FindFocus();
        NativeInputGrab noNativeInput(m_frame);
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        while (!ready()) {
            loop.DispatchTimeout(10);
            // Events queued from the worker (progress) wait for idle time, which this loop does
            // not give; deliver them here.
            wxTheApp->ProcessPendingEvents();
        }
        wxTheApp->ProcessPendingEvents();
        if (focus && focus != m_frame && !focus->IsBeingDeleted()) focus->SetFocus();
    }
    m_inputBlocked = false;
}

void LinkRunner::finish(const std::string& what, LinkStatus status, const LinkMessages& messages) {
    for (const auto& message : messages) m_notifier().showMessage(message.text, message.caption);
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
                outcome = what + ": stopped";
                break;
        }
    }
    showOutcome(outcome);
}

void LinkRunner::setGauge(const Progress& progress) {
    auto* gauge = dynamic_cast<wxGauge*>(wxWindow::FindWindowByName(progress.gauge, m_frame));
    if (!gauge) return;
    // wx asserts on values past the range; a value above it shows as full.
    const int range = gauge->GetRange();
    gauge->SetValue(progress.value < 0 ? 0 : (progress.value > range ? range : progress.value));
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

void LinkRunner::showConnection() {
    const wxString text = wxString::FromUTF8(connectionText(m_worker.state()));
    if (m_frame->GetStatusBar()->GetStatusText(0) != text) m_frame->SetStatusText(text, 0);
}

void LinkRunner::showOutcome(const std::string& outcome) {
    showConnection();
    if (!outcome.empty()) m_frame->SetStatusText(wxString::FromUTF8(oneLine(outcome)), 1);
}
