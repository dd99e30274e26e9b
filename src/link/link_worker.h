// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One thread that owns the link to the controller and runs controller operations on it, one at
// a time, in the order they were submitted. The window submits an operation and keeps painting
// while it runs; operations never interleave on the line.
//
// Besides one-shot operations (connect, a transfer, a load) the worker can run one stream (the
// live or graph data): the stream runs in slices between operations, is paused for every queued
// operation (which then sees a quiet line) and resumes after it.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "link/controller_link.h"
#include "link/stop_flag.h"
#include "model/notifier.h"

using LinkMessages = std::vector<RecordingNotifier::Message>;

/** How an operation ended. */
enum class LinkStatus {
    Done,     ///< returned normally
    Failed,   ///< reported a failure (LinkContext::fail) or threw
    Stopped,  ///< a stop was requested, or it was dropped from the queue unrun
};

/** What a step of an operation does to the controller. */
enum class StepKind {
    Reads,      ///< reads it, writes nothing
    Writes,     ///< writes part of the calibration
    ReadsBack,  ///< reads back what the steps before wrote
};

/** What an operation reports while it runs: a gauge value, the step it is in, and the bytes
 *  that have crossed the line so far against the bytes it expects to move. */
struct Progress {
    std::string gauge;  ///< control name of the gauge, e.g. "ID_GAUGE1"; empty: no gauge moves
    int value = 0;
    std::string step;  ///< the step running, e.g. "PWM channel 7"; empty: none named
    StepKind stepKind = StepKind::Reads;
    /** Bytes the operation had written when the step began: the step is on the line once
     *  that many of its written bytes have crossed it. */
    std::uint64_t stepFrom = 0;
    LineBytes line;                   ///< on the line since the operation began
    std::uint64_t expectedBytes = 0;  ///< bytes the whole operation moves; 0: not known
    /** Gauges that show the operation's share done instead of their own values. */
    std::vector<std::string> shareGauges;
    bool over = false;  ///< the last report: the operation has ended
};

/** What a finished operation hands back to its submitter. `value` is set when it returned. */
template <class T>
struct LinkResult {
    LinkStatus status = LinkStatus::Done;
    std::optional<T> value;
    LinkMessages messages;

    bool ok() const { return status == LinkStatus::Done; }
};

/** The link's state as last seen by the worker; safe to read from any thread. */
struct LinkState {
    bool open = false;
    bool connected = false;
    bool lost = false;
    std::string portName;  ///< name given to the last open
};

/** Bytes on the line of `link` since `start` (bytes handed to its port and read then); safe to
 *  call from any thread. Bytes queued before `start` do not count. */
LineBytes lineBytesSince(const ControllerLink& link, const LineBytes& start);

/** What an operation gets: the link, messages for the user, progress, the stop request. */
class LinkContext {
public:
    LinkContext(ControllerLink& link, RecordingNotifier& messages, StopFlag& stop,
                std::function<void(const Progress&)> progress)
        : link(link),
          messages(messages),
          m_stop(stop),
          m_progress(std::move(progress)),
          m_start{link.port.bytesWritten(), link.port.bytesRead()} {}

    ControllerLink& link;
    /** Messages for the user, shown by the submitter once the operation is over. */
    RecordingNotifier& messages;

