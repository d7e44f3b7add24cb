#include "platform/FileSystems.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <iterator>

namespace {

// statfs f_type values of local file systems: linux/magic.h's, and the file systems' own sources
// for those it leaves out.
constexpr uint64_t kLocalFileSystems[] = {
    EXT4_SUPER_MAGIC, // ext2, ext3, ext4
    XFS_SUPER_MAGIC,
    BTRFS_SUPER_MAGIC,
    TMPFS_MAGIC,
    RAMFS_MAGIC,
    F2FS_SUPER_MAGIC,
    MSDOS_SUPER_MAGIC, // vfat, msdos
    EXFAT_SUPER_MAGIC,
    REISERFS_SUPER_MAGIC,
    NILFS_SUPER_MAGIC,
    0x5346544E, // ntfs, ntfs3
    0x3153464A, // jfs
    0xCA451A4E, // bcachefs
    0x2FC12FC1, // zfs
    0x4244,     // hfs
    0x482B,     // hfsplus
};

// 0 when it cannot be told.
uint64_t TypeOf(int Fd) {
    struct statfs status {};
    if (fstatfs(Fd, &status) != 0)
        return 0;
    return static_cast<uint64_t>(status.f_type) & 0xFFFFFFFFu;
}

} // namespace

bool IsLocalFileSystem(uint64_t FileSystemType) {
    return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems), FileSystemType) !=
           std::end(kLocalFileSystems);
}

bool IsLocalFileSystemOf(int Fd) {
    return IsLocalFileSystem(TypeOf(Fd));
}

bool KeepsFileIdentities(int Fd) {
    const uint64_t type = TypeOf(Fd);
    return IsLocalFileSystem(type) && type != MSDOS_SUPER_MAGIC && type != EXFAT_SUPER_MAGIC;
}

bool KeepsFilesInMemory(int Fd) {
    const uint64_t type = TypeOf(Fd);
    return type == TMPFS_MAGIC || type == RAMFS_MAGIC;
}
