#include "HelperThread.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>

HelperThread::HelperThread() : m_thread([this] { Loop(); }) {}

HelperThread::~HelperThread() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HelperThread::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job; });
        if (!m_job)
            return;
        const std::function<void()> job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        job();
        lock.lock();
        m_jobDone = true;
        m_changed.notify_all();
    }
}

void HelperThread::Run(const std::function<void()>& Job) {
    QEventLoop waiting;
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobDone = false;
        m_job = [&] {
            try {
                Job();
            } catch (...) {
                error = std::current_exception();
            }
            // Queued: wakes the waiting loop on its own thread, also if it has not started yet.
            QMetaObject::invokeMethod(&waiting, "quit", Qt::QueuedConnection);
        };
    }
    m_changed.notify_all();
    waiting.exec();
    // The loop may also end because the application is quitting: the job must still be over
    // before its frame goes.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobDone; });
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}
