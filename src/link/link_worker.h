#pragma once
// One thread that owns the link to the controller and runs controller operations on it, one at
// a time, in the order they were submitted. The window submits an operation and keeps painting
// while it runs; operations never interleave on the line.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "link/controller_link.h"
#include "model/notifier.h"

/** What an operation gets: the link, and where to put messages for the user (shown by the
 *  submitter once the operation is over, on its own thread). */
struct LinkContext {
    ControllerLink& link;
    RecordingNotifier& messages;
};

class LinkWorker {
public:
    using Operation = std::function<void(LinkContext&)>;

    LinkWorker();
    /** Finishes the operations already submitted, then ends the thread. */
    ~LinkWorker();
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    /** Queues `operation`; `done` (if given) runs on the worker right after it. The future
     *  holds the messages the operation left for the user. */
    std::future<std::vector<RecordingNotifier::Message>> submit(Operation operation,
                                                                std::function<void()> done = {});

    /** True while an operation is queued or running. */
    bool busy() const;

    /** The link itself, for inspection while no operation runs (tests, status display). */
    const ControllerLink& link() const { return m_link; }

private:
    struct Job {
        Operation operation;
        std::function<void()> done;
        std::promise<std::vector<RecordingNotifier::Message>> result;
    };
    void run();

    ControllerLink m_link;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_running = false;  // a job is being executed
    bool m_stopping = false;
    std::thread m_thread;
};
