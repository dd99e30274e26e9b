// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_worker.h"

#include <algorithm>
#include <exception>

namespace {

// How long the line must stay silent after a stream was paused before an operation may use it,
// and the longest the worker waits for that silence.
constexpr auto kQuietLine = std::chrono::milliseconds(40);
constexpr auto kQuietLimit = std::chrono::milliseconds(1000);

}  // namespace

// Every chunk read restarts the quiet period, so the function returns early only after a full
// `quiet` without input. The deadline is tested between waits, not during one: with the 40 ms and
// 1000 ms used here, a wait begun just before the limit can end at about 1040 ms.
void drainUntilQuiet(ControllerLink& link, StopFlag& stop, std::chrono::milliseconds quiet,
                     std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    uint8_t buffer[256];
    while (link.port.isOpen() && !stop.requested() && Clock::now() < deadline) {
        if (!link.port.WaitReadable(static_cast<int>(quiet.count()))) return;
        const int waiting = link.port.BytesAvailable();
        if (waiting <= 0) return;  // readable without data: the line hung up
        // Asks for no more than has arrived, so the read need not wait for further input: 300
        // waiting bytes go as 256 and then 44.
        const int chunk = waiting < static_cast<int>(sizeof buffer) ? waiting : sizeof buffer;
        if (link.port.Read(buffer, chunk) <= 0) return;
    }
}

// `start` counts bytes handed to the port, while the current count holds those that have crossed
// the line, so it can be the smaller one. With 100 bytes handed over at the start and 30 of them
// still queued, sent is 70, and the clamp gives 0 instead of wrapping around.
LineBytes lineBytesSince(const ControllerLink& link, const LineBytes& start) {
    const LineBytes now = lineBytesAt(link);
    return {now.sent - std::min(now.sent, start.sent), now.read - std::min(now.read, start.read)};
}

// m_thread is the last member declared, so the mutex, the queue and the flags that run() uses
// exist before the thread starts. Keep it last.
LinkWorker::LinkWorker() : m_thread([this] { run(); }) {}

// m_stopping is set under the mutex before the stop is requested. The worker clears m_stop only
// under that mutex and while m_stopping is false, so this request cannot be erased. The dropped
// jobs get their results on the destroying thread, after the join.
LinkWorker::~LinkWorker() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_stop.request();
    m_wake.notify_all();
    m_thread.join();
    for (Job& job : dropped) {
        if (job.finish) job.finish(LinkStatus::Stopped, {});
    }
}

void LinkWorker::enqueue(Job job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopping) {
            m_jobs.push_back(std::move(job));
            // A moved-from std::function has an unspecified state, so it is emptied explicitly.
            // The test below relies on that: finish is still set only when the job was refused.
            job.finish = nullptr;
        }
    }
    // A job submitted during shutdown never runs.
    if (job.finish) job.finish(LinkStatus::Stopped, {});
    m_wake.notify_all();
}

void LinkWorker::stopCurrent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The test and the request share one lock with the end of runJob, which resets both. A late
    // request therefore cannot outlive its operation and cut short the stream slice that follows.
    if (m_running) m_stop.request();
}

void LinkWorker::stopAll() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_jobs);
        if (m_running) m_stop.request();
    }
    // The results are handed over on the caller's thread with the mutex released, so these
    // callbacks may take it.
    for (Job& job : dropped) {
        if (job.finish) job.finish(LinkStatus::Stopped, {});
    }
}

void LinkWorker::startStream(std::shared_ptr<LinkStream> stream) {
    Job job;
    job.kind = JobKind::StartStream;
    job.stream = std::move(stream);
    {
        // Streaming from the call on, so a caller never sees its own start as "not streaming".
        std::lock_guard<std::mutex> lock(m_mutex);
        // A null stream does not raise the flag, but its job is still queued, and runJob then ends
        // the current stream without starting another.
        if (job.stream && !m_stopping) m_streamActive = true;
    }
    enqueue(std::move(job));
}

std::future<LinkResult<std::monostate>> LinkWorker::stopStream(bool sendFinish) {
    // Shared because std::function needs a copyable callable and std::promise can only be moved.
    auto promise = std::make_shared<std::promise<LinkResult<std::monostate>>>();
    auto future = promise->get_future();
    Job job;
    job.kind = JobKind::StopStream;
    job.sendFinish = sendFinish;
    job.finish = [promise](LinkStatus status, LinkMessages messages) {
        LinkResult<std::monostate> result;
        result.status = status;
        result.messages = std::move(messages);
        promise->set_value(std::move(result));
    };
    enqueue(std::move(job));
    return future;
}

bool LinkWorker::streaming() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamActive;
}

LinkMessages LinkWorker::takeStreamMessages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    LinkMessages messages;
    messages.swap(m_streamMessages);
    return messages;
}

// Returns without waiting for the pause, which the worker carries out on a later pass of its loop.
// Holds are counted, so several may overlap.
LinkWorker::StreamHold LinkWorker::holdStream() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_holds;
    }
    m_wake.notify_all();
    return StreamHold(this);
}

// The worker must outlive its holds. With two holds, releasing one leaves the count at 1 and the
// stream paused; releasing the second wakes the worker to resume it.
LinkWorker::StreamHold::~StreamHold() {
    if (!m_worker) return;
    {
        std::lock_guard<std::mutex> lock(m_worker->m_mutex);
        --m_worker->m_holds;
    }
    m_worker->m_wake.notify_all();
}

bool LinkWorker::busy() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running || !m_jobs.empty();
}

