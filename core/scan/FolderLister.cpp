/*
 * Hands entry names to a callback and reports a failed read, while a stop by the callback counts
 * as success.
 */
#include "core/scan/FolderLister.h"

#include "platform/FolderEntries.h"

SystemError FolderLister::List(int FolderFd,
                               const std::function<bool(const std::string& Name)>& Entry) {
    FolderEntries entries(FolderFd);
    std::string name;
    while (entries.Next(name))
        if (!Entry(name))
            return {};
    return entries.EndedOnError() ? entries.Error() : SystemError{};
}
