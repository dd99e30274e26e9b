// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stop request shared between the thread that runs a controller operation and the threads
// that may ask it to stop. Waits on it end early when a stop is requested.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class StopFlag {
public:
    /** Asks the running operation to stop; wakes any wait on this flag. */
    void request() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_all();
    }
    /** Clears the request before the next operation starts. */
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requested = false;
    }
    bool requested() const { return m_requested.load(); }

    /** Sleeps for `duration` unless a stop is requested first. True when the full time passed. */
    template <class Rep, class Period>
    bool sleepFor(std::chrono::duration<Rep, Period> duration) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_wake.wait_for(lock, duration, [this] { return m_requested.load(); });
    }

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
