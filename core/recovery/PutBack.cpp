#include "core/recovery/PutBack.h"

#include "core/recovery/AsideNames.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystems.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/RetriedWhileBusy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// Past this many taken names the file stays where it is; the caller says where.
constexpr long kMostKeptNames = 1000000;

bool SameEntry(int LeftFd, const std::string& Left, int RightFd, const std::string& Right) {
    struct stat left {
    }, right{};
    return fstatat(LeftFd, Left.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(RightFd, Right.c_str(), &right, AT_SYMLINK_NOFOLLOW) == 0 &&
           FileIdentity::Of(left) == FileIdentity::Of(right);
}

bool LinksRefused(SystemError Error) {
    return Error.Errno == EPERM || Error.Errno == EOPNOTSUPP || Error.Errno == ENOSYS ||
           Error.Errno == EMLINK;
}

// A folder has no hard links. An empty folder made under To holds the name, which mkdir
// refuses where it is taken on every server; a rename may replace an empty folder only, so the
// folder moves onto the one just made. What else comes to stand there meanwhile makes the rename
// fail, and the placeholder goes again if it is still empty.
SystemError MoveFolderWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                       const std::string& To) {
    if (mkdirat(ToFd, To.c_str(), 0700) != 0)
        return SystemError::Last();
    if (renameat(FromFd, From.c_str(), ToFd, To.c_str()) == 0)
        return {};
    const SystemError error = SystemError::Last();
    unlinkat(ToFd, To.c_str(), AT_REMOVEDIR);
    return error;
}

// Where links are refused. A local file system honours a rename asked not to replace; a server
// may refuse to be asked, or ignore it, so the name is first checked free, from the storage,
// and the rename follows at once: a file made under To between the two is the one thing this
// can replace.
SystemError RenameOntoFreeName(int FromFd, const std::string& From, int ToFd,
                               const std::string& To) {
    const bool local = IsLocalFileSystemOf(ToFd);
    if (!local) {
        struct statx taken {};
        if (statx(ToFd, To.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_TYPE,
                  &taken) == 0)
            return {EEXIST};
        if (errno != ENOENT)
            return SystemError::Last();
    }
    const SystemError error = RenameWithoutReplacing(FromFd, From, ToFd, To);
    if (error.Errno != EINVAL || local)
        return error;
    return renameat(FromFd, From.c_str(), ToFd, To.c_str()) == 0 ? SystemError{}
                                                                 : SystemError::Last();
}

bool IsFolder(int Fd, const std::string& Name) {
    struct stat status {};
    return fstatat(Fd, Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

SystemError MoveWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                 const std::string& To) {
    if (linkat(FromFd, From.c_str(), ToFd, To.c_str(), 0) == 0) {
        // Should the old name stay, the file is back all the same: a later pass finds the same
        // file under both names and drops the hidden one.
        unlinkat(FromFd, From.c_str(), 0);
        return {};
    }
    const SystemError error = SystemError::Last();
    if (error.Errno == EEXIST) {
        // A link made just before a crash: the file is under both names already.
        if (!SameEntry(FromFd, From, ToFd, To))
            return {EEXIST};
        unlinkat(FromFd, From.c_str(), 0);
        return {};
    }
    if (!LinksRefused(error))
        return error;
    if (IsFolder(FromFd, From))
        return MoveFolderWithoutReplacing(FromFd, From, ToFd, To);
    return RenameOntoFreeName(FromFd, From, ToFd, To);
}

PutBackResult PutBackVisible(int FromFd, const std::string& From, int FolderFd,
                             const std::string& Name) {
    SystemError error =
        RetriedWhileBusy([&] { return MoveWithoutReplacing(FromFd, From, FolderFd, Name); });
    if (error.Errno != EEXIST)
        return {error, error.Failed() ? std::string() : Name};
    // Some file systems take shorter names than most (eCryptfs about 143 bytes).
    const long longest = fpathconf(FolderFd, _PC_NAME_MAX);
    const size_t longestName = longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
    for (long counter = 1; counter <= kMostKeptNames; ++counter) {
        const std::string numbered = NumberedName(Name, counter, longestName);
        error = RetriedWhileBusy(
            [&] { return MoveWithoutReplacing(FromFd, From, FolderFd, numbered); });
        if (error.Errno != EEXIST)
            return {error, error.Failed() ? std::string() : numbered};
    }
    return {{EEXIST}, {}};
}
