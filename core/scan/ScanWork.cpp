#include "core/scan/ScanWork.h"

#include <algorithm>
#include <chrono>

namespace {
// When the taking thread has caught up with the workers, it waits for a run of results rather
// than for each one: every wake-up costs a trip through the scheduler. It waits no longer than
// kLongestBatchWait for the run, so that a long file's line still shows while it is read.
constexpr size_t kBatch = 64;
constexpr std::chrono::milliseconds kLongestBatchWait(20);
} // namespace

ScanWork::ScanWork(size_t Ahead) : m_ahead(Ahead) {}

void ScanWork::Listed(const std::string& Name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.Push(Name);
    ++m_listed;
    m_listedCount.store(m_listed, std::memory_order_relaxed);
    m_resultReady.notify_one();
    m_workReady.notify_one();
}

void ScanWork::ListingEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listingEnded = true;
    m_resultReady.notify_one();
    m_workReady.notify_all();
}

ScanWork::ClaimResult ScanWork::Claim(bool Wait, Entry& Claimed) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto claimable = [this] {
        return m_nextToClaim < m_listed && m_nextToClaim < m_consumed + m_ahead;
    };
    const auto over = [this] {
        return Stopping() || m_nextToClaim > m_firstFailure ||
               (m_listingEnded && m_nextToClaim == m_listed);
    };
    if (Wait) {
        ++m_idleWorkers;
        m_workReady.wait(lock, [&] { return claimable() || over(); });
        --m_idleWorkers;
    }
    if (over())
        return ClaimResult::End;
    // A worker that still has files in its lanes leaves new ones to a worker that has none.
    if (!claimable() || (!Wait && m_idleWorkers > 0))
        return ClaimResult::NoneNow;
    Claimed.index = m_nextToClaim++;
    if (Claimed.index == m_consumed + m_results.size())
        Stage();
    Claimed.name = ResultOf(Claimed.index).name;
    return ClaimResult::Claimed;
}

void ScanWork::Stage() {
    m_results.emplace_back();
    m_results.back().name = m_pending.Pop();
}

void ScanWork::Publish(size_t Index, Result Value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Result& result = ResultOf(Index);
    result.ready = true;
    result.digest = Value.digest;
    result.error = std::move(Value.error);
    while (m_readyRun < m_results.size() && m_results[m_readyRun].ready)
        ++m_readyRun;
    if (m_wantedRun != 0 && m_readyRun >= m_wantedRun)
        m_resultReady.notify_one();
}

void ScanWork::Digested(size_t Index, const Md5Digest& Digest) {
    m_digested.fetch_add(1, std::memory_order_release);
    Publish(Index, {{}, true, Digest, nullptr});
}

void ScanWork::Failed(size_t Index, std::exception_ptr Error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_firstFailure = std::min(m_firstFailure, Index);
    }
    Publish(Index, {{}, true, {}, std::move(Error)});
}

void ScanWork::FileOpened() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_openFiles;
    if (m_openFiles > m_peakOpenFiles)
        m_peakOpenFiles = m_openFiles;
}

void ScanWork::FileClosed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_openFiles;
}

int ScanWork::OpenFiles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openFiles;
}

void ScanWork::Broken(std::exception_ptr Error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_broken)
        m_broken = std::move(Error);
    m_resultReady.notify_one();
}

void ScanWork::ThreadEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_threadsEnded;
    m_resultReady.notify_one();
}

void ScanWork::WaitUntil(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Ready) {
    m_resultReady.wait(Lock, [&] { return Ready() || m_broken; });
    if (m_broken)
        std::rethrow_exception(m_broken);
}

bool ScanWork::NextName(std::string& Name) {
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitUntil(lock, [this] { return m_consumed < m_listed || m_listingEnded; });
    if (m_consumed == m_listed)
        return false;
    if (m_results.empty())
        Stage();
    Name = m_results.front().name;
    return true;
}

Md5Digest ScanWork::DigestOfCurrent(const std::function<void()>& WhileWaiting) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_readyRun == 0) {
        m_wantedRun = std::min(kBatch, m_listed - m_consumed);
        const auto giveUp = std::chrono::steady_clock::now() + kLongestBatchWait;
        // Only a whole run wakes this thread: it looks by itself whether its time is up.
        while (m_readyRun < m_wantedRun && !m_broken) {
            if (m_readyRun == 0) {
                if (m_resultReady.wait_for(lock, kLongestBatchWait) == std::cv_status::timeout &&
                    m_readyRun == 0) {
                    lock.unlock();
                    WhileWaiting();
                    lock.lock();
                }
            } else if (m_resultReady.wait_until(lock, giveUp) == std::cv_status::timeout) {
                break;
            }
        }
        m_wantedRun = 0;
    }
    if (m_broken)
        std::rethrow_exception(m_broken);
    const Result result = std::move(m_results.front());
    m_results.pop_front();
    --m_readyRun;
    ++m_consumed;
    if (m_idleWorkers > 0)
        m_workReady.notify_all();
    if (result.error)
        std::rethrow_exception(result.error);
    return result.digest;
}

void ScanWork::StopAndWaitForThreads(int Threads) {
    m_stopping.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_workReady.notify_all();
    m_resultReady.wait(lock, [&] { return m_threadsEnded == Threads; });
}

ScanCounts ScanWork::Counts() const {
    ScanCounts counts;
    // What is done is read before what is known, so that it never seems ahead of it.
    counts.Digested = m_digested.load(std::memory_order_acquire);
    counts.DigestedBytes = m_digestedBytes.load(std::memory_order_acquire);
    counts.Opened = m_opened.load(std::memory_order_acquire);
    counts.OpenedBytes = m_openedBytes.load(std::memory_order_acquire);
    counts.Listed = m_listedCount.load(std::memory_order_acquire);
    return counts;
}

int ScanWork::PeakOpenFiles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peakOpenFiles;
}
