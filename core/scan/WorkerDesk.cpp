/*
 * Gives the digest workers entries to work on and takes back what they made of them, all on the
 * state in ScanWork. Claim first publishes the caller's finished digests, then waits if asked,
 * then takes one handed-on file or a run of listed names. A claimed entry stays outstanding, even
 * while it is handed on, until Publish counts it as given back; ClaimsOver rests on that count.
 * The private methods expect the lock to be held by their caller.
 */
#include "core/scan/WorkerDesk.h"

#include "core/scan/ScanCounters.h"

#include <algorithm>

WorkerDesk::WorkerDesk(ScanWork& Work, ScanCounters& Counters)
    : m_work(Work), m_counters(Counters) {}

bool WorkerDesk::Stopping() const {
    return m_work.Stopping();
}

// Read without the lock, so the value may be out of date by the time the caller acts on it; Claim
// looks at the queue itself.
int64_t WorkerDesk::MostLeftHandedOn() const {
    return m_work.m_claims.mostLeftHandedOn.load(std::memory_order_relaxed);
}

size_t WorkerDesk::HandedOnCount() const {
    return m_work.m_claims.handedOnCount.load(std::memory_order_relaxed);
}

WorkerDesk::ClaimResult WorkerDesk::Claim(const ClaimRequest& Request, std::vector<Done>& Finished,
                                          std::deque<Entry>& Claimed) {
    ScanWork::Wakes wakes(m_work);
    std::unique_lock<std::mutex> lock = m_work.Enter();
    ScanWork::Claims& claims = m_work.m_claims;
    // Must come before the wait: ClaimsOver needs every claimed entry given back, so a last worker
    // sleeping on its own unpublished digests would never see the end.
    PublishAll(Finished, wakes);
    if (Request.wait) {
        ++claims.idleWorkers;
        while (!Claimable(Request.listedOnly) && !ClaimsOver()) {
            if (claims.next == m_work.m_listing.count)
                m_work.m_listing.namesWanted.store(true, std::memory_order_relaxed);
            wakes.Now();
            m_work.m_workReady.wait(lock);
        }
        --claims.idleWorkers;
    }
    // Asked before Claimable, since after a stop there may still be names to claim.
    if (ClaimsOver())
        return ClaimResult::End;
    // A worker that still has files in its lanes leaves new ones to a worker that has none.
    if (!Claimable(Request.listedOnly) || (!Request.wait && claims.idleWorkers > 0))
        return ClaimResult::NoneNow;
    if (!Request.listedOnly && !claims.handedOn.empty())
        ClaimHandedOn(Claimed);
    else
        ClaimListed(Request.most, Claimed);
    return ClaimResult::Claimed;
}

bool WorkerDesk::Claimable(bool ListedOnly) const {
    const ScanWork::Claims& claims = m_work.m_claims;
    // With m_ahead 8 and 3 entries taken, claiming stops at next == 11, where Room() is 0. A
    // recorded failure lies below next, so it ends the claiming of listed names, while files
    // handed on can still be claimed.
    return (!ListedOnly && !claims.handedOn.empty()) ||
           (claims.next < m_work.m_listing.count && m_work.Room() > 0 &&
            claims.next <= claims.firstFailure);
}

// Entries after the first that failed are never shown. Until every claimed entry is done, a
// worker may still hand one on.
bool WorkerDesk::ClaimsOver() const {
    const ScanWork::Claims& claims = m_work.m_claims;
    // With the listing ended at 10 names, next == 10 and givenBack == 9, claims are not over: the
    // worker on the last entry may yet hand it on.
    const bool noMoreNames = claims.next > claims.firstFailure ||
                             (m_work.m_listing.ended && claims.next == m_work.m_listing.count);
    return m_work.Stopping() ||
           (noMoreNames && claims.handedOn.empty() && claims.givenBack == claims.next);
}

void WorkerDesk::ClaimHandedOn(std::deque<Entry>& Claimed) {
    ScanWork::Claims& claims = m_work.m_claims;
    Entry entry;
    entry.index = claims.handedOn.front().Index;
    entry.opened = std::move(claims.handedOn.front());
    claims.handedOn.pop_front();
    // Both mirrors change together with the queue, under the lock, here and in HandOn. The entry's
    // name stays empty: only its index and the open file travel.
    claims.mostLeftHandedOn.store(claims.handedOn.empty() ? 0 : claims.handedOn.front().BytesLeft(),
                                  std::memory_order_relaxed);
    claims.handedOnCount.store(claims.handedOn.size(), std::memory_order_relaxed);
    Claimed.push_back(std::move(entry));
}

