#include "core/scan/ScanWork.h"

namespace {

// The longest pause between two tries at the lock before a thread sleeps until it is free.
constexpr int kMostPauses = 64;

void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

void ScanWork::Wakes::Now() {
    if (m_taker)
        m_work.m_resultReady.notify_one();
    if (m_workers)
        m_work.m_workReady.notify_all();
    m_taker = m_workers = false;
}

ScanWork::ScanWork(size_t Ahead) : m_ahead(Ahead) {}

// Every side holds the lock for a microsecond or so, and a thread that finds it taken would
// sleep at once, to be woken by a system call: it tries a few times first.
std::unique_lock<std::mutex> ScanWork::Enter() const {
    std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
    for (int pauses = 1; pauses <= kMostPauses; pauses *= 2) {
        if (lock.try_lock())
            return lock;
        for (int pause = 0; pause < pauses; ++pause)
            PauseProcessor();
    }
    lock.lock();
    return lock;
}

void ScanWork::WaitUntil(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Ready) {
    m_resultReady.wait(Lock, [&] { return Ready() || m_broken; });
    if (m_broken)
        std::rethrow_exception(m_broken);
}

void ScanWork::Stage() {
    m_results.slots.emplace_back();
    m_results.slots.back().name = m_listing.waiting.Pop();
}

void ScanWork::Broken(std::exception_ptr Error) {
    std::unique_lock<std::mutex> lock = Enter();
    if (!m_broken)
        m_broken = std::move(Error);
    m_anyBroken.store(true, std::memory_order_relaxed);
    m_resultReady.notify_one();
}

void ScanWork::ThreadEnded() {
    std::unique_lock<std::mutex> lock = Enter();
    ++m_threadsEnded;
    m_resultReady.notify_one();
}

void ScanWork::StopAndWaitForThreads(int Threads) {
    m_stopping.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock = Enter();
    m_workReady.notify_all();
    m_resultReady.wait(lock, [&] { return m_threadsEnded == Threads; });
}
