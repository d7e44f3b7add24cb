#pragma once

#include "ScanPlan.h"
#include "ScanWork.h"

#include <string>
#include <thread>
#include <vector>

class FolderLister;

// Lists a folder and digests its files on worker threads, ahead of the thread that takes each
// result in listing order. That thread never digests anything itself.
class ScanPipeline {
public:
    // FolderFd: the folder, open; Folder: its path, for what errors call its files.
    ScanPipeline(FolderLister& Lister, int FolderFd, const std::string& Folder,
                 const ScanPlan& Plan);
    // Stops the threads, dropping work in flight, and waits for them.
    ~ScanPipeline();
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;

    // The name of the next entry in listing order; false once the listing has ended.
    bool NextName(std::string& Name) { return m_work.NextName(Name); }
    // The digest of the entry that NextName gave last; raises what its file met.
    Md5Digest DigestOfCurrent() { return m_work.DigestOfCurrent(); }

    size_t ListedCount() const { return m_work.ListedCount(); }
    int PeakOpenFiles() const { return m_work.PeakOpenFiles(); }

private:
    ScanWork m_work;
    std::vector<std::thread> m_threads;
};
