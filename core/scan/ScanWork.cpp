#include "core/scan/ScanWork.h"

#include <algorithm>
#include <chrono>

namespace {
// When the taking thread has caught up with the workers, it waits for a run of results rather
// than for each one: every wake-up costs a trip through the scheduler. It waits no longer than
// kLongestBatchWait for the run, so that a long file's line still shows while it is read.
constexpr size_t kBatch = 64;
constexpr std::chrono::milliseconds kLongestBatchWait(20);
// Names listed go to the workers this many at a time, unless a thread waits for one.
constexpr size_t kListedBatch = 64;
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

// Wakes, once it goes, the threads it was asked to wake. Declared before the lock, it goes once
// the lock is released: a thread woken while it is held would find it taken, and might take the
// processor of the thread that holds it. A thread about to wait itself wakes them at once
// instead: they may be what it waits for.
class ScanWork::Wakes {
public:
    explicit Wakes(ScanWork& Work) : m_work(Work) {}
    ~Wakes() { Now(); }
    Wakes(const Wakes&) = delete;
    Wakes& operator=(const Wakes&) = delete;
    void Taker() { m_taker = true; }
    void Workers() { m_workers = true; }
    void Now() {
        if (m_taker)
            m_work.m_resultReady.notify_one();
        if (m_workers)
            m_work.m_workReady.notify_all();
        m_taker = m_workers = false;
    }

private:
    ScanWork& m_work;
    bool m_taker = false;
    bool m_workers = false;
};

ScanWork::ScanWork(size_t Ahead, ScanCounters& Counters) : m_ahead(Ahead), m_counters(Counters) {}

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

void ScanWork::Listed(const std::string& Name) {
    if (m_listedBatchSize == m_listedBatch.size())
        m_listedBatch.emplace_back();
    m_listedBatch[m_listedBatchSize++] = Name;
    m_counters.Listed();
    if (m_listedBatchSize == kListedBatch || m_namesWanted.load(std::memory_order_relaxed))
        FlushListed();
}

void ScanWork::FlushListed() {
    if (m_listedBatchSize == 0)
        return;
    Wakes wakes(*this);
    std::unique_lock<std::mutex> lock = Enter();
    const bool takerWaits = m_consumed == m_listed;
    for (size_t i = 0; i < m_listedBatchSize; ++i)
        m_pending.Push(m_listedBatch[i]);
    m_listed += m_listedBatchSize;
    m_listedBatchSize = 0;
    m_namesWanted.store(false, std::memory_order_relaxed);
    if (takerWaits)
        wakes.Taker();
    if (m_idleWorkers > 0)
        wakes.Workers();
}

void ScanWork::ListingEnded(std::exception_ptr Failure) {
    FlushListed();
    Wakes wakes(*this);
    std::unique_lock<std::mutex> lock = Enter();
    m_listingEnded = true;
    m_listingFailure = std::move(Failure);
    wakes.Taker();
    wakes.Workers();
}

ScanWork::ClaimResult ScanWork::Claim(bool Wait, size_t Most, bool NamesOnly,
                                      std::vector<Done>& Finished, std::deque<Entry>& Claimed) {
    Wakes wakes(*this);
    std::unique_lock<std::mutex> lock = Enter();
    PublishAll(Finished, wakes);
    const auto claimable = [&] {
        return (!NamesOnly && !m_handedOn.empty()) ||
               (m_nextToClaim < m_listed && m_nextToClaim < m_consumed + m_ahead &&
                m_nextToClaim <= m_firstFailure);
    };
    const auto over = [this] { return ClaimsOver(); };
    if (Wait) {
        ++m_idleWorkers;
        while (!claimable() && !over()) {
            if (m_nextToClaim == m_listed)
                m_namesWanted.store(true, std::memory_order_relaxed);
            wakes.Now();
            m_workReady.wait(lock);
        }
        --m_idleWorkers;
    }
    if (over())
        return ClaimResult::End;
    // A worker that still has files in its lanes leaves new ones to a worker that has none.
    if (!claimable() || (!Wait && m_idleWorkers > 0))
        return ClaimResult::NoneNow;
    if (!NamesOnly && !m_handedOn.empty()) {
        Entry entry;
        entry.index = m_handedOn.front().Index;
        entry.opened = std::move(m_handedOn.front());
        m_handedOn.pop_front();
        m_mostLeftHandedOn.store(m_handedOn.empty() ? 0 : m_handedOn.front().BytesLeft(),
                                 std::memory_order_relaxed);
        m_handedOnCount.store(m_handedOn.size(), std::memory_order_relaxed);
        Claimed.push_back(std::move(entry));
        return ClaimResult::Claimed;
    }
    for (size_t taken = 0; taken < Most && claimable() && !over(); ++taken) {
        Entry entry;
        entry.index = m_nextToClaim++;
        if (entry.index == m_consumed + m_results.size())
            Stage();
        entry.name = ResultOf(entry.index).name;
        Claimed.push_back(std::move(entry));
    }
    return ClaimResult::Claimed;
}

// Entries after the first that failed are never shown. Until every claimed entry is done, a
// worker may still hand one on.
bool ScanWork::ClaimsOver() const {
    const bool noMoreNames =
        m_nextToClaim > m_firstFailure || (m_listingEnded && m_nextToClaim == m_listed);
    return Stopping() || (noMoreNames && m_handedOn.empty() && m_published == m_nextToClaim);
}

void ScanWork::HandOn(OpenedFile File) {
    Wakes wakes(*this);
    std::unique_lock<std::mutex> lock = Enter();
    // The most left first: the longest digests start earliest, so that none is left to the end.
    const auto place =
        std::find_if(m_handedOn.begin(), m_handedOn.end(),
                     [&](const OpenedFile& Other) { return Other.BytesLeft() < File.BytesLeft(); });
    m_handedOn.insert(place, std::move(File));
    m_mostLeftHandedOn.store(m_handedOn.front().BytesLeft(), std::memory_order_relaxed);
    m_handedOnCount.store(m_handedOn.size(), std::memory_order_relaxed);
    if (m_idleWorkers > 0)
        wakes.Workers();
}

void ScanWork::Stage() {
    m_results.emplace_back();
    m_results.back().name = m_pending.Pop();
}

void ScanWork::Publish(size_t Index, Md5Digest Digest, std::exception_ptr Error, Wakes& Wake) {
    Result& result = ResultOf(Index);
    result.ready = true;
    ++m_published;
    if (m_idleWorkers > 0 && ClaimsOver())
        Wake.Workers();
    result.digest = Digest;
    result.error = std::move(Error);
    while (m_readyRun < m_results.size() && m_results[m_readyRun].ready)
        ++m_readyRun;
    if (m_wantedRun != 0 && m_readyRun >= m_wantedRun)
        Wake.Taker();
}

void ScanWork::PublishAll(std::vector<Done>& Finished, Wakes& Wake) {
    if (Finished.empty())
        return;
    m_counters.Digested(Finished.size());
    for (const Done& done : Finished)
        Publish(done.index, done.digest, nullptr, Wake);
    Finished.clear();
}

void ScanWork::HandOver(std::vector<Done>& Finished) {
    if (Finished.empty())
        return;
    Wakes wakes(*this);
    std::unique_lock<std::mutex> lock = Enter();
    PublishAll(Finished, wakes);
}

void ScanWork::Failed(size_t Index, std::exception_ptr Error) {
    Wakes wakes(*this);
    std::unique_lock<std::mutex> lock = Enter();
    m_firstFailure = std::min(m_firstFailure, Index);
    Publish(Index, {}, std::move(Error), wakes);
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

void ScanWork::WaitUntil(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Ready) {
    m_resultReady.wait(Lock, [&] { return Ready() || m_broken; });
    if (m_broken)
        std::rethrow_exception(m_broken);
}

void ScanWork::TakeReadyRun(Wakes& Wake) {
    if (m_readyRun == 0)
        return;
    const size_t roomBefore = Room();
    for (; m_readyRun > 0; --m_readyRun) {
        m_taken.push_back(std::move(m_results.front()));
        m_results.pop_front();
        ++m_consumed;
    }
    // Idle workers wait for room ahead of this thread. They are woken once a good share of it
    // is free, or when every entry claimed has been taken: woken for each result, all of them
    // would queue at the lock for one entry at a time.
    const size_t enough = std::max<size_t>(1, m_ahead / 8);
    if (m_idleWorkers > 0 &&
        ((roomBefore < enough && Room() >= enough) || m_consumed == m_nextToClaim))
        Wake.Workers();
}

bool ScanWork::NextName(std::string& Name) {
    if (m_taken.empty()) {
        Wakes wakes(*this);
        std::unique_lock<std::mutex> lock = Enter();
        if (m_consumed == m_listed)
            m_namesWanted.store(true, std::memory_order_relaxed);
        WaitUntil(lock, [this] { return m_consumed < m_listed || m_listingEnded; });
        if (m_consumed == m_listed && m_listingFailure)
            std::rethrow_exception(m_listingFailure);
        if (m_consumed == m_listed)
            return false;
        TakeReadyRun(wakes);
        if (m_taken.empty()) {
            if (m_results.empty())
                Stage();
            Name = m_results.front().name;
            m_currentTaken = false;
            return true;
        }
    }
    Name = m_taken.front().name;
    m_currentTaken = true;
    return true;
}

void ScanWork::WaitForRun(std::unique_lock<std::mutex>& Lock,
                          const std::function<void()>& WhileWaiting) {
    if (m_readyRun != 0)
        return;
    m_wantedRun = std::min(kBatch, m_listed - m_consumed);
    const auto giveUp = std::chrono::steady_clock::now() + kLongestBatchWait;
    // Only a whole run wakes this thread: it looks by itself whether its time is up.
    while (m_readyRun < m_wantedRun && !m_broken) {
        if (m_readyRun == 0) {
            if (m_resultReady.wait_for(Lock, kLongestBatchWait) == std::cv_status::timeout &&
                m_readyRun == 0) {
                Lock.unlock();
                WhileWaiting();
                Lock.lock();
            }
        } else if (m_resultReady.wait_until(Lock, giveUp) == std::cv_status::timeout) {
            break;
        }
    }
    m_wantedRun = 0;
}

Md5Digest ScanWork::DigestOfCurrent(const std::function<void()>& WhileWaiting) {
    if (!m_currentTaken) {
        Wakes wakes(*this);
        std::unique_lock<std::mutex> lock = Enter();
        WaitForRun(lock, WhileWaiting);
        if (m_broken)
            std::rethrow_exception(m_broken);
        TakeReadyRun(wakes);
    }
    if (m_anyBroken.load(std::memory_order_relaxed)) {
        std::unique_lock<std::mutex> lock = Enter();
        std::rethrow_exception(m_broken);
    }
    const Result result = std::move(m_taken.front());
    m_taken.pop_front();
    m_currentTaken = false;
    if (result.error)
        std::rethrow_exception(result.error);
    return result.digest;
}

void ScanWork::StopAndWaitForThreads(int Threads) {
    m_stopping.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock = Enter();
    m_workReady.notify_all();
    m_resultReady.wait(lock, [&] { return m_threadsEnded == Threads; });
}