void WorkerDesk::ClaimListed(size_t Most, std::deque<Entry>& Claimed) {
    ScanWork::Claims& claims = m_work.m_claims;
    // Claimable is asked again for each entry because each claim uses up room: with Most 8 but
    // room for 2, two are claimed.
    for (size_t taken = 0; taken < Most && Claimable(true) && !m_work.Stopping(); ++taken) {
        Entry entry;
        entry.index = claims.next++;
        // The taking thread may have staged this name already. With 5 taken and 3 slots, entries 5
        // to 7 have their place; only entry 8 needs the next name popped.
        if (entry.index == m_work.m_results.taken + m_work.m_results.slots.size())
            m_work.Stage();
        entry.name = m_work.ResultOf(entry.index).name;
        Claimed.push_back(std::move(entry));
    }
}

void WorkerDesk::HandOn(OpenedFile File) {
    ScanWork::Wakes wakes(m_work);
    std::unique_lock<std::mutex> lock = m_work.Enter();
    ScanWork::Claims& claims = m_work.m_claims;
    // The most left first: the longest digests start earliest, so that none is left to the end.
    const auto place =
        std::find_if(claims.handedOn.begin(), claims.handedOn.end(),
                     [&](const OpenedFile& Other) { return Other.BytesLeft() < File.BytesLeft(); });
    // Equal files keep their order of arrival: into 90, 50, a file with 70 left goes between them,
    // and another with 50 goes last.
    claims.handedOn.insert(place, std::move(File));
    claims.mostLeftHandedOn.store(claims.handedOn.front().BytesLeft(), std::memory_order_relaxed);
    claims.handedOnCount.store(claims.handedOn.size(), std::memory_order_relaxed);
    if (claims.idleWorkers > 0)
        wakes.Workers();
}

void WorkerDesk::Publish(size_t Index, Md5Digest Digest, std::exception_ptr Error,
                         ScanWork::Wakes& Wake) {
    ScanWork::Result& result = m_work.ResultOf(Index);
    ScanWork::Results& results = m_work.m_results;
    result.ready = true;
    // Counted before ClaimsOver is asked: the last result given back is what ends the claims, and
    // idle workers must wake to see it.
    ++m_work.m_claims.givenBack;
    if (m_work.m_claims.idleWorkers > 0 && ClaimsOver())
        Wake.Workers();
    result.digest = Digest;
    result.error = std::move(Error);
    // Results arrive in any order. With slots 0 and 2 ready the run is 1; once slot 1 is ready it
    // jumps to 3, and a taking thread that wanted 3 is woken only then.
    while (results.readyRun < results.slots.size() && results.slots[results.readyRun].ready)
        ++results.readyRun;
    if (results.wantedRun != 0 && results.readyRun >= results.wantedRun)
        Wake.Taker();
}

void WorkerDesk::PublishAll(std::vector<Done>& Finished, ScanWork::Wakes& Wake) {
    if (Finished.empty())
        return;
    m_counters.Digested(Finished.size());
    for (const Done& done : Finished)
        Publish(done.index, done.digest, nullptr, Wake);
    Finished.clear();
}

void WorkerDesk::HandOver(std::vector<Done>& Finished) {
    if (Finished.empty())
        return;
    ScanWork::Wakes wakes(m_work);
    std::unique_lock<std::mutex> lock = m_work.Enter();
    PublishAll(Finished, wakes);
}

void WorkerDesk::Failed(size_t Index, std::exception_ptr Error) {
    ScanWork::Wakes wakes(m_work);
    std::unique_lock<std::mutex> lock = m_work.Enter();
    // Set before Publish, whose ClaimsOver reads it: if this was the last outstanding entry, the
    // failure itself ends the claims and the idle workers have to be woken. Failures may come out
    // of order, so 7 and then 4 leaves 4.
    m_work.m_claims.firstFailure = std::min(m_work.m_claims.firstFailure, Index);
    Publish(Index, {}, std::move(Error), wakes);
}
