#pragma once

#include "core/scan/ScanObserver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// How one worker came by its files' bytes: counted by the worker alone, added to the scan's
// counts when it ends.
struct ReadTally {
    int64_t fromPageCache = 0;     // bytes the worker read from the page cache
    int64_t awaitedFromDevice = 0; // bytes it waited for from the device itself
    size_t remembered = 0;         // files whose digest the run's memory gave
};

// What the scan's threads count as they go, for the progress and for how the files were read:
// each counts beside the scan's lock, never under it.
class ScanCounters {
public:
    // The listing thread: an entry listed.
    void Listed() {
        m_listed.store(m_listed.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // The workers.
    // A file was opened with Bytes at the time.
    void Sized(int64_t Bytes) {
        m_opened.fetch_add(1, std::memory_order_relaxed);
        m_openedBytes.fetch_add(Bytes, std::memory_order_relaxed);
    }
    // Bytes handed to the digest.
    void Digesting(int64_t Bytes) { m_digestedBytes.fetch_add(Bytes, std::memory_order_release); }
    // Digests handed over.
    void Digested(size_t Files) { m_digested.fetch_add(Files, std::memory_order_release); }
    // A worker ends.
    void Add(const ReadTally& Tally) {
        m_bytesFromPageCache.fetch_add(Tally.fromPageCache, std::memory_order_relaxed);
        m_bytesAwaited.fetch_add(Tally.awaitedFromDevice, std::memory_order_relaxed);
        m_remembered.fetch_add(Tally.remembered, std::memory_order_relaxed);
    }
    void FileOpened() { m_openFiles.fetch_add(1, std::memory_order_relaxed); }
    void FileClosed() { m_openFiles.fetch_sub(1, std::memory_order_relaxed); }
    // Files the workers hold open now.
    int OpenFiles() const { return m_openFiles.load(std::memory_order_relaxed); }

    // Any thread.
    ScanCounts Counts() const {
        ScanCounts counts;
        // What is done is read before what is known, so that it never seems ahead of it.
        counts.Digested = m_digested.load(std::memory_order_acquire);
        counts.DigestedBytes = m_digestedBytes.load(std::memory_order_acquire);
        counts.Opened = m_opened.load(std::memory_order_acquire);
        counts.OpenedBytes = m_openedBytes.load(std::memory_order_acquire);
        counts.Listed = m_listed.load(std::memory_order_acquire);
        return counts;
    }
    // Once every worker has ended.
    int64_t BytesFromPageCache() const {
        return m_bytesFromPageCache.load(std::memory_order_relaxed);
    }
    size_t RememberedCount() const { return m_remembered.load(std::memory_order_relaxed); }
    int64_t BytesAwaited() const { return m_bytesAwaited.load(std::memory_order_relaxed); }

private:
    std::atomic<size_t> m_listed{0};
    std::atomic<size_t> m_digested{0};
    std::atomic<size_t> m_opened{0};
    std::atomic<int64_t> m_openedBytes{0};
    std::atomic<int64_t> m_digestedBytes{0};
    std::atomic<int64_t> m_bytesFromPageCache{0};
    std::atomic<size_t> m_remembered{0};
    std::atomic<int64_t> m_bytesAwaited{0};
    std::atomic<int> m_openFiles{0};
};
