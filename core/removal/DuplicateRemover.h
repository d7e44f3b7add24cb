#pragma once

#include "RemovalOutcome.h"

#include <sys/stat.h>

#include <optional>
#include <string>

class ReadOnlyFile;
class RemovalFolder;

// Removes a surplus copy only when, at that moment, the copy that is kept still exists, is not
// the same underlying file, and holds exactly the same bytes: the last copy of any content is
// never lost, whatever happened since the scan and whatever other processes do meanwhile.
class DuplicateRemover {
public:
    explicit DuplicateRemover(RemovalFolder& Folder) : m_folder(Folder) {}

    // One attempt on entry Name, whose group keeps KeptName. Never raises for a file-system
    // failure. Reads both files whole: a long job, never for the window's thread.
    RemovalOutcome Attempt(const std::string& Name, const std::string& KeptName);

private:
    RemovalOutcome VerifyAndRemove(const std::string& Name, const struct stat& Entry,
                                   const std::string& KeptName);
    // Why the copy, now under PrivateName, must stay; nothing when it may be removed.
    std::optional<RemovalOutcome>
    ReasonToKeepMovedCopy(const std::string& PrivateName, const struct stat& Entry,
                          ReadOnlyFile& Copy, const std::string& KeptName, ReadOnlyFile& KeptFile);
    RemovalOutcome PutBack(const std::string& PrivateName, const std::string& Name,
                           RemovalOutcome Why);

    RemovalFolder& m_folder;
};
