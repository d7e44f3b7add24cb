#pragma once

#include "core/ScanResult.h"
#include "core/scan/FolderLister.h"
#include "platform/FileIdentity.h"

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// The real listing, served in name order so that expected results can be written out; records
// the device and inode of each folder it lists. A listing that fails part-way serves what it
// listed, then its failure.
class SortedLister : public FolderLister {
public:
    std::vector<FileIdentity> ListedFolders;

    SystemError List(int FolderFd, const std::function<bool(const std::string&)>& Entry) override;

protected:
    // Runs after each entry was handed on.
    virtual void AfterEntry() {}
};

// Folder scanned as the window scans it, in name order, read in parallel, with no one told.
ScanResult ScanInNameOrder(const std::string& Folder);
