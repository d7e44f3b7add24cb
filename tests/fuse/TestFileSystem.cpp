// A FUSE file system of the tests' own: it passes every call through to a backing folder, and
// can behave as the file systems users keep their photos on do.
//   vostrane-test-fs BACKING MOUNTPOINT [options]
//     --refuse-rename-flags   renames with flags fail with EINVAL (NFS, sshfs, many FUSE servers)
//     --ignore-rename-flags   renames with flags replace what they find (a server that sends
//                             every rename as "replace if exists")
//     --refuse-links          hard links fail with EPERM
//     --read-only             mounted read-only, as a card whose write-protect switch is set
//     --stamp-rename-times    a rename stamps the moved entry's modification time, as FAT does
//     --busy-open-renames     renaming a file that is open fails with EBUSY, as SMB servers do
//     --hang NAME             reads of the file NAME never return
//     --sftp-times            times as an SFTP server gives them (sshfs): whole seconds, and
//                             the change time is the modification time
//     --fail-reads NAME       reads of the file NAME fail with EIO, as a bad sector does
//     --grown NAME:BYTES      the file NAME says it holds BYTES fewer than it gives, as a file
//                             that grew since it was opened (a video still being copied)
//     --client-inodes         inode numbers are the client's own node numbers, which follow the
//                             names this client knows, as sshfs and smbnetfs give them: a file
//                             renamed onto a name on the server keeps that name's number here
//     --fail-listing-after N  a read of the root's entries past the first N fails with EIO, as
//                             a network client does when its server goes away mid-listing
//     --disk SEEK_US:US_PER_MIB
//                             reads pay a head movement whenever they do not follow the last
//                             read of the same file, and a cost per MiB, one at a time: a
//                             spinning disk, behind the page cache (kept between opens)
//     --refused-rename-drops-source
//                             a rename the server refuses (a refused name, no room) has
//                             already removed its source, as fusefat's does
//     --refuse-non-ascii      making or renaming onto a name with a byte beyond ASCII fails with
//                             EPERM, as FAT through fusefat does; such names already there work
//     --replace-by-removal    a rename onto an existing entry removes it, pauses, then renames,
//                             as smbnetfs emulates a replacing rename: the name is free between
//     --renames-empty-folders a folder renamed arrives empty, its files lost, as on fusefat
//     --room BYTES            a nearly full card with BYTES left at the mount (what the backing
//                             folder holds costs nothing): data, folders and names take clusters
//                             (Room.h) and ENOSPC comes when none is left; empty files are free
//                             while their folder has entries left; removing gives room back;
//                             statfs tells the room; SIGUSR1 spends what is left
//     --vanish-after COUNT[:CALL]
//                             the server ends once it has made COUNT calls that change the
//                             storage (of the kind CALL only: rename, mkdir, unlink, write...),
//                             before answering the last: the kernel then fails every call with
//                             ENOTCONN, as when a card is pulled out
//     --longest-name N[:OUTAGE_MS]
//                             names longer than N bytes fail with EIO, while statfs and pathconf
//                             say 4096, as smbnetfs over a server's folder; for OUTAGE_MS after,
//                             every call by name fails with EIO too, as smbnetfs's does for three
//                             seconds (calls on open files go on)
// It runs in the foreground until unmounted or killed.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include "tests/fuse/Room.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Behaviour {
    bool refuseRenameFlags = false;
    bool ignoreRenameFlags = false;
    bool refuseLinks = false;
    bool readOnly = false;
    bool stampRenameTimes = false;
    bool busyOpenRenames = false;
    bool sftpTimes = false;
    bool clientInodes = false;
    std::string hangName;
    std::string failingName;
    std::string grownName;
    off_t grownBy = 0;
    long listedBeforeFailure = -1; // listings never fail when negative
    long seekMicroseconds = -1;    // no disk model when negative
    long microsecondsPerMiB = 0;
    bool refusedRenameDropsSource = false;
    bool refuseNonAscii = false;
    bool replaceByRemoval = false;
    bool renamesEmptyFolders = false;
    long vanishAfter = 0;      // never when 0
    std::string vanishingCall; // any call that changes the storage when empty
    size_t longestName = 0;    // the backing folder's own limit when 0
    long outageMilliseconds = 0;
};