LineBytes LinkWorker::operationLine() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The start is recorded after the stream has been paused, so this stays zero during the pause
    // although busy() is already true.
    return m_operationStart ? lineBytesSince(m_link, *m_operationStart) : LineBytes{};
}

LinkState LinkWorker::state() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

// Runs on the worker thread, which may read the link without the lock; other threads get the copy
// through state().
void LinkWorker::publishState() {
    LinkState state{m_link.port.isOpen(), m_link.connected, m_link.lost, m_link.port.name()};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = std::move(state);
}

// The stream is told to stop first, then the input still arriving is discarded. The paused flag
// makes further calls do nothing until the stream resumes, so operations queued back to back share
// one pause.
void LinkWorker::pauseStreamIfRunning() {
    if (!m_stream || m_streamPaused) return;
    RecordingNotifier messages;
    LinkContext context(m_link, messages, m_stop, {});
    m_stream->pause(context);
    drainUntilQuiet(m_link, m_stop, kQuietLine, kQuietLimit);
    m_streamPaused = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& m : messages.messages) m_streamMessages.push_back(std::move(m));
}

// Each pass does one thing, and a queued job goes before a stream slice. The stream therefore
// resumes once the queue is empty and no hold is left.
void LinkWorker::run() {
    m_link.stop = &m_stop;
    for (;;) {
        Job job;
        bool haveJob = false;
        bool holdPause = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Sleep while there is nothing to do: no job, and no stream that may run a slice.
            m_wake.wait(lock, [this] {
                // A held stream that is not paused yet still counts as able to run, so that the
                // worker wakes to pause it. Once paused under a hold it no longer counts, and the
                // worker sleeps instead of spinning.
                const bool streamCanRun = m_stream && (m_holds == 0 || !m_streamPaused);
                return m_stopping || !m_jobs.empty() || streamCanRun;
            });
            if (m_stopping) break;
            if (!m_jobs.empty()) {
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                haveJob = true;
                // Stays false for stream jobs, so stopCurrent and stopAll do not interrupt a
                // stream's start or finish.
                m_running = job.kind == JobKind::Operation;
                m_stop.clear();
            }
            holdPause = m_holds > 0;
        }

        if (haveJob) {
            runJob(job);
            continue;
        }
        if (!m_stream) continue;
        if (holdPause) {
            pauseStreamIfRunning();
            publishState();
            continue;
        }

        RecordingNotifier messages;
        LinkContext context(m_link, messages, m_stop, {});
        bool keepGoing = true;
        try {
            if (m_streamPaused) {
                m_stream->resume(context);
                m_streamPaused = false;
            }
            keepGoing = m_stream->step(context);
        } catch (const std::exception& e) {
            messages.showMessage(std::string("Reading from the controller failed: ") + e.what(),
                                 "Message");
            keepGoing = false;
        } catch (...) {
            messages.showMessage("Reading from the controller failed.", "Message");
            keepGoing = false;
        }
        publishState();
        // The last messages and the end of the stream become visible under one lock. The stream
        // may be destroyed here while the mutex is held, so its destructor must not call the
        // worker.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& m : messages.messages) m_streamMessages.push_back(std::move(m));
        if (!keepGoing) {
            m_stream.reset();
            m_streamActive = false;
            m_streamPaused = false;
        }
    }
    m_link.stop = nullptr;
}

void LinkWorker::runJob(Job& job) {
    RecordingNotifier messages;
    LinkStatus status = LinkStatus::Done;
    const bool operation = job.kind == JobKind::Operation;
    // Built after the pause because its constructor records the byte counts the operation starts
    // from. It stays empty if pausing throws, hence the test before reportOver.
    std::optional<LinkContext> context;
    try {
        // An operation's bytes are counted from a quiet line, after the stream's stop bytes.
        if (operation) pauseStreamIfRunning();
        context.emplace(m_link, messages, m_stop, job.options.progress);
        if (operation) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_operationStart = LineBytes{m_link.port.bytesWritten(), m_link.port.bytesRead()};
        }
        switch (job.kind) {
            case JobKind::Operation:
                job.run(*context);
                break;
            case JobKind::StartStream:
                if (m_stream && !m_streamPaused) m_stream->finish(*context);
                m_stream = std::move(job.stream);
                m_streamPaused = false;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_streamActive = m_stream != nullptr;
                }
                if (m_stream) m_stream->start(*context);
                break;
            case JobKind::StopStream:
                // A paused stream has already told the controller to stop.
                if (m_stream && job.sendFinish && !m_streamPaused) m_stream->finish(*context);
                m_stream.reset();
                m_streamPaused = false;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_streamActive = false;
                }
                break;
        }
        if (context->failed()) status = LinkStatus::Failed;
    } catch (const std::exception& e) {
        messages.showMessage(std::string("Controller operation failed: ") + e.what(), "Message");
        status = LinkStatus::Failed;
    } catch (...) {
        messages.showMessage("Controller operation failed.", "Message");
        status = LinkStatus::Failed;
    }
    // A failure outranks a stop. A request arriving after the operation's last check still gives
    // Stopped, and submit then passes the computed value along with it.
    if (status == LinkStatus::Done && m_stop.requested()) status = LinkStatus::Stopped;
    if (operation && context) context->reportOver();
    // Published before the result is handed over, so a submitter whose future is ready finds the
    // state this job left.
    publishState();
    {
        // The stop request was for this operation only; a paused stream resumes after it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_operationStart.reset();
        if (!m_stopping) m_stop.clear();
    }
    if (job.options.wake) job.options.wake();
    // Last act: hand the result over. Nothing of this job is touched afterwards.
    if (job.finish) job.finish(status, std::move(messages.messages));
}
