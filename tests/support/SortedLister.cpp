/*
 * Reads a folder to its end, sorts the names and only then hands them on, so that a scan meets
 * them in a fixed order. ScanInNameOrder gives this lister to FolderScan with an observer that
 * does nothing and a probe that calls every storage non-rotational.
 */
#include "tests/support/SortedLister.h"

#include "core/scan/FolderScan.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPlan.h"
#include "platform/FolderEntries.h"

#include <sys/stat.h>

#include <algorithm>

SystemError SortedLister::List(int FolderFd, const std::function<bool(const std::string&)>& Entry) {
    struct stat folder {};
    fstat(FolderFd, &folder);
    ListedFolders.push_back(FileIdentity::Of(folder));
    std::vector<std::string> names;
    FolderEntries entries(FolderFd);
    for (std::string name; entries.Next(name);)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // A refusal by Entry ends the listing without an error, even if reading the folder had
        // failed.
        if (!Entry(name))
            return {};
        AfterEntry();
    }
    return entries.EndedOnError() ? entries.Error() : SystemError{};
}

ScanResult ScanInNameOrder(const std::string& Folder) {
    struct Silent : ScanObserver {
        void Reading(size_t, const NameList&) override {}
    } silent;
    struct SolidState : StorageProbe {
        bool IsRotational(int) override { return false; }
    } storage;
    SortedLister lister;
    return FolderScan(lister, storage).Run(Folder, silent);
}
