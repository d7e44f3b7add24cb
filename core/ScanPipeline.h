#pragma once

#include "ScanPlan.h"
#include "ScanWork.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

class FolderListing;

// Lists a folder and digests its files on worker threads, ahead of the thread that takes each
// result in listing order. That thread never digests anything itself; while it waits, KeepAlive
// runs every few milliseconds so that the window stays live.
class ScanPipeline {
public:
    ScanPipeline(FolderListing& Listing, const std::string& Folder, const ScanPlan& Plan,
                 std::function<void()> KeepAlive);
    // Stops the threads, dropping work in flight, and waits for them while KeepAlive runs.
    ~ScanPipeline();
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;

    // The listing's first result: 0 when it found an entry.
    int FirstResult() { return m_work.FirstResult(); }
    // The name of the next entry in listing order; false once the listing has ended.
    bool NextName(std::string& Name) { return m_work.NextName(Name); }
    // The digest of the entry that NextName gave last; raises what its file met.
    TMD5Digest DigestOfCurrent() { return m_work.DigestOfCurrent(); }

    size_t ListedCount() const { return m_work.ListedCount(); }
    int PeakOpenFiles() const { return m_work.PeakOpenFiles(); }

private:
    void List(FolderListing& Listing, const std::string& Folder);
    void Stop();

    ScanWork m_work;
    int m_folderFd;
    std::vector<std::thread> m_threads;
};
