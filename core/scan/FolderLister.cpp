/*
 * Passes names one by one through a reused string until none remain or Entry declines.
 */
#include "core/scan/FolderLister.h"

#include "platform/FolderEntries.h"

void FolderLister::List(int FolderFd, const std::function<bool(const std::string& Name)>& Entry) {
    FolderEntries entries(FolderFd);
    std::string name;
    while (entries.Next(name) && Entry(name)) {
    }
}