Behaviour behaviour;
int backing = -1;
std::string backingPath;
std::unique_ptr<Room> room; // no room counted when null

// The backing folder's own name for a path of the mount.
std::string Relative(const char* Path) {
    return Path[1] == '\0' ? std::string(".") : std::string(Path + 1);
}

int Result(int Status) {
    return Status < 0 ? -errno : Status;
}

// The last name of a path of the mount, and the backing folder's name for its folder.
std::string LastName(const char* Path) {
    return std::strrchr(Path, '/') + 1;
}

std::string FolderOf(const char* Path) {
    const char* slash = std::strrchr(Path, '/');
    return slash == Path ? std::string(".") : std::string(Path + 1, slash);
}

bool Exists(const std::string& Relative) {
    struct stat status {};
    return fstatat(backing, Relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int NonAsciiRefusal(const char* Path) {
    if (!behaviour.refuseNonAscii)
        return 0;
    for (const char byte : LastName(Path))
        if (static_cast<unsigned char>(byte) >= 0x80)
            return -EPERM;
    return 0;
}

// When the last refused long name puts every call by name out until, in steady nanoseconds.
std::atomic<long long> outageEnd{0};

long long SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int LongNameRefusal(const char* Path) {
    if (behaviour.longestName == 0 || LastName(Path).size() <= behaviour.longestName)
        return 0;
    outageEnd = SteadyNow() + behaviour.outageMilliseconds * 1000000LL;
    return -EIO;
}

bool InOutage() {
    return SteadyNow() < outageEnd;
}

int NameRefusal(const char* Path) {
    const int tooLong = LongNameRefusal(Path);
    return tooLong != 0 ? tooLong : NonAsciiRefusal(Path);
}

// A new entry Path, made by Make where its name is allowed and the room has what it needs.
int MakeEntry(const char* Path, bool Folder, const std::function<int()>& Make) {
    if (const int refused = NameRefusal(Path))
        return refused;
    if (room == nullptr)
        return Make();
    std::lock_guard<std::mutex> lock(room->Lock());
    if (Folder && !room->TakeFolder())
        return -ENOSPC;
    if (!room->TakeName(backing, FolderOf(Path), LastName(Path))) {
        if (Folder)
            room->GiveBack({0, 1});
        return -ENOSPC;
    }
    return Make();
}

// Removes the entry Relative (Flags as unlinkat's), giving back the room it held.
int RemoveEntry(const std::string& Relative, int Flags) {
    if (room == nullptr)
        return Result(unlinkat(backing, Relative.c_str(), Flags));
    std::lock_guard<std::mutex> lock(room->Lock());
    const Room::Held held = room->HeldBy(backing, Relative);
    const int result = Result(unlinkat(backing, Relative.c_str(), Flags));
    if (result == 0)
        room->GiveBack(held);
    return result;
}

// The calls counted towards the server's end, by kind.
std::atomic<long> changesMade{0};

void VanishIfDue(const char* Call) {
    if (behaviour.vanishAfter == 0 || Call == nullptr)
        return;
    if (!behaviour.vanishingCall.empty() && behaviour.vanishingCall != Call)
        return;
    if (++changesMade >= behaviour.vanishAfter)
        _exit(0);
}

// The one head of the simulated disk: where the last read ended.
std::mutex headMutex;
ino_t headFile = 0;
off_t headOffset = -1;

void PayForRead(ino_t File, off_t Offset, size_t Size) {
    if (behaviour.seekMicroseconds < 0)
        return;
    std::lock_guard<std::mutex> lock(headMutex);
    long cost = static_cast<long>(Size * behaviour.microsecondsPerMiB / (1024 * 1024));
    if (File != headFile || Offset != headOffset)
        cost += behaviour.seekMicroseconds;
    std::this_thread::sleep_for(std::chrono::microseconds(cost));
    headFile = File;
    headOffset = Offset + static_cast<off_t>(Size);
}

// How many times each backing file is open through the mount, by inode.
std::mutex openMutex;
std::map<ino_t, int> openCount;

void CountOpen(int Fd, int Change) {
    struct stat status {};
    if (!behaviour.busyOpenRenames || fstat(Fd, &status) != 0)
        return;
    std::lock_guard<std::mutex> lock(openMutex);
    if ((openCount[status.st_ino] += Change) <= 0)
        openCount.erase(status.st_ino);
}

bool IsOpen(const std::string& Relative) {
    struct stat status {};
    if (fstatat(backing, Relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    std::lock_guard<std::mutex> lock(openMutex);
    return openCount.count(status.st_ino) != 0;
}

void HangForever() {
    static std::mutex never;
    static std::condition_variable wakes;
    std::unique_lock<std::mutex> lock(never);
    wakes.wait(lock, [] { return false; });
}

void* Init(fuse_conn_info*, fuse_config* Config) {
    // The backing files' inode numbers, so that identity checks see through, unless told.
    Config->use_ino = behaviour.clientInodes ? 0 : 1;
    Config->hard_remove = 1; // an open file that is unlinked goes, as on a disk
    Config->entry_timeout = 0;
    Config->attr_timeout = 0;
    Config->negative_timeout = 0;
    return nullptr;
}

int GetAttr(const char* Path, struct stat* Status, fuse_file_info* File) {
    // An open file's attributes come from its descriptor, which an outage spares.
    if (File == nullptr && InOutage())
        return -EIO;
    if (File == nullptr)
        if (const int refused = LongNameRefusal(Path))
            return refused;
    const int result =
        File != nullptr
            ? Result(fstat(static_cast<int>(File->fh), Status))
            : Result(fstatat(backing, Relative(Path).c_str(), Status, AT_SYMLINK_NOFOLLOW));
    if (result == 0 && !behaviour.grownName.empty() && Path != nullptr &&
        Relative(Path) == behaviour.grownName)
        Status->st_size = std::max<off_t>(0, Status->st_size - behaviour.grownBy);
    if (result == 0 && behaviour.sftpTimes) {
        Status->st_atim.tv_nsec = 0;
        Status->st_mtim.tv_nsec = 0;
        Status->st_ctim = Status->st_mtim;
    }
    return result;
}

int ReadLink(const char* Path, char* Buffer, size_t Size) {
    const ssize_t got = readlinkat(backing, Relative(Path).c_str(), Buffer, Size - 1);
    if (got < 0)
        return -errno;
    Buffer[got] = '\0';
    return 0;
}

int MakeFolder(const char* Path, mode_t Mode) {
    return MakeEntry(Path, true,
                     [&] { return Result(mkdirat(backing, Relative(Path).c_str(), Mode)); });
}

int MakeNode(const char* Path, mode_t Mode, dev_t Device) {
    return MakeEntry(Path, false, [&] {
        return Result(mknodat(backing, Relative(Path).c_str(), Mode, Device));
    });
}

int Unlink(const char* Path) {
    return RemoveEntry(Relative(Path), 0);
}

int RemoveFolder(const char* Path) {
    return RemoveEntry(Relative(Path), AT_REMOVEDIR);
}

int SymbolicLink(const char* Target, const char* Path) {
    return MakeEntry(Path, false,
                     [&] { return Result(symlinkat(Target, backing, Relative(Path).c_str())); });
}

int DropSourceIfTold(const char* From, int Refusal) {
    if (!behaviour.refusedRenameDropsSource)
        return Refusal;
    struct stat status {};
    if (fstatat(backing, Relative(From).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Refusal;
    if (S_ISDIR(status.st_mode)) {
        std::error_code ignored;
        std::filesystem::remove_all(backingPath + "/" + Relative(From), ignored);
    } else {
        RemoveEntry(Relative(From), 0);
    }
    return Refusal;
}

void RemoveTargetFirst(const char* To) {
    struct stat status {};
    if (fstatat(backing, Relative(To).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    RemoveEntry(Relative(To), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A rename whose new name takes entries the room may lack; what it replaces gives room back.
int RenameInRoom(const char* From, const char* To, unsigned int Flags) {
    const auto rename = [&] {
        return Result(
            renameat2(backing, Relative(From).c_str(), backing, Relative(To).c_str(), Flags));
    };
    if (room == nullptr)
        return rename();
    std::lock_guard<std::mutex> lock(room->Lock());
    const bool replaces = Exists(Relative(To));
    if (!replaces && !room->TakeName(backing, FolderOf(To), LastName(To)))
        return -ENOSPC;
    const Room::Held held = replaces ? room->HeldBy(backing, Relative(To)) : Room::Held{};
    const int result = rename();
    if (result == 0)
        room->GiveBack(held);
    return result;
}

void EmptyMovedFolder(const char* To) {
    const std::filesystem::path moved = backingPath + "/" + Relative(To);
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(moved, ignored)))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(moved, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

int Rename(const char* From, const char* To, unsigned int Flags) {
    if (Flags != 0 && behaviour.refuseRenameFlags)
        return -EINVAL;
    if (behaviour.ignoreRenameFlags)
        Flags = 0;
    if (behaviour.busyOpenRenames && IsOpen(Relative(From)))
        return -EBUSY;
    if (const int refused = NameRefusal(To))
        return DropSourceIfTold(From, refused);
    if (behaviour.replaceByRemoval && Flags == 0)
        RemoveTargetFirst(To);
    const int result = RenameInRoom(From, To, Flags);
    if (result == -ENOSPC)
        return DropSourceIfTold(From, result);
    if (result == 0 && behaviour.stampRenameTimes) {
        const timespec stamp[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        utimensat(backing, Relative(To).c_str(), stamp, AT_SYMLINK_NOFOLLOW);
    }
    if (result == 0 && behaviour.renamesEmptyFolders)
        EmptyMovedFolder(To);
    return result;
}

int Link(const char* From, const char* To) {
    if (behaviour.refuseLinks)
        return -EPERM;
    return MakeEntry(To, false, [&] {
        return Result(linkat(backing, Relative(From).c_str(), backing, Relative(To).c_str(), 0));
    });
}

int ChangeMode(const char* Path, mode_t Mode, fuse_file_info*) {
    return Result(fchmodat(backing, Relative(Path).c_str(), Mode, 0));
}

int ChangeOwner(const char* Path, uid_t Owner, gid_t Group, fuse_file_info*) {
    return Result(fchownat(backing, Relative(Path).c_str(), Owner, Group, AT_SYMLINK_NOFOLLOW));
}

// Sets the size of the open file Fd to Size, where the room allows it.
int Resize(int Fd, off_t Size) {
    if (room == nullptr)
        return Result(ftruncate(Fd, Size));
    std::lock_guard<std::mutex> lock(room->Lock());
    struct stat status {};
    if (fstat(Fd, &status) != 0)
        return -errno;
    if (!room->Resize(status.st_size, Size))
        return -ENOSPC;
    const int result = Result(ftruncate(Fd, Size));
    if (result != 0)
        room->Resize(Size, status.st_size);
    return result;
}

int Truncate(const char* Path, off_t Size, fuse_file_info* File) {
    if (File != nullptr)
        return Resize(static_cast<int>(File->fh), Size);
    const int fd = openat(backing, Relative(Path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int result = Resize(fd, Size);
    close(fd);
    return result;
}

int SetTimes(const char* Path, const timespec Times[2], fuse_file_info*) {
    return Result(utimensat(backing, Relative(Path).c_str(), Times, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* Path, fuse_file_info* File) {
    const int fd = openat(backing, Relative(Path).c_str(), File->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    File->fh = static_cast<uint64_t>(fd);
    CountOpen(fd, 1);
    // The page cache outlives each open, as a disk's does.
    File->keep_cache = behaviour.seekMicroseconds >= 0 ? 1 : 0;
    // Reads past the size said reach the server only when they bypass the page cache.
    File->direct_io = !behaviour.grownName.empty() && Relative(Path) == behaviour.grownName;
    return 0;
}

int Create(const char* Path, mode_t Mode, fuse_file_info* File) {
    return MakeEntry(Path, false, [&] {
        const int fd = openat(backing, Relative(Path).c_str(), File->flags, Mode);
        if (fd < 0)
            return -errno;
        File->fh = static_cast<uint64_t>(fd);
        CountOpen(fd, 1);
        return 0;
    });
}

int Read(const char* Path, char* Buffer, size_t Size, off_t Offset, fuse_file_info* File) {
    // An open file whose last name went has no path.
    if (Path != nullptr && !behaviour.hangName.empty() && Relative(Path) == behaviour.hangName)
        HangForever();
    if (Path != nullptr && !behaviour.failingName.empty() &&
        Relative(Path) == behaviour.failingName)
        return -EIO;
    struct stat status {};
    fstat(static_cast<int>(File->fh), &status);
    PayForRead(status.st_ino, Offset, Size);
    const ssize_t got = pread(static_cast<int>(File->fh), Buffer, Size, Offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int WriteInRoom(int Fd, const char* Buffer, size_t Size, off_t Offset) {
    std::lock_guard<std::mutex> lock(room->Lock());
    struct stat status {};
    if (fstat(Fd, &status) != 0)
        return -errno;
    const off_t grown = std::max(status.st_size, Offset + static_cast<off_t>(Size));
    if (!room->Resize(status.st_size, grown))
        return -ENOSPC;
    const ssize_t put = pwrite(Fd, Buffer, Size, Offset);
    struct stat after {};
    fstat(Fd, &after);
    room->Resize(grown, after.st_size);
    return put < 0 ? -errno : static_cast<int>(put);
}

int Write(const char*, const char* Buffer, size_t Size, off_t Offset, fuse_file_info* File) {
    if (room != nullptr)
        return WriteInRoom(static_cast<int>(File->fh), Buffer, Size, Offset);
    const ssize_t put = pwrite(static_cast<int>(File->fh), Buffer, Size, Offset);
    return put < 0 ? -errno : static_cast<int>(put);
}

int StatFs(const char* Path, struct statvfs* Status) {
    const int fd = openat(backing, Relative(Path).c_str(), O_RDONLY | O_CLOEXEC | O_PATH);
    if (fd < 0)
        return -errno;
    const int result = Result(fstatvfs(fd, Status));
    close(fd);
    if (result == 0 && behaviour.longestName != 0)
        Status->f_namemax = 4096;
    if (result == 0 && room != nullptr) {
        std::lock_guard<std::mutex> lock(room->Lock());
        room->Describe(Status);
    }
    return result;
}

int Release(const char*, fuse_file_info* File) {
    CountOpen(static_cast<int>(File->fh), -1);
    close(static_cast<int>(File->fh));
    return 0;
}

int Sync(const char*, int DataOnly, fuse_file_info* File) {
    const int fd = static_cast<int>(File->fh);
    return Result(DataOnly ? fdatasync(fd) : fsync(fd));
}

int ReadFolder(const char* Path, void* Buffer, fuse_fill_dir_t Fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    const int fd = openat(backing, Relative(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* folder = fdopendir(fd);
    if (folder == nullptr) {
        close(fd);
        return -errno;
    }
    while (const dirent* entry = readdir(folder)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (Fill(Buffer, entry->d_name, &status, 0, static_cast<fuse_fill_dir_flags>(0)))
            break;
    }
    closedir(folder);
    return 0;
}

// Entries served with their offsets, so that the kernel asks again from where it stopped: the
// request that reaches the N-th entry of the root fails, after the earlier ones were delivered.
int ReadFolderFailingAfter(const char* Path, void* Buffer, fuse_fill_dir_t Fill, off_t Offset,
                           fuse_file_info* File, fuse_readdir_flags Flags) {
    if (std::strcmp(Path, "/") != 0)
        return ReadFolder(Path, Buffer, Fill, Offset, File, Flags);
    if (Offset >= behaviour.listedBeforeFailure)
        return -EIO;
    DIR* folder = fdopendir(openat(backing, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder == nullptr)
        return -errno;
    off_t index = 0;
    while (const dirent* entry = readdir(folder)) {
        if (index++ < Offset)
            continue;
        if (index > behaviour.listedBeforeFailure)
            break;
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (Fill(Buffer, entry->d_name, &status, index, static_cast<fuse_fill_dir_flags>(0)))
            break;
    }
    closedir(folder);
    return 0;
}

int Access(const char* Path, int Mode) {
    return Result(faccessat(backing, Relative(Path).c_str(), Mode, 0));
}

bool ParseDisk(const char* Text) {
    return std::sscanf(Text, "%ld:%ld", &behaviour.seekMicroseconds,
                       &behaviour.microsecondsPerMiB) == 2;
}

bool ParseGrown(const std::string& Text) {
    const size_t colon = Text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    behaviour.grownName = Text.substr(0, colon);
    behaviour.grownBy = std::atoll(Text.c_str() + colon + 1);
    return behaviour.grownBy > 0;
}

bool ParseVanishing(const char* Text) {
    char call[32] = "";
    const int read = std::sscanf(Text, "%ld:%31s", &behaviour.vanishAfter, call);
    behaviour.vanishingCall = call;
    return read >= 1 && behaviour.vanishAfter > 0;
}

bool ParseLongestName(const char* Text) {
    return std::sscanf(Text, "%zu:%ld", &behaviour.longestName, &behaviour.outageMilliseconds) >=
               1 &&
           behaviour.longestName > 0;
}

void SpendTheRoom(int) {
    room->AskToFill();
}

// A call of the storage: by name, it fails while a long name keeps the server out; when Call
// names it, it counts towards the server's end.
template <auto Operation, const char* Call, bool ByName> struct Served;

template <typename... Arguments, int (*Operation)(Arguments...), const char* Call, bool ByName>
struct Served<Operation, Call, ByName> {
    static int Serve(Arguments... Values) {
        if (ByName && InOutage())
            return -EIO;
        const int result = Operation(Values...);
        VanishIfDue(Call);
        return result;
    }
};

constexpr char kMkdir[] = "mkdir";
constexpr char kMknod[] = "mknod";
constexpr char kCreate[] = "create";
constexpr char kUnlink[] = "unlink";
constexpr char kRmdir[] = "rmdir";
constexpr char kSymlink[] = "symlink";
constexpr char kRename[] = "rename";
constexpr char kLink[] = "link";
constexpr char kChmod[] = "chmod";
constexpr char kChown[] = "chown";
constexpr char kTruncate[] = "truncate";
constexpr char kUtimens[] = "utimens";
constexpr char kWrite[] = "write";

bool SetFlag(const std::string& Option) {
    const std::pair<const char*, bool*> flags[] = {
        {"--refuse-rename-flags", &behaviour.refuseRenameFlags},
        {"--ignore-rename-flags", &behaviour.ignoreRenameFlags},
        {"--refuse-links", &behaviour.refuseLinks},
        {"--read-only", &behaviour.readOnly},
        {"--stamp-rename-times", &behaviour.stampRenameTimes},
        {"--busy-open-renames", &behaviour.busyOpenRenames},
        {"--sftp-times", &behaviour.sftpTimes},
        {"--client-inodes", &behaviour.clientInodes},
        {"--refused-rename-drops-source", &behaviour.refusedRenameDropsSource},
        {"--refuse-non-ascii", &behaviour.refuseNonAscii},
        {"--replace-by-removal", &behaviour.replaceByRemoval},
        {"--renames-empty-folders", &behaviour.renamesEmptyFolders},
    };
    for (const auto& [name, flag] : flags)
        if (Option == name) {
            *flag = true;
            return true;
        }
    return false;
}

// An option followed by its value; false when Option takes none or Value does not parse.
bool SetValue(const std::string& Option, const char* Value) {
    if (Option == "--hang")
        behaviour.hangName = Value;
    else if (Option == "--fail-reads")
        behaviour.failingName = Value;
    else if (Option == "--fail-listing-after")
        behaviour.listedBeforeFailure = std::atol(Value);
    else if (Option == "--room")
        room = std::make_unique<Room>(std::atoll(Value));
    else
        return (Option == "--grown" && ParseGrown(Value)) ||
               (Option == "--disk" && ParseDisk(Value)) ||
               (Option == "--vanish-after" && ParseVanishing(Value)) ||
               (Option == "--longest-name" && ParseLongestName(Value));
    return true;
}

bool ParseOptions(int Count, char** Arguments) {
    for (int i = 3; i < Count; ++i) {
        if (SetFlag(Arguments[i]))
            continue;
        if (i + 1 < Count && SetValue(Arguments[i], Arguments[i + 1])) {
            ++i;
            continue;
        }
        std::fprintf(stderr, "unknown option %s\n", Arguments[i]);
        return false;
    }
    return true;
}

fuse_operations Operations() {
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readlink = Served<ReadLink, nullptr, true>::Serve;
    operations.mknod = Served<MakeNode, kMknod, true>::Serve;
    operations.mkdir = Served<MakeFolder, kMkdir, true>::Serve;
    operations.unlink = Served<Unlink, kUnlink, true>::Serve;
    operations.rmdir = Served<RemoveFolder, kRmdir, true>::Serve;
    operations.symlink = Served<SymbolicLink, kSymlink, true>::Serve;
    operations.rename = Served<Rename, kRename, true>::Serve;
    operations.link = Served<Link, kLink, true>::Serve;
    operations.chmod = Served<ChangeMode, kChmod, true>::Serve;
    operations.chown = Served<ChangeOwner, kChown, true>::Serve;
    operations.truncate = Served<Truncate, kTruncate, true>::Serve;
    operations.utimens = Served<SetTimes, kUtimens, true>::Serve;
    operations.open = Served<Open, nullptr, true>::Serve;
    operations.create = Served<Create, kCreate, true>::Serve;
    operations.read = Read;
    operations.write = Served<Write, kWrite, false>::Serve;
    operations.statfs = StatFs;
    operations.release = Release;
    operations.fsync = Sync;
    operations.readdir = behaviour.listedBeforeFailure >= 0
                             ? Served<ReadFolderFailingAfter, nullptr, true>::Serve
                             : Served<ReadFolder, nullptr, true>::Serve;
    operations.access = Served<Access, nullptr, true>::Serve;
    return operations;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT [options]\n", argv[0]);
        return 2;
    }
    if (!ParseOptions(argc, argv))
        return 2;
    backing = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0) {
        std::perror(argv[1]);
        return 1;
    }
    backingPath = std::filesystem::absolute(argv[1]).string();
    if (room != nullptr)
        signal(SIGUSR1, SpendTheRoom);

    fuse_operations operations = Operations();

    // Every user may use it, and the kernel checks permissions as on a disk.
    std::vector<char*> fuseArguments = {argv[0], argv[2], const_cast<char*>("-f"),
                                        const_cast<char*>("-o"),
                                        const_cast<char*>("default_permissions,allow_other")};
    if (behaviour.readOnly) {
        fuseArguments.push_back(const_cast<char*>("-o"));
        fuseArguments.push_back(const_cast<char*>("ro"));
    }
    // The disk's one queue: requests are served in the order they come, as one thread takes
    // them, rather than in whatever order several threads reach the head.
    if (behaviour.seekMicroseconds >= 0)
        fuseArguments.push_back(const_cast<char*>("-s"));
    return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations,
                     nullptr);
}
