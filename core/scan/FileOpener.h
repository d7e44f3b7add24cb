#pragma once

#include "core/scan/WorkerDesk.h"

#include <string>
#include <vector>

class DigestMemory;
class ScanCounters;

// Opens the files a worker claims, in the folder's own descriptor, under a read lease, and takes
// their sizes and times from fstat on that descriptor; the run's memory may give a digest at
// once instead.
class FileOpener {
public:
    // Folder: the folder's path, for what errors call its files.
    FileOpener(int FolderFd, const std::string& Folder, DigestMemory& Memory, WorkerDesk& Desk,
               ScanCounters& Counters);

    enum class Outcome {
        Opened,      // the claim's opened file is open
        Settled,     // it failed (told to the desk), or its digest was remembered (into Done)
        NoDescriptor // none left: one of the scan's own files will free one
    };
    Outcome Open(WorkerDesk::Entry& Claim, std::vector<WorkerDesk::Done>& Done);

    // Files whose digest the run's memory gave.
    size_t Remembered() const { return m_remembered; }

private:
    const int m_folderFd;
    const std::string& m_folder;
    DigestMemory& m_memory;
    WorkerDesk& m_desk;
    ScanCounters& m_counters;
    const bool m_mayRecall;
    size_t m_remembered = 0;
};
