// How the window waits for controller operations: a nested event loop that keeps painting and
// delivers progress while the link worker runs the operation.

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/utils.h>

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

void gearBoxControllerFrame::waitForLink(const std::function<bool()>& ready) {
    // Short operations (connecting, a few quit bytes) end before the user could notice; only a
    // longer one gets the nested loop with the window's input disabled.
    const auto quick = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!ready() && std::chrono::steady_clock::now() < quick) {
        wxMilliSleep(2);
    }
    if (ready()) {
        // Progress posted by a quick operation still reaches its gauge.
        wxTheApp->ProcessPendingEvents();
        return;
    }
    wxWindowDisabler noInput;
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    while (!ready()) {
        loop.DispatchTimeout(20);
        // Events queued from the worker (progress) wait for idle time, which this loop does not
        // give; deliver them here.
        wxTheApp->ProcessPendingEvents();
    }
    wxTheApp->ProcessPendingEvents();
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
