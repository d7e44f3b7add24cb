#pragma once

#include "platform/SystemError.h"

#include <string>

// Renames From (in the folder open as FromFd) to To (in the folder open as ToFd), asking the file
// system not to replace an entry there (renameat2 with RENAME_NOREPLACE). Fails with EEXIST where
// To is taken, EINVAL where the file system refuses to be asked.
SystemError RenameWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                   const std::string& To);
