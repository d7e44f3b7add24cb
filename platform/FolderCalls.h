#pragma once

#include "platform/FileIdentity.h"
#include "platform/SystemError.h"

#include <sys/stat.h>

#include <string>

// The calls the removal and the recovery make on the entries of a folder open as a descriptor,
// each returning its failure as a value. Links are never followed.

SystemError StatEntry(int FolderFd, const std::string& Name, struct stat& Status);
// As the storage has it now: a network client would otherwise answer from what it cached.
SystemError StatFromStorage(int FolderFd, const std::string& Name, unsigned Mask,
                            struct statx& Status);
// Tried again for a moment while busy: a share may still hold open a file just closed here.
SystemError UnlinkEntry(int FolderFd, const std::string& Name);
SystemError RemoveEmptyFolder(int FolderFd, const std::string& Name);
SystemError MakePrivateFolder(int FolderFd, const std::string& Name);
// Asks the storage not to replace an entry under To (renameat2 with RENAME_NOREPLACE): EEXIST
// where To is taken, EINVAL where the storage refuses to be asked. Only local storages are
// trusted to honour it.
SystemError RenameWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                   const std::string& To);
// A plain rename: what stands under To may be replaced.
SystemError RenameEntry(int FromFd, const std::string& From, int ToFd, const std::string& To);
SystemError LinkEntry(int FromFd, const std::string& From, int ToFd, const std::string& To);
// An empty file made under Name, never replacing one (EEXIST), and its identity.
SystemError MakeEmptyFile(int FolderFd, const std::string& Name, FileIdentity& Made);
