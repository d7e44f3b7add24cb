/*
 * One timed wait on a condition variable both paces the task and lets the destructor end it early.
 */
#include "core/PeriodicTask.h"

#include <system_error>
#include <utility>

// m_thread is declared last, so the mutex, condition and flag exist before Run uses them.
PeriodicTask::PeriodicTask(std::chrono::milliseconds Interval, std::function<void()> Task)
    : m_thread([this, Interval, Task = std::move(Task)] { Run(Interval, Task); }) {}

std::unique_ptr<PeriodicTask> PeriodicTask::StartIfPossible(std::chrono::milliseconds Interval,
                                                            std::function<void()> Task) {
    try {
        return std::make_unique<PeriodicTask>(Interval, std::move(Task));
    } catch (const std::system_error&) {
        return nullptr;
    }
}

PeriodicTask::~PeriodicTask() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Without the lock, the notify could fall between Run's check and its wait and be lost.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void PeriodicTask::Run(std::chrono::milliseconds Interval, const std::function<void()>& Task) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // False after a full Interval without a stop, so the first run comes one Interval after the
    // start.
    while (!m_wake.wait_for(lock, Interval, [this] { return m_stopping; })) {
        lock.unlock();
        Task();
        lock.lock();
    }
}
