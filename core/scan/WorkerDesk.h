#pragma once

#include "core/scan/OpenedFile.h"
#include "core/scan/ScanWork.h"
#include "digest/Md5Digest.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <vector>

class ScanCounters;

// Where the digest workers claim the entries to digest, hand on to one another the files they
// opened, and give back the digests and failures. Entries are claimed in listing order, at most
// the scan's Ahead past the first the taking thread has not taken.
class WorkerDesk {
public:
    WorkerDesk(ScanWork& Work, ScanCounters& Counters);

    struct Entry {
        size_t index = 0; // in listing order
        std::string name;
        OpenedFile opened; // handed on by another worker, open already; or no stream
    };
    struct Done {
        size_t index = 0;
        Md5Digest digest{};
    };
    struct ClaimRequest {
        // Blocks until an entry can be claimed or none will come any more. Without it, a
        // claim takes nothing when an idle worker should have it.
        bool wait = false;
        size_t most = 1; // entries at most
        // Only names listed: a worker that holds a long file hands every file it opens on, and
        // takes none back.
        bool listedOnly = false;
    };
    enum class ClaimResult { Claimed, NoneNow, End };
    // Hands Finished over (emptied), then claims up to Request.most entries, appended to
    // Claimed in listing order; a file another worker handed on comes first, alone.
    ClaimResult Claim(const ClaimRequest& Request, std::vector<Done>& Finished,
                      std::deque<Entry>& Claimed);
    // Hands Finished over (emptied). A worker does so before it waits for anything: the thread
    // that takes the results may be waiting for one of them.
    void HandOver(std::vector<Done>& Finished);
    void Failed(size_t Index, std::exception_ptr Error);
    // Hands a file this worker opened to the next worker that claims, the one with the most
    // bytes left first.
    void HandOn(OpenedFile File);
    // The most bytes left of a file handed on; 0 when none is.
    int64_t MostLeftHandedOn() const;
    // Files handed on and not claimed yet.
    size_t HandedOnCount() const;
    bool Stopping() const;

private:
    // Under the lock.
    bool Claimable(bool ListedOnly) const;
    // No worker will claim anything more.
    bool ClaimsOver() const;
    void ClaimHandedOn(std::deque<Entry>& Claimed);
    void ClaimListed(size_t Most, std::deque<Entry>& Claimed);
    void Publish(size_t Index, Md5Digest Digest, std::exception_ptr Error, ScanWork::Wakes& Wake);
    void PublishAll(std::vector<Done>& Finished, ScanWork::Wakes& Wake);

    ScanWork& m_work;
    ScanCounters& m_counters;
};
