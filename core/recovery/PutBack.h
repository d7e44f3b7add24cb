#pragma once

#include "platform/StorageRules.h"
#include "platform/SystemError.h"

#include <sys/stat.h>

#include <functional>
#include <string>

// Renames From (in the folder open as FromFd) to To (in the folder open as ToFd) only onto a free
// name, never replacing an entry it did not make. Where the storage is trusted, the rename is asked
// not to replace. Elsewhere a rename may replace whatever it finds, and one the storage refuses
// may already have dropped its source: an empty file is made under To first, which holds the name
// and the room it needs, and the rename replaces that file of the call's own. Fails with EEXIST
// when To is taken; any other failure leaves From where it was. RightBefore, when given, is the
// last look before the rename itself: its failure is the call's.
SystemError RenameOntoFreeName(StorageRules& Rules, int FromFd, const std::string& From, int ToFd,
                               const std::string& To,
                               const std::function<SystemError()>& RightBefore = {});

// Moves the entry From to To without replacing one: where links work, a link and then the old
// name removed (a link fails where the name exists on every server); else RenameOntoFreeName. A
// folder (one that another process put in a copy's place just before it was set aside) moves
// onto an empty folder made for it under To.
SystemError MoveWithoutReplacing(StorageRules& Rules, int FromFd, const std::string& From, int ToFd,
                                 const std::string& To);

struct PutBackResult {
    SystemError Error{}; // none: the file is back in the folder
    std::string Name;    // the name it has there
    // The storage refuses the file's own name (beyond ASCII on fusefat), rather than another file
    // having taken it.
    bool OwnNameRefused = false;
};

// An empty file of the program's own that a stopped pass left under a name to hold it, quiet long
// enough to be no other process's at work: a recovery takes it over. (A copy of the file going
// back that a stop left short, marked as the program's, is taken over whenever it is found.)
using LeftNameHolder = std::function<bool(const struct stat& Status)>;

// Gives the entry From a visible name in the folder open as FolderFd: Name where the storage
// takes it, else its ASCII spelling; while that is taken, "Name (conservé N)" with the first N
// whose name is free, within the longest name the folder takes. A name held by what IsLeft
// tells is left by a stopped pass is taken over.
PutBackResult PutBackVisible(StorageRules& Rules, int FromFd, const std::string& From, int FolderFd,
                             const std::string& Name, const LeftNameHolder& IsLeft = {});
