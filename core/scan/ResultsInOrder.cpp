#include "core/scan/ResultsInOrder.h"

#include <algorithm>
#include <chrono>

namespace {
// When the taking thread has caught up with the workers, it waits for a run of results rather
// than for each one: every wake-up costs a trip through the scheduler. It waits no longer than
// kLongestRunWait for the run, so that a long file's line still shows while it is read.
constexpr size_t kRun = 64;
constexpr std::chrono::milliseconds kLongestRunWait(20);
} // namespace

ResultsInOrder::ResultsInOrder(ScanWork& Work) : m_work(Work) {}

void ResultsInOrder::TakeReadyRun(ScanWork::Wakes& Wake) {
    ScanWork::Results& results = m_work.m_results;
    if (results.readyRun == 0)
        return;
    const size_t roomBefore = m_work.Room();
    for (; results.readyRun > 0; --results.readyRun) {
        m_taken.push_back(std::move(results.slots.front()));
        results.slots.pop_front();
        ++results.taken;
    }
    // Idle workers wait for room ahead of this thread. They are woken once a good share of it
    // is free, or when every entry claimed has been taken: woken for each result, all of them
    // would queue at the lock for one entry at a time.
    const size_t enough = std::max<size_t>(1, m_work.m_ahead / 8);
    if (m_work.m_claims.idleWorkers > 0 &&
        ((roomBefore < enough && m_work.Room() >= enough) || results.taken == m_work.m_claims.next))
        Wake.Workers();
}

bool ResultsInOrder::NextName(std::string& Name) {
    if (m_taken.empty()) {
        ScanWork::Wakes wakes(m_work);
        std::unique_lock<std::mutex> lock = m_work.Enter();
        const ScanWork::Listing& listing = m_work.m_listing;
        ScanWork::Results& results = m_work.m_results;
        if (results.taken == listing.count)
            m_work.m_listing.namesWanted.store(true, std::memory_order_relaxed);
        m_work.WaitUntil(lock, [&] { return results.taken < listing.count || listing.ended; });
        if (results.taken == listing.count && listing.failure)
            std::rethrow_exception(listing.failure);
        if (results.taken == listing.count)
            return false;
        TakeReadyRun(wakes);
        if (m_taken.empty()) {
            if (results.slots.empty())
                m_work.Stage();
            Name = results.slots.front().name;
            m_currentTaken = false;
            return true;
        }
    }
    Name = m_taken.front().name;
    m_currentTaken = true;
    return true;
}

void ResultsInOrder::WaitForRun(std::unique_lock<std::mutex>& Lock,
                                const std::function<void()>& WhileWaiting) {
    ScanWork::Results& results = m_work.m_results;
    if (results.readyRun != 0)
        return;
    results.wantedRun = std::min(kRun, m_work.m_listing.count - results.taken);
    const auto giveUp = std::chrono::steady_clock::now() + kLongestRunWait;
    // Only a whole run wakes this thread: it looks by itself whether its time is up.
    while (results.readyRun < results.wantedRun && !m_work.m_broken) {
        if (results.readyRun == 0) {
            if (m_work.m_resultReady.wait_for(Lock, kLongestRunWait) == std::cv_status::timeout &&
                results.readyRun == 0) {
                Lock.unlock();
                WhileWaiting();
                Lock.lock();
            }
        } else if (m_work.m_resultReady.wait_until(Lock, giveUp) == std::cv_status::timeout) {
            break;
        }
    }
    results.wantedRun = 0;
}

Md5Digest ResultsInOrder::DigestOfCurrent(const std::function<void()>& WhileWaiting) {
    if (!m_currentTaken) {
        ScanWork::Wakes wakes(m_work);
        std::unique_lock<std::mutex> lock = m_work.Enter();
        WaitForRun(lock, WhileWaiting);
        if (m_work.m_broken)
            std::rethrow_exception(m_work.m_broken);
        TakeReadyRun(wakes);
    }
    if (m_work.m_anyBroken.load(std::memory_order_relaxed)) {
        std::unique_lock<std::mutex> lock = m_work.Enter();
        std::rethrow_exception(m_work.m_broken);
    }
    const ScanWork::Result result = std::move(m_taken.front());
    m_taken.pop_front();
    m_currentTaken = false;
    if (result.error)
        std::rethrow_exception(result.error);
    return result.digest;
}
