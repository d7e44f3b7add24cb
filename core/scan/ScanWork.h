#pragma once

#include "core/scan/NameQueue.h"
#include "core/scan/ScanObserver.h"
#include "digest/Md5Digest.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

// What the listing thread, the digest workers and the thread that takes the results share. The
// results are taken in listing order; the workers may run ahead of it by at most Ahead files.
class ScanWork {
public:
    explicit ScanWork(size_t Ahead);

    // The listing thread.
    void Listed(const std::string& Name);
    void ListingEnded();

    // The workers.
    enum class ClaimResult { Claimed, NoneNow, End };
    struct Entry {
        size_t index = 0; // in listing order
        std::string name;
    };
    // The next entry to digest, into Claimed. With Wait false, NoneNow when nothing may be claimed
    // at once, or when an idle worker should take it; with Wait true, blocks until an entry can
    // be claimed or none will come any more.
    ClaimResult Claim(bool Wait, Entry& Claimed);
    void Digested(size_t Index, const Md5Digest& Digest);
    void Failed(size_t Index, std::exception_ptr Error);
    void FileOpened();
    void FileClosed();
    // Files the workers hold open now.
    int OpenFiles() const;
    // A file was opened with Bytes at the time.
    void Sized(int64_t Bytes) {
        m_opened.fetch_add(1, std::memory_order_relaxed);
        m_openedBytes.fetch_add(Bytes, std::memory_order_relaxed);
    }
    // Bytes handed to the digest.
    void Digesting(int64_t Bytes) { m_digestedBytes.fetch_add(Bytes, std::memory_order_release); }
    // Bytes the workers read from the page cache, and files whose digest was remembered.
    void ReadFromPageCache(int64_t Bytes) {
        m_bytesFromPageCache.fetch_add(Bytes, std::memory_order_relaxed);
    }
    void Remembered() { m_remembered.fetch_add(1, std::memory_order_relaxed); }

    // Any thread.
    bool Stopping() const { return m_stopping.load(std::memory_order_relaxed); }
    // An unexpected failure of a thread: raised on the thread that takes the results.
    void Broken(std::exception_ptr Error);
    void ThreadEnded();

    // The thread that takes the results.
    bool NextName(std::string& Name);
    // Calls WhileWaiting now and then while the digest is still to come.
    Md5Digest DigestOfCurrent(const std::function<void()>& WhileWaiting);
    void StopAndWaitForThreads(int Threads);
    size_t ListedCount() const { return m_listedCount.load(std::memory_order_relaxed); }
    ScanCounts Counts() const;
    int PeakOpenFiles() const;
    int64_t BytesFromPageCache() const {
        return m_bytesFromPageCache.load(std::memory_order_relaxed);
    }
    size_t RememberedCount() const { return m_remembered.load(std::memory_order_relaxed); }

private:
    struct Result {
        std::string name;
        bool ready = false;
        Md5Digest digest{};
        std::exception_ptr error;
    };

    // Waits until Ready, raising what broke a thread meanwhile.
    void WaitUntil(std::unique_lock<std::mutex>& Lock, const std::function<bool()>& Ready);
    Result& ResultOf(size_t Index) { return m_results[Index - m_consumed]; }
    // The next listed entry gets its place among the results.
    void Stage();
    void Publish(size_t Index, Result Value);

    const size_t m_ahead;

    mutable std::mutex m_mutex;
    std::condition_variable m_resultReady; // the taking thread waits on it
    std::condition_variable m_workReady;   // idle workers wait on it
    bool m_listingEnded = false;
    // Entries from m_consumed on: those claimed or taken next have a result; the names of the
    // rest wait, packed.
    std::deque<Result> m_results;
    NameQueue m_pending;
    size_t m_consumed = 0;
    size_t m_listed = 0;
    // Entries after the first that failed are never shown: no worker needs to open them.
    size_t m_firstFailure = SIZE_MAX;
    size_t m_nextToClaim = 0;
    size_t m_readyRun = 0;  // results ready one after the other from entry m_consumed on
    size_t m_wantedRun = 0; // how many the taking thread waits for; 0 when it does not wait
    int m_idleWorkers = 0;
    int m_openFiles = 0;
    int m_peakOpenFiles = 0;
    int m_threadsEnded = 0;
    std::exception_ptr m_broken;
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_listedCount{0};
    std::atomic<size_t> m_digested{0};
    std::atomic<size_t> m_opened{0};
    std::atomic<int64_t> m_openedBytes{0};
    std::atomic<int64_t> m_digestedBytes{0};
    std::atomic<int64_t> m_bytesFromPageCache{0};
    std::atomic<size_t> m_remembered{0};
};
