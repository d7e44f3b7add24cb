#pragma once

#include "core/scan/NameQueue.h"
#include "core/scan/OpenedFile.h"
#include "digest/Md5Digest.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

// What the scan's threads share, behind one lock. Each thread meets the others through the door
// of its role, for a run of names or results at a turn of the lock: at a million small files, a
// turn for each file and side is what sets the pace.
//   ListingHandOver, the listing thread: the names listed, then the listing's end;
//   WorkerDesk, the digest workers: the entries they claim, the files they hand on to one
//     another, the digests and failures they give back;
//   ResultsInOrder, the thread that takes the results: each name, then its digest, in listing
//     order, at most Ahead entries behind the workers.
// What they count for the progress is beside it (ScanCounters), never under the lock.
class ScanWork {
public:
    explicit ScanWork(size_t Ahead);

    // Any thread.
    bool Stopping() const { return m_stopping.load(std::memory_order_relaxed); }
    // An unexpected failure of a thread: raised on the thread that takes the results.
    void Broken(std::exception_ptr Error);
    void ThreadEnded();
    // The owner of the threads: every thread stops at its next look, and Threads have ended
    // when it returns.
    void StopAndWaitForThreads(int Threads);

private:
    friend class ListingHandOver;
    friend class WorkerDesk;
    friend class ResultsInOrder;

    // An entry from the moment a worker claims it or the taking thread asks for its name.
    struct Result {
        std::string name;
        bool ready = false;
        Md5Digest digest{};
        std::exception_ptr error;
    };

    // What the listing handed over: names wait here, packed, until a worker claims them or the
    // taking thread asks for them.
    struct Listing {
        NameQueue waiting;
        size_t count = 0; // names handed over so far
        bool ended = false;
        std::exception_ptr failure;
        // A thread waits for a name that the listing thread may still hold.
        std::atomic<bool> namesWanted{false};
    };

    // What the workers claimed, and the files they opened and handed on.
    struct Claims {
        size_t next = 0;      // the next entry to claim, in listing order
        size_t givenBack = 0; // results of claimed entries given back
        // Entries after the first that failed are never shown: no worker needs to open them.
        size_t firstFailure = SIZE_MAX;
        int idleWorkers = 0;
        // The most bytes left first. The two atomics mirror it for looks without the lock.
        std::deque<OpenedFile> handedOn;
        std::atomic<int64_t> mostLeftHandedOn{0};
        std::atomic<size_t> handedOnCount{0};
    };

    // The results from the first not taken on, in listing order.
    struct Results {
        std::deque<Result> slots;
        size_t taken = 0;     // entries the taking thread has taken from the slots
        size_t readyRun = 0;  // results ready one after the other from the first slot on
        size_t wantedRun = 0; // how many the taking thread waits for; 0 when it does not wait
    };

    // Wakes, once it goes, the threads it was asked to wake. Declared before the lock, it goes
    // once the lock is released: a thread woken while it is held would find it taken, and might
    // take the processor of the thread that holds it. A thread about to wait itself wakes them
    // at once instead: they may be what it waits for.
    class Wakes {
    public:
        explicit Wakes(ScanWork& Work) : m_work(Work) {}
        ~Wakes() { Now(); }
        Wakes(const Wakes&) = delete;
        Wakes& operator=(const Wakes&) = delete;
        void Taker() { m_taker = true; }
        void Workers() { m_workers = true; }
        void Now();

    private:
        ScanWork& m_work;
        bool m_taker = false;
        bool m_workers = false;
    };

    // The lock, taken.
    std::unique_lock<std::mutex> Enter() const;
    // The taking thread waits until Ready, raising what broke a thread meanwhile.
    void WaitUntil(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Ready);
    Result& ResultOf(size_t Index) { return m_results.slots[Index - m_results.taken]; }
    // The next name handed over gets its place among the results.
    void Stage();
    // Entries the workers may still claim before they wait for the taking thread.
    size_t Room() const { return m_results.taken + m_ahead - m_claims.next; }

    const size_t m_ahead;
    mutable std::mutex m_mutex;
    std::condition_variable m_resultReady; // the taking thread waits on it
    std::condition_variable m_workReady;   // idle workers wait on it
    Listing m_listing;
    Claims m_claims;
    Results m_results;
    int m_threadsEnded = 0;
    std::exception_ptr m_broken;
    std::atomic<bool> m_anyBroken{false};
    std::atomic<bool> m_stopping{false};
};
