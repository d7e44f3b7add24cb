#pragma once

#include "core/ScanResult.h"

#include <memory>
#include <string>

class DigestMemory;
class FolderLister;
class ScanObserver;
class StorageProbe;

// The scan: lists the plain files of one folder and digests each, in listing order, into a
// scan result. The folder is looked up once; its identity, its listing and every file come from
// that one descriptor, so they all belong to the same folder whatever is renamed meanwhile.
// Before the listing, what interrupted removals left in the folder is put back (the scan's only
// change to the folder).
class FolderScan {
public:
    // A scan that takes from Memory the digests of files still as an earlier scan of the run
    // read them, and keeps there those it reads.
    FolderScan(FolderLister& Lister, StorageProbe& Storage, DigestMemory& Memory);
    // A scan as the first of a run: it reads every file.
    FolderScan(FolderLister& Lister, StorageProbe& Storage);
    ~FolderScan();

    // Runs on the calling thread, with workers of its own, and tells Observer as it goes. What
    // a file meets ends the scan at that file; the result says so. A folder that cannot be
    // opened or read lists nothing.
    ScanResult Run(const std::string& Folder, ScanObserver& Observer);

private:
    FolderLister& m_lister;
    StorageProbe& m_storage;
    std::unique_ptr<DigestMemory> m_ownMemory;
    DigestMemory& m_memory;
};
