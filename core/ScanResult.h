#pragma once

#include "core/DigestGroups.h"
#include "core/FolderIdentity.h"
#include "core/NameList.h"
#include "core/recovery/LeftoverRecovery.h"
#include "digest/Md5Digest.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// How a scan came by the bytes of its files.
struct ScanReading {
    int64_t FromPageCache = 0; // bytes the workers found in the page cache
    int64_t FromDevice = 0;    // bytes the device readers read, or a worker waited for
    size_t Remembered = 0;     // files whose digest an earlier scan of the run had read
    int DeviceReaders = 0;     // reads of the device at once, as chosen at the end
    int ReaderChanges = 0;     // times that choice changed after the first
};

// What a scan found in a folder: each plain file's name and digest in listing order, and the
// groups of equal digests.
struct ScanResult {
    std::string Folder;      // as chosen, bytes; the empty path is the root
    FolderIdentity Identity; // the folder the listing read
    NameList Names;          // bytes as the file system gives them
    // Digests[k] is that of Names[k]. When the scan stopped at a file, that file's name is the
    // last one and has no digest.
    std::vector<Md5Digest> Digests;
    std::exception_ptr Failure; // why the scan stopped before the end; null when it did not
    DigestGroups Groups;        // of the digested entries
    // What interrupted removals had left in the folder, put back before the listing.
    std::vector<RecoveredFile> Recovered;
    ScanReading Reading;

    bool Complete() const { return !Failure; }
};
