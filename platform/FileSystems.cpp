#include "platform/FileSystems.h"

#include <sys/vfs.h>

#include <algorithm>
#include <iterator>

namespace {

// statfs f_type values of local file systems (linux/magic.h and the file systems' own sources).
constexpr uint64_t kTmpfs = 0x01021994;
constexpr uint64_t kRamfs = 0x858458F6;

constexpr uint64_t kLocalFileSystems[] = {
    0xEF53,     // ext2, ext3, ext4
    0x58465342, // xfs
    0x9123683E, // btrfs
    kTmpfs,     kRamfs,
    0xF2F52010, // f2fs
    0x4D44,     // vfat, msdos
    0x2011BAB0, // exfat
    0x5346544E, // ntfs, ntfs3
    0x3153464A, // jfs
    0x52654973, // reiserfs
    0x3434,     // nilfs2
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

bool KeepsFilesInMemory(int Fd) {
    const uint64_t type = TypeOf(Fd);
    return type == kTmpfs || type == kRamfs;
}
