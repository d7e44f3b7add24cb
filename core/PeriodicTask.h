#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs a task every interval on a thread of its own, from construction until destruction, so
// that it keeps its pace however long the constructing thread is held elsewhere.
class PeriodicTask {
public:
    PeriodicTask(std::chrono::milliseconds Interval, std::function<void()> Task);
    // Null where the system refuses a thread: the caller goes on without the task.
    static std::unique_ptr<PeriodicTask> StartIfPossible(std::chrono::milliseconds Interval,
                                                         std::function<void()> Task);
    // Waits for a run of the task in progress, then ends the thread.
    ~PeriodicTask();
    PeriodicTask(const PeriodicTask&) = delete;
    PeriodicTask& operator=(const PeriodicTask&) = delete;

private:
    void Run(std::chrono::milliseconds Interval, const std::function<void()>& Task);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
