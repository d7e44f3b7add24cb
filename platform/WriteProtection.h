#pragma once

#include <sys/stat.h>

// An entry that a removal refuses, as a read-only file is refused: a file whose owner may not
// write. A link's own entry is never write-protected. Decided by the mode bits: access() would
// say yes to root.
inline bool IsWriteProtected(const struct stat& Entry) {
    return !S_ISLNK(Entry.st_mode) && (Entry.st_mode & S_IWUSR) == 0;
}

// The folder open as FolderFd takes new entries but lets none go (the append-only attribute):
// a subfolder made there could never be removed again. False where the file system does not say.
bool IsAppendOnlyFolder(int FolderFd);
