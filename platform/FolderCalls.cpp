#include "platform/FolderCalls.h"

#include "platform/RetriedWhileBusy.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <stdio.h> // renameat2 and RENAME_NOREPLACE: glibc's, since 2.28, for GNU sources
#include <unistd.h>

namespace {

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

SystemError MakeEmptyFile(int FolderFd, const std::string& Name, FileIdentity& Made) {
    const UniqueFd file(
        openat(FolderFd, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsOpen())
        return SystemError::Last();
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        const SystemError error = SystemError::Last();
        unlinkat(FolderFd, Name.c_str(), 0);
        return error;
    }
    Made = FileIdentity::Of(status);
    return {};
}
