#pragma once

#include <sys/stat.h>

#include <string>

// An entry that a removal refuses, as a read-only file is refused: a file whose owner may not
// write. A link's own entry is never write-protected. Decided by the mode bits: access() would
// say yes to root.
inline bool IsWriteProtected(const struct stat& Entry) {
    return !S_ISLNK(Entry.st_mode) && (Entry.st_mode & S_IWUSR) == 0;
}

// Removes the entry for good (a link, not its target). A write-protected file is refused and
// stays. True on success; raises nothing, retries nothing, changes no mode.
bool DeleteFile(const std::string& FileName);
