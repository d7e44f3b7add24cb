#pragma once

#include "core/scan/NameQueue.h"
#include "core/scan/OpenedFile.h"
#include "core/scan/ScanCounters.h"
#include "digest/Md5Digest.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What the listing thread, the digest workers and the thread that takes the results share. The
// results are taken in listing order; the workers may run ahead of it by at most Ahead files.
// Each side meets the others at the one lock for a run of names or results at a time: at a
// million small files, a turn at the lock for each file and side is what sets the pace.
class ScanWork {
public:
    // Counters: where the listing and the digests handed over are counted.
    ScanWork(size_t Ahead, ScanCounters& Counters);

    // The listing thread. Names reach the workers a batch at a time, or at once when a thread
    // waits for one.
    void Listed(const std::string& Name);
    // Failure: why the listing ended before the end of the folder, raised once every entry
    // listed has been taken; null when it listed the whole folder.
    void ListingEnded(std::exception_ptr Failure);

    // The workers.
    enum class ClaimResult { Claimed, NoneNow, End };
    struct Entry {
        size_t index = 0; // in listing order
        std::string name;
        OpenedFile opened; // handed over by another worker, open already; or no stream
    };
    struct Done {
        size_t index;
        Md5Digest digest;
    };
    // Hands Finished over (emptied), then claims up to Most entries, appended to Claimed in
    // listing order; a file another worker handed over comes first, alone, unless NamesOnly (a
    // worker that holds a long file hands every file on: it looks only at new ones). With Wait
    // false,
    // NoneNow when nothing may be claimed at once, or when an idle worker should take it; with
    // Wait true, blocks until an entry can be claimed or none will come any more.
    ClaimResult Claim(bool Wait, size_t Most, bool NamesOnly, std::vector<Done>& Finished,
                      std::deque<Entry>& Claimed);
    // Hands Finished over (emptied). A worker does so before it waits for anything: the thread
    // that takes the results may be waiting for one of them.
    void HandOver(std::vector<Done>& Finished);
    void Failed(size_t Index, std::exception_ptr Error);
    // Hands a file this worker opened to the next worker that claims, the one with the most
    // bytes left first.
    void HandOn(OpenedFile File);
    // The most bytes left of a file handed on; 0 when none is.
    int64_t MostLeftHandedOn() const { return m_mostLeftHandedOn.load(std::memory_order_relaxed); }
    // Files handed on and not claimed yet.
    size_t HandedOnCount() const { return m_handedOnCount.load(std::memory_order_relaxed); }
    // Any thread.
    bool Stopping() const { return m_stopping.load(std::memory_order_relaxed); }
    // An unexpected failure of a thread: raised on the thread that takes the results.
    void Broken(std::exception_ptr Error);
    void ThreadEnded();

    // The thread that takes the results. False once the whole listing has been taken; raises
    // the listing's failure instead, if any.
    bool NextName(std::string& Name);
    // Calls WhileWaiting now and then while the digest is still to come.
    Md5Digest DigestOfCurrent(const std::function<void()>& WhileWaiting);
    void StopAndWaitForThreads(int Threads);

private:
    struct Result {
        std::string name;
        bool ready = false;
        Md5Digest digest{};
        std::exception_ptr error;
    };

    class Wakes;

    // The lock, taken.
    std::unique_lock<std::mutex> Enter() const;
    // Waits until Ready, raising what broke a thread meanwhile.
    void WaitUntil(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Ready);
    // Waits for a run of results from the first not taken, or until its time is up.
    void WaitForRun(std::unique_lock<std::mutex>& Lock, const std::function<void()>& WhileWaiting);
    Result& ResultOf(size_t Index) { return m_results[Index - m_consumed]; }
    // The next listed entry gets its place among the results.
    void Stage();
    void Publish(size_t Index, Md5Digest Digest, std::exception_ptr Error, Wakes& Wake);
    void PublishAll(std::vector<Done>& Finished, Wakes& Wake);
    // The names listed so far go where the workers claim them.
    void FlushListed();
    // The ready results from the first not taken on go to the taking thread's own run, and the
    // workers get their room.
    void TakeReadyRun(Wakes& Wake);
    size_t Room() const { return m_consumed + m_ahead - m_nextToClaim; }
    // No worker will claim anything more.
    bool ClaimsOver() const;

    const size_t m_ahead;
    ScanCounters& m_counters;

    mutable std::mutex m_mutex;
    std::condition_variable m_resultReady; // the taking thread waits on it
    std::condition_variable m_workReady;   // idle workers wait on it
    bool m_listingEnded = false;
    std::exception_ptr m_listingFailure;
    // Entries from m_consumed on: those claimed or taken next have a result; the names of the
    // rest wait, packed.
    std::deque<Result> m_results;
    NameQueue m_pending;
    // Opened by a worker, handed on to the next that claims: the most bytes left first.
    std::deque<OpenedFile> m_handedOn;
    std::atomic<int64_t> m_mostLeftHandedOn{0};
    std::atomic<size_t> m_handedOnCount{0};
    size_t m_consumed = 0;
    size_t m_listed = 0;
    // Entries after the first that failed are never shown: no worker needs to open them.
    size_t m_firstFailure = SIZE_MAX;
    size_t m_nextToClaim = 0;
    size_t m_published = 0; // results of claimed entries given back
    size_t m_readyRun = 0;  // results ready one after the other from entry m_consumed on
    size_t m_wantedRun = 0; // how many the taking thread waits for; 0 when it does not wait
    int m_idleWorkers = 0;
    int m_threadsEnded = 0;
    std::exception_ptr m_broken;
    std::atomic<bool> m_anyBroken{false};
    std::atomic<bool> m_stopping{false};
    // A thread waits for a name that the listing thread may still hold.
    std::atomic<bool> m_namesWanted{false};

    // The listing thread's own: names listed, not yet handed over.
    std::vector<std::string> m_listedBatch;
    size_t m_listedBatchSize = 0;

    // The taking thread's own: results taken from the shared ones, not given yet. The entry
    // NextName gave last is the first of them when m_currentTaken.
    std::deque<Result> m_taken;
    bool m_currentTaken = false;
};
