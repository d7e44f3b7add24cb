#pragma once

#include <string>

// Renames From (in the folder open as FromFd) to To (in the folder open as ToFd), asking the file
// system not to replace an entry there (renameat2 with RENAME_NOREPLACE). 0, or the errno of the
// failure: EEXIST where To is taken, EINVAL where the file system refuses to be asked.
int RenameWithoutReplacing(int FromFd, const std::string& From, int ToFd, const std::string& To);
