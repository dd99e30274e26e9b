#include "link/link_worker.h"

LinkWorker::LinkWorker() : m_thread([this] { run(); }) {}

LinkWorker::~LinkWorker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::future<std::vector<RecordingNotifier::Message>> LinkWorker::submit(
    Operation operation, std::function<void()> done) {
    Job job{std::move(operation), std::move(done), {}};
    auto future = job.result.get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
    return future;
}

bool LinkWorker::busy() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running || !m_jobs.empty();
}

void LinkWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // stopping, and everything submitted has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
        }
        RecordingNotifier messages;
        LinkContext context{m_link, messages};
        try {
            job.operation(context);
        } catch (const std::exception& e) {
            messages.showMessage(std::string("Controller operation failed: ") + e.what(),
                                 "Message");
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        job.result.set_value(std::move(messages.messages));
        if (job.done) job.done();
    }
}
