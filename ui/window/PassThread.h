#pragma once

#include <QThread>

#include <functional>
#include <memory>

// Runs the window's passes, one at a time, on a thread of their own, so that the window's
// thread stays in Qt's event loop for the whole of a pass.
class PassThread {
public:
    PassThread() = default;
    // Waits for a pass still running.
    ~PassThread();
    PassThread(const PassThread&) = delete;
    PassThread& operator=(const PassThread&) = delete;

    // Starts Pass; the pass before it must have ended. Pass must not raise.
    void Start(std::function<void()> Pass);

private:
    std::unique_ptr<QThread> m_thread;
};
