#pragma once

#include "platform/FileIdentity.h"
#include "platform/SystemError.h"

#include <cerrno>

// Which folder a descriptor leads to, or why it could not be told.
struct FolderIdentity {
    SystemError Error{ENOENT}; // no failure when Folder is known
    FileIdentity Folder;
};

FolderIdentity IdentityOf(int FolderFd);
bool SameFolder(const FolderIdentity& Left, const FolderIdentity& Right);
