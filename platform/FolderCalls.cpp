#include "platform/FolderCalls.h"

#include "platform/RetriedWhileBusy.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <stdio.h> // renameat2 and RENAME_NOREPLACE: glibc's, since 2.28, for GNU sources
#include <unistd.h>

#include <utility>

namespace {

// 1980-01-02 00:00:02 UTC: a local time FAT can hold in every zone, and a day after the
// 1980-01-01 that devices without a clock give their files.
constexpr time_t kOwnEmptyFileTime = 315619202;

// A new empty file under Name, open for writing; never one that was there.
UniqueFd CreatedExclusively(int FolderFd, const std::string& Name) {
    return UniqueFd(
        openat(FolderFd, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

SystemError Checked(int Result) {
    return Result == 0 ? SystemError{} : SystemError::Last();
}

} // namespace

SystemError StatEntry(int FolderFd, const std::string& Name, struct stat& Status) {
    return Checked(fstatat(FolderFd, Name.c_str(), &Status, AT_SYMLINK_NOFOLLOW));
}

SystemError StatFromStorage(int FolderFd, const std::string& Name, unsigned Mask,
                            struct statx& Status) {
    const int flags =
        AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC | (Name.empty() ? AT_EMPTY_PATH : 0);
    return Checked(statx(FolderFd, Name.c_str(), flags, Mask, &Status));
}

SystemError UnlinkEntry(int FolderFd, const std::string& Name) {
    return RetriedWhileBusy([&] { return Checked(unlinkat(FolderFd, Name.c_str(), 0)); });
}

SystemError RemoveEmptyFolder(int FolderFd, const std::string& Name) {
    return Checked(unlinkat(FolderFd, Name.c_str(), AT_REMOVEDIR));
}

SystemError MakePrivateFolder(int FolderFd, const std::string& Name) {
    return Checked(mkdirat(FolderFd, Name.c_str(), 0700));
}

SystemError RenameWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                   const std::string& To) {
    return Checked(renameat2(FromFd, From.c_str(), ToFd, To.c_str(), RENAME_NOREPLACE));
}

SystemError RenameEntry(int FromFd, const std::string& From, int ToFd, const std::string& To) {
    return Checked(renameat(FromFd, From.c_str(), ToFd, To.c_str()));
}

SystemError LinkEntry(int FromFd, const std::string& From, int ToFd, const std::string& To) {
    return Checked(linkat(FromFd, From.c_str(), ToFd, To.c_str(), 0));
}

SystemError MakeEmptyFileToWrite(int FolderFd, const std::string& Name, UniqueFd& File) {
    UniqueFd file = CreatedExclusively(FolderFd, Name);
    if (!file.IsOpen())
        return SystemError::Last();
    // Where the storage sets no times (some FUSE servers), the file goes unmarked.
    MarkAsOwn(file.Get());
    File = std::move(file);
    return {};
}

SystemError MakeEmptyFile(int FolderFd, const std::string& Name, FileIdentity& Made) {
    UniqueFd file;
    SystemError error = MakeEmptyFileToWrite(FolderFd, Name, file);
    struct stat status {};
    if (!error.Failed() && fstat(file.Get(), &status) != 0) {
        error = SystemError::Last();
        unlinkat(FolderFd, Name.c_str(), 0);
    }
    Made = FileIdentity::Of(status);
    return error;
}

SystemError MarkAsOwn(int Fd) {
    const timespec stamp[2] = {{kOwnEmptyFileTime, 0}, {kOwnEmptyFileTime, 0}};
    return Checked(futimens(Fd, stamp));
}

bool IsMarkedAsOwn(const struct stat& Status) {
    // FAT keeps local times: a FUSE server that converts them (fusefat) gives the mark back off
    // by the zone's offset, a whole number of quarter hours within fourteen hours.
    const time_t off = Status.st_mtim.tv_sec - kOwnEmptyFileTime;
    return S_ISREG(Status.st_mode) && off % (15 * 60) == 0 && off >= -14 * 3600 && off <= 14 * 3600;
}

bool IsOwnEmptyFile(const struct stat& Status) {
    return IsMarkedAsOwn(Status) && Status.st_size == 0;
}

void RemoveOwnEmptyFile(int FolderFd, const std::string& Name) {
    struct stat status {};
    if (!StatEntry(FolderFd, Name, status).Failed() && IsOwnEmptyFile(status))
        UnlinkEntry(FolderFd, Name);
}

void RemoveEmptyEntry(int FolderFd, const std::string& Name) {
    struct stat status {};
    if (StatEntry(FolderFd, Name, status).Failed())
        return;
    if (S_ISDIR(status.st_mode))
        RemoveEmptyFolder(FolderFd, Name);
    else if (S_ISREG(status.st_mode) && status.st_size == 0)
        UnlinkEntry(FolderFd, Name);
}

SystemError MakeFreshFile(int FolderFd, const std::string& Name) {
    return CreatedExclusively(FolderFd, Name).IsOpen() ? SystemError{} : SystemError::Last();
}