    bool stopRequested() const { return m_stop.requested(); }
    /** Waits, ending early on a stop request; true when the whole time passed. */
    template <class Rep, class Period>
    bool sleepFor(std::chrono::duration<Rep, Period> duration) {
        return m_stop.sleepFor(duration);
    }
    /** Reports a gauge value; the submitter receives it on its own thread while this runs. */
    void progress(const std::string& gauge, int value) { report(gauge, value); }
    /** The operation enters the step `name` ("economy map"). */
    void step(const std::string& name, StepKind kind) {
        m_state.step = name;
        m_state.stepKind = kind;
        m_state.stepFrom = link.port.bytesWritten() - m_start.sent;
        report("", 0);
    }
    /** The operation expects to move `bytes` on the line in all, both ways. */
    void expectLineBytes(std::uint64_t bytes) {
        m_state.expectedBytes = bytes;
        report("", 0);
    }
    /** What expectLineBytes set; 0 when nothing. */
    std::uint64_t expectedLineBytes() const { return m_state.expectedBytes; }
    /** From here to its end the operation's share done shows on `gauges` too, and on every
     *  gauge it reports, in place of the values it reports. */
    void shareGauges(const std::vector<std::string>& gauges) {
        auto& shared = m_state.shareGauges;
        for (const std::string& g : gauges) {
            if (std::find(shared.begin(), shared.end(), g) == shared.end()) shared.push_back(g);
        }
        report("", 0);
    }
    /** The last report: the operation has ended. */
    void reportOver() {
        m_state.over = true;
        report("", 0);
    }
    /** Bytes handed to the port and read since the operation began, the bytes still queued
     *  for the line among them. */
    std::uint64_t lineBytes() const {
        return link.port.bytesWritten() + link.port.bytesRead() - m_start.total();
    }
    /** Bytes on the line since the operation began; safe to call from any thread. */
    LineBytes onLine() const { return lineBytesSince(link, m_start); }
    /** Marks the operation failed and leaves `text` for the user (caption "Message"). */
    void fail(const std::string& text) {
        messages.showMessage(text, "Message");
        m_failed = true;
    }
    /** Marks the operation failed when its message is already among `messages`. */
    void markFailed() { m_failed = true; }
    bool failed() const { return m_failed; }

private:
    void report(const std::string& gauge, int value) {
        if (!m_progress) return;
        Progress p = m_state;
        p.gauge = gauge;
        p.value = value;
        p.line = onLine();
        m_progress(p);
    }

    StopFlag& m_stop;
    std::function<void(const Progress&)> m_progress;
    LineBytes m_start;  ///< bytes handed to the port and read before the operation
    Progress m_state;   ///< the step and expected bytes reported so far
    bool m_failed = false;
};

/** A long-running reader of the line (live data, graph data), run in slices by the worker. */
class LinkStream {
public:
    virtual ~LinkStream() = default;
    /** Runs once when the stream is started (sends the start sequence). */
    virtual void start(LinkContext&) {}
    /** One slice: read what arrived, wait briefly (tens of ms at most) for more. False ends
     *  the stream without finish(). */
    virtual bool step(LinkContext& context) = 0;
    /** Before a queued operation runs: stop the controller's stream. The worker then discards
     *  input until the line is quiet. */
    virtual void pause(LinkContext&) {}
    /** After the queued operations ran: start the controller's stream again. */
    virtual void resume(LinkContext&) {}
    /** When the stream is stopped with stopStream (sends the stop sequence). */
    virtual void finish(LinkContext&) {}
};

/** Where the submitter wants to hear from an operation. Both run on the worker thread. */
struct SubmitOptions {
    /** Receives progress while the operation runs. */
    std::function<void(const Progress&)> progress;
    /** Runs right before the result is handed over (to wake the submitter's event loop). It
     *  must not refer to anything of the submitter's stack. */
    std::function<void()> wake;
};

class LinkWorker {
public:
    LinkWorker();
    /** Bounded shutdown: stops the running operation, drops the queued ones (their results say
     *  Stopped) and the stream without its stop sequence, then ends the thread. */
    ~LinkWorker();
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    /**
     * Queues `operation`, a callable taking LinkContext& and returning a value or nothing. The
     * future's LinkResult holds the value (std::monostate for void), the status and the messages.
     * The worker's last act for a job is setting its future.
     */
    template <class F>
    auto submit(F operation, SubmitOptions options = {});

    /** Asks the running operation to stop (checked between bytes and around every wait). */
    void stopCurrent();
    /** Stops the running operation and drops the queued ones. */
    void stopAll();

