/*
 * Gathers listed names in a batch of its own and moves them to the shared queue under the lock,
 * waking threads that ran out of names. Ended flushes before it marks the end.
 */
#include "core/scan/ListingHandOver.h"

#include "core/scan/ScanCounters.h"
#include "core/scan/ScanWork.h"

namespace {
// Names listed go over this many at a time, unless a thread waits for one.
constexpr size_t kBatch = 64;
} // namespace

ListingHandOver::ListingHandOver(ScanWork& Work, ScanCounters& Counters)
    : m_work(Work), m_counters(Counters) {}

bool ListingHandOver::Stopping() const {
    return m_work.Stopping();
}

void ListingHandOver::Listed(const std::string& Name) {
    if (m_batchSize == m_batch.size())
        m_batch.emplace_back();
    m_batch[m_batchSize++] = Name;
    m_counters.Listed();
    if (m_batchSize == kBatch || m_work.m_listing.namesWanted.load(std::memory_order_relaxed))
        Flush();
}

void ListingHandOver::Flush() {
    if (m_batchSize == 0)
        return;
    // Declared before the lock, so it is destroyed after the lock is released.
    ScanWork::Wakes wakes(m_work);
    std::unique_lock<std::mutex> lock = m_work.Enter();
    ScanWork::Listing& listing = m_work.m_listing;
    // Compared before count grows: with 64 listed and 64 taken the taker has nothing left, which a
    // count of 74 would hide.
    const bool takerWaits = m_work.m_results.taken == listing.count;
    for (size_t i = 0; i < m_batchSize; ++i)
        listing.waiting.Push(m_batch[i]);
    listing.count += m_batchSize;
    m_batchSize = 0;
    listing.namesWanted.store(false, std::memory_order_relaxed);
    if (takerWaits)
        wakes.Taker();
    if (m_work.m_claims.idleWorkers > 0)
        wakes.Workers();
}

void ListingHandOver::Ended(std::exception_ptr Failure) {
    // The last partial batch goes first, so that the end is not seen while names are still held
    // here.
    Flush();
    ScanWork::Wakes wakes(m_work);
    std::unique_lock<std::mutex> lock = m_work.Enter();
    m_work.m_listing.ended = true;
    m_work.m_listing.failure = std::move(Failure);
    wakes.Taker();
    wakes.Workers();
}
