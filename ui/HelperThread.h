#pragma once

#include "LongJobRunner.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One long-lived thread for work too long to do between two turns of the event loop.
class HelperThread final : public LongJobRunner {
public:
    HelperThread();
    ~HelperThread() override;
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Runs Job on the helper thread while the calling (UI) thread keeps handling events; returns
    // when Job has ended, rethrowing on the calling thread whatever Job threw.
    void Run(const std::function<void()>& Job) override;

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_jobDone = false;
    bool m_stopping = false;
    std::thread m_thread;
};
