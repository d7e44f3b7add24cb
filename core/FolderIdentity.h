#pragma once

#include <sys/types.h>

#include <cerrno>

// Which folder a descriptor leads to: its device and inode, or why it could not be told.
struct FolderIdentity {
    int Error = ENOENT; // 0 when Device and Inode are known
    dev_t Device = 0;
    ino_t Inode = 0;
};

FolderIdentity IdentityOf(int FolderFd);
bool SameFolder(const FolderIdentity& Left, const FolderIdentity& Right);
