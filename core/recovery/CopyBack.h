#pragma once

#include "platform/SystemError.h"

#include <string>

// Where links are refused and a refused rename may drop its source (fusefat): the file From (in
// the folder open as FromFd) is copied to a file made under To (in the folder open as ToFd),
// never replacing one (EEXIST where To is taken), with its modification time; the copy is
// written back, read again from the storage and compared with From, and only then does From
// go. Any failure (no room: ENOSPC, a read that fails, bytes that differ) leaves From where it
// was and removes what was made under To.
SystemError CopyOntoFreeName(int FromFd, const std::string& From, int ToFd, const std::string& To);

// Part (in the folder open as PartFd) holds only the first bytes of From, or none: what a copy
// stopped before its end left. Removing it loses nothing From does not hold.
bool HoldsTheStartOf(int PartFd, const std::string& Part, int FromFd, const std::string& From);