    /** Starts `stream` after the operations queued before it. */
    void startStream(std::shared_ptr<LinkStream> stream);
    /** Ends the stream after the operations queued before; `sendFinish` runs its finish(). */
    std::future<LinkResult<std::monostate>> stopStream(bool sendFinish = true);
    /** True while a stream is started (paused or not). */
    bool streaming() const;
    /** Messages the stream left since the last call. */
    LinkMessages takeStreamMessages();

    /** Keeps the stream paused while it lives: for a question asked between two operations. */
    class StreamHold {
    public:
        explicit StreamHold(LinkWorker* worker) : m_worker(worker) {}
        StreamHold(StreamHold&& o) noexcept : m_worker(o.m_worker) { o.m_worker = nullptr; }
        StreamHold(const StreamHold&) = delete;
        StreamHold& operator=(const StreamHold&) = delete;
        StreamHold& operator=(StreamHold&&) = delete;
        ~StreamHold();

    private:
        LinkWorker* m_worker;
    };
    StreamHold holdStream();

    /** True while an operation is queued or running (the stream does not count). */
    bool busy() const;
    /** The link's state after the last operation or stream slice. */
    LinkState state() const;

    /** Bytes on the line since the running operation began (nothing when none runs); safe to
     *  call from any thread, so a display can follow the line between progress reports. */
    LineBytes operationLine() const;

    /** The link itself; read it only while no operation runs (after a result arrived). */
    const ControllerLink& link() const { return m_link; }

private:
    enum class JobKind { Operation, StartStream, StopStream };
    struct Job {
        JobKind kind = JobKind::Operation;
        std::function<void(LinkContext&)> run;
        std::function<void(LinkStatus, LinkMessages)> finish;
        SubmitOptions options;
        std::shared_ptr<LinkStream> stream;
        bool sendFinish = true;
    };
    void enqueue(Job job);
    void run();
    void runJob(Job& job);
    void pauseStreamIfRunning();
    void publishState();

    ControllerLink m_link;
    StopFlag m_stop;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_running = false;  // an operation is being executed
    bool m_stopping = false;
    int m_holds = 0;
    std::shared_ptr<LinkStream> m_stream;       // touched by the worker thread only
    bool m_streamActive = false;                // guarded by m_mutex: a stream is started
    bool m_streamPaused = false;                // worker thread only
    LinkMessages m_streamMessages;              // guarded by m_mutex
    LinkState m_state;                          // guarded by m_mutex
    std::optional<LineBytes> m_operationStart;  // guarded by m_mutex: of the running operation
    std::thread m_thread;
};

/** Discards input until the line has been quiet for `quiet`, for at most `limit`. */
void drainUntilQuiet(ControllerLink& link, StopFlag& stop, std::chrono::milliseconds quiet,
                     std::chrono::milliseconds limit);

template <class F>
auto LinkWorker::submit(F operation, SubmitOptions options) {
    using Returned = std::invoke_result_t<F&, LinkContext&>;
    using Value = std::conditional_t<std::is_void_v<Returned>, std::monostate, Returned>;
    auto promise = std::make_shared<std::promise<LinkResult<Value>>>();
    auto value = std::make_shared<std::optional<Value>>();
    auto future = promise->get_future();
    Job job;
    job.run = [operation = std::move(operation), value](LinkContext& context) mutable {
        if constexpr (std::is_void_v<Returned>) {
            operation(context);
            value->emplace();
        } else {
            value->emplace(operation(context));
        }
    };
    job.finish = [promise, value](LinkStatus status, LinkMessages messages) {
        LinkResult<Value> result;
        result.status = status;
        if (status != LinkStatus::Stopped || value->has_value()) result.value = std::move(*value);
        result.messages = std::move(messages);
        promise->set_value(std::move(result));
    };
    job.options = std::move(options);
    enqueue(std::move(job));
    return future;
}
