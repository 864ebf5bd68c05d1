#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessaro::test {

// Ends the process, naming what it was doing, when a step is not through within `limit`: for code
// that may hang on the thread that would have to notice it (a blocking read on the main thread), so
// that a hang fails its test at once instead of at the suite's much later time limit. A step
// begins with begin() and ends with the next begin(), end() or the object's end.
class HangWatchdog {
public:
    explicit HangWatchdog(std::chrono::milliseconds limit)
        : m_limit(limit)
        , m_thread([this] { watch(); })
    {
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

    void begin(const QByteArray &step)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_step = step;
        m_running = true;
        ++m_generation;
        m_changed.notify_all();
    }
    void end()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        ++m_generation;
        m_changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            const quint64 generation = m_generation;
            const bool moved = m_changed.wait_for(lock, m_limit, [&] { return m_done || m_generation != generation; });
            if (!moved && m_running)
                qFatal("%s did not finish within %lld ms", m_step.constData(), static_cast<long long>(m_limit.count()));
        }
    }

    const std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_step;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_done = false;
    std::thread m_thread; // last: it starts once everything it reads is there
};

} // namespace tessaro::test
