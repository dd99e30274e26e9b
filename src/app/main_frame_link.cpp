// How the window waits for controller operations: a nested event loop that keeps painting and
// delivers progress while the link worker runs the operation.

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/utils.h>

#include <memory>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/main_frame.h"

SubmitOptions gearBoxControllerFrame::linkSubmitOptions() {
    SubmitOptions options;
    // Both run on the worker thread: hand over to the GUI thread through the event queue.
    options.progress = [this](const Progress& progress) {
        CallAfter([this, progress] { setGaugeFromLink(progress); });
    };
    options.wake = [] { wxWakeUpIdle(); };
    return options;
}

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

}  // namespace

void gearBoxControllerFrame::waitForLink(const std::function<bool()>& ready) {
    // The loop runs from the start, so even a short operation never stalls painting; input is
    // held off until the operation is over.
    LinkInputFilter noInputEvents;
    m_linkInputBlocked = true;
    {
        wxWindow* focus = wxWindow::FindFocus();
        NativeInputGrab noNativeInput(this);
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        while (!ready()) {
            loop.DispatchTimeout(10);
            // Events queued from the worker (progress) wait for idle time, which this loop does
            // not give; deliver them here.
            wxTheApp->ProcessPendingEvents();
        }
        wxTheApp->ProcessPendingEvents();
        if (focus && focus != this && !focus->IsBeingDeleted()) focus->SetFocus();
    }
    m_linkInputBlocked = false;
}

void gearBoxControllerFrame::finishLinkOperation(const std::string& what, LinkStatus status,
                                                 const LinkMessages& messages) {
    for (const auto& message : messages) m_notifier->showMessage(message.text, message.caption);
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
    refreshStatusBar(outcome);
}

void gearBoxControllerFrame::setGaugeFromLink(const Progress& progress) {
    auto* gauge = dynamic_cast<wxGauge*>(FindWindowByName(progress.gauge, this));
    if (!gauge) return;
    // wx asserts on values past the range; a value above it shows as full.
    const int range = gauge->GetRange();
    gauge->SetValue(progress.value < 0 ? 0 : (progress.value > range ? range : progress.value));
}
