#pragma once

#include "DigestGroups.h"
#include "FolderIdentity.h"
#include "LeftoverRecovery.h"
#include "Md5Digest.h"

#include <exception>
#include <string>
#include <vector>

// What a scan found in a folder: each plain file's name and digest in listing order, and the
// groups of equal digests.
struct ScanResult {
    std::string Folder;             // as chosen, bytes; the empty path is the root
    FolderIdentity Identity;        // the folder the listing read
    std::vector<std::string> Names; // bytes as the file system gives them
    // Digests[k] is that of Names[k]. When the scan stopped at a file, that file's name is the
    // last one and has no digest.
    std::vector<Md5Digest> Digests;
    std::exception_ptr Failure; // why the scan stopped before the end; null when it did not
    DigestGroups Groups;        // of the digested entries
    // What interrupted removals had left in the folder, put back before the listing.
    std::vector<RecoveredFile> Recovered;

    bool Complete() const { return !Failure; }
};
