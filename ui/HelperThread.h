#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Files are read at a few hundred MB/s: from this size on, digesting or comparing one takes long
// enough to go to the helper thread.
constexpr off_t kHelperFileSize = 4 << 20;

// One long-lived thread for work too long to do between two turns of the event loop.
class HelperThread {
public:
    HelperThread();
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Runs Job on the helper thread while the calling (UI) thread keeps handling events; returns
    // when Job has ended, rethrowing on the calling thread whatever Job threw.
    void Run(const std::function<void()>& Job);

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_jobDone = false;
    bool m_stopping = false;
    std::thread m_thread;
};
