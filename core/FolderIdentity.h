#pragma once

#include "platform/FileIdentity.h"

#include <cerrno>

// Which folder a descriptor leads to, or why it could not be told.
struct FolderIdentity {
    int Error = ENOENT; // 0 when Folder is known
    FileIdentity Folder;
};

FolderIdentity IdentityOf(int FolderFd);
bool SameFolder(const FolderIdentity& Left, const FolderIdentity& Right);
