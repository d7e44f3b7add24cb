#pragma once

#include "platform/SystemError.h"

#include <string>

// Moves the file From (in the folder open as FromFd) to To (in the folder open as ToFd), never
// replacing an entry: a hard link, then the old name removed, since a link fails where the name
// exists on every server. Where links are refused (FAT, SMB), a rename asked not to replace; on
// a file system that is not local, only onto a name the storage has just said is free, and
// plainly where it refuses the request. A folder (one another process put in a copy's place just
// before the copy was set aside) moves onto an empty folder made for it under To. Fails with
// EEXIST when To is taken, or with the failing call's errno; the file then stays as From.
SystemError MoveWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                 const std::string& To);

struct PutBackResult {
    SystemError Error{}; // none: the file is back in the folder
    std::string Name;    // the name it has there
};

// Gives the file From a visible name in the folder open as FolderFd: Name, or while that is
// taken, "Name (conservé N)" with the first N whose name is free.
PutBackResult PutBackVisible(int FromFd, const std::string& From, int FolderFd,
                             const std::string& Name);
