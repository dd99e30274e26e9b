// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the window runs controller operations: on the link worker, while a nested event loop
// keeps the window painting and moves the gauges the operation names, with the user's input
// held off; afterwards its messages are shown and the status bar tells the outcome.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link_worker.h"
#include "link/operation_progress.h"

class wxPoint;

class wxFrame;
class wxTimer;
class wxWindow;
class MessageLog;
class Notifier;
class wxNotebook;

class LinkRunner {
public:
    /** `frame` holds the gauges and the status bar; its port starts closed ("COM0"). */
    LinkRunner(wxFrame* frame, std::function<Notifier&()> notifier);
    ~LinkRunner();

    /**
     * Runs a controller operation on the link worker and returns its result when it is over.
     * The window keeps painting meanwhile and progress reaches the gauges; if the operation
     * takes more than a moment the frame's input is disabled until the end. Messages the
     * operation left are shown afterwards and the status bar tells the outcome; `what` names
     * the operation there ("Connect", "Transfer").
     */
    template <class F>
    auto runOnLink(F operation, const std::string& what = "") {
        auto future = m_worker.submit(std::move(operation), submitOptions());
        waitFor(what, [&future] {
            return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        auto result = future.get();
        finish(what, result.status, result.messages);
        return result;
    }
    /** Stops the running operation between whole frames (Esc, the status bar's Cancel). */
    void cancel();
    /** The status bar's "Cancel" control: shown while an operation runs, and the one control
     *  that takes a click meanwhile. */
    void setCancelControl(wxWindow* control);
    /** Where outcomes go: the status bar's outcome field and the session's message list. */
    void setMessageLog(MessageLog* log) { m_log = log; }
    /** The notebook whose tabs still change pages while an operation holds the input off. */
    void setNotebook(wxNotebook* notebook) { m_notebook = notebook; }
    /** A line the status bar adds to the running operation's progress. */
    void setRunningNote(const std::string& note);
    /** Runs `then` once no operation runs: at once, or after the running one ended. */
    void whenIdle(std::function<void()> then);
    /** True while a controller operation runs and the user's input is held off. */
    bool inputBlocked() const { return m_inputBlocked; }
    /** The link worker (streams, stop requests, state). */
    LinkWorker& worker() { return m_worker; }
    /** Where messages go. */
    Notifier& notifier() { return m_notifier(); }
    /** The link, for inspection while no controller operation runs. */
    const ControllerLink& link() const { return m_worker.link(); }

    /** "Connect": opens the port named `portText` and says hello to the controller. */
    void connect(const std::string& portText);
    /** "Disconnect": the quit bytes, then the port is closed. */
    void disconnect();
    /** Closes the port without a word to the controller (quitting). */
    void closePort();

    /** Shows the link's state in the status bar's first field. */
    void showConnection();
    /** Adds `more` to the outcome shown last ("... - backup NAME"). */
    void addToOutcome(const std::string& more);
    /** Shows the connection state and, when not empty, an outcome in the second field (kept in
     *  the message list). */
    void showOutcome(const std::string& outcome);

private:
    SubmitOptions submitOptions();
    void waitFor(const std::string& what, const std::function<bool()>& ready);
    /** A click at `screen` while the input is held off: Cancel stops the operation, a notebook
     *  tab shows its page, anything else is ignored. */
    void heldClick(const wxPoint& screen);
    /** The running operation's name and progress in the status bar. */
    void showRunning();
    void finish(const std::string& what, LinkStatus status, const LinkMessages& messages);
    /** Sets the gauge an operation's progress names, clamped to its range, and shows the
     *  operation's step and share done. */
    void onProgress(const Progress& progress);
    /** Between reports: follows the bytes on the line, so the text and the gauges that show
     *  the share move with the line. Runs only while an operation runs. */
    void onTick();
    void keepTicking();
    /** Sets every gauge that shows the running operation's share to it (0 once it is over). */
    void showShare();

    wxFrame* m_frame;
    std::function<Notifier&()> m_notifier;
    bool m_inputBlocked = false;
    wxWindow* m_cancel = nullptr;
    wxNotebook* m_notebook = nullptr;
    MessageLog* m_log = nullptr;
    /** The operation running: its name, start, the share done and whether the user stopped
     *  it. */
    struct Running {
        std::string what;
        std::chrono::steady_clock::time_point started;
        OperationProgress progress;
        bool cancelled = false;
        std::string note;
        bool over = false;  ///< its last report arrived
    };
    Running m_running;
    /** Gauges the running operation moved, set back to 0 when the line is lost. */
    std::vector<std::string> m_movedGauges;
    std::vector<std::function<void()>> m_whenIdle;
    std::unique_ptr<wxTimer> m_ticker;
    LinkWorker m_worker;
};
