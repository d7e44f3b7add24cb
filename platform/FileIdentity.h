#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

// Which file an entry or a descriptor leads to: its device and inode. Two names or descriptors
// with the same identity are one file.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;

    static FileIdentity Of(const struct stat& Status) { return {Status.st_dev, Status.st_ino}; }
    static FileIdentity Of(const struct statx& Status) {
        return {makedev(Status.stx_dev_major, Status.stx_dev_minor), Status.stx_ino};
    }

    friend bool operator==(const FileIdentity& Left, const FileIdentity& Right) {
        return Left.Device == Right.Device && Left.Inode == Right.Inode;
    }
    friend bool operator!=(const FileIdentity& Left, const FileIdentity& Right) {
        return !(Left == Right);
    }
    friend bool operator<(const FileIdentity& Left, const FileIdentity& Right) {
        return Left.Device < Right.Device ||
               (Left.Device == Right.Device && Left.Inode < Right.Inode);
    }
};
