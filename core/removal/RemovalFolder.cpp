#include "core/removal/RemovalFolder.h"

#include "core/recovery/AsideNames.h"
#include "core/removal/FolderChangedError.h"
#include "platform/FileSystems.h"
#include "platform/FolderPath.h"
#include "platform/RenameWithoutReplacing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A name already taken in the folder, or a subfolder that another pass's recovery locked first,
// makes the pass try another name; this many at most.
constexpr int kAsideFolderTries = 16;

// Well within the quiet time after which a recovery takes a subfolder for a leftover.
constexpr std::chrono::seconds kMarkInterval(60);

FolderChangedError FolderGone(const std::string& Path, int ErrorCode) {
    const bool gone = ErrorCode == ENOENT || ErrorCode == ENOTDIR;
    return FolderChangedError(gone ? FolderChangedError::Why::Gone
                                   : FolderChangedError::Why::Unreadable,
                              Path, ErrorCode);
}

// True when Name in the folder open as FolderFd is still the subfolder open as Fd: another
// instance's recovery may have taken an empty one away before it was locked.
bool StillNamed(int FolderFd, const std::string& Name, int Fd) {
    struct stat named {
    }, open{};
    return fstatat(FolderFd, Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(Fd, &open) == 0 && open.st_nlink > 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

} // namespace

RemovalFolder::RemovalFolder(const std::string& Path, LeaseRequest Lease)
    : m_path(Path), m_lease(Lease) {
    m_fd = open(FolderOrRoot(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_openError = errno;
    else
        m_leasesProve = IsLocalFileSystemOf(m_fd);
}

RemovalFolder::~RemovalFolder() {
    if (m_asideFd >= 0) {
        // Fails, and keeps the subfolder for a later pass to empty, when a copy stayed in it.
        unlinkat(m_fd, m_asideName.c_str(), AT_REMOVEDIR);
        close(m_asideFd);
    }
    if (m_fd >= 0)
        close(m_fd);
}

void RemovalFolder::RequireFolder(const FolderIdentity& Scanned) const {
    if (m_fd < 0)
        throw FolderGone(m_path, m_openError);
    const FolderIdentity now = IdentityOf(m_fd);
    if (now.Error != 0)
        throw FolderGone(m_path, now.Error);
    if (!SameFolder(now, Scanned))
        throw FolderChangedError(FolderChangedError::Why::Replaced, m_path);
}

int RemovalFolder::StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks) {
    if (m_fd < 0)
        return m_openError;
    return fstatat(m_fd, Name.c_str(), &Status, FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                            : errno;
}

std::unique_ptr<ReadOnlyFile> RemovalFolder::OpenFile(const std::string& Name) {
    return std::make_unique<ReadOnlyFile>(m_fd, Name, m_path + "/" + Name, m_lease);
}

int RemovalFolder::AsideFd() {
    if (m_asideFd >= 0)
        return m_asideFd;
    if (m_fd < 0) {
        errno = m_openError;
        return -1;
    }
    for (int tries = 0; tries < kAsideFolderTries; ++tries) {
        const std::string name = PassFolderName();
        if (mkdirat(m_fd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        const int fd = openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Held while the pass lasts, so that another instance's recovery leaves the subfolder
        // alone. A file system without locks proceeds without; a subfolder locked first by a
        // recovery is left to it.
        if ((flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
            !StillNamed(m_fd, name, fd)) {
            close(fd);
            continue;
        }
        m_asideName = name;
        m_asideFd = fd;
        return m_asideFd;
    }
    errno = EEXIST;
    return -1;
}

void RemovalFolder::MarkAtWork() {
    const auto now = std::chrono::steady_clock::now();
    if (m_asideFd < 0 || now - m_lastMarked < kMarkInterval)
        return;
    m_lastMarked = now;
    futimens(m_asideFd, nullptr);
}

int RemovalFolder::MoveAside(const std::string& Name) {
    const int aside = AsideFd();
    if (aside < 0)
        return errno;
    // Only this pass moves files into its subfolder, whose name no other process could know:
    // nothing stands under Name there but a copy this pass could not put back, which no file
    // system may be trusted not to replace. Otherwise, where the file system refuses to be
    // asked not to replace, a plain rename is as safe.
    struct stat stranded {};
    if (fstatat(aside, Name.c_str(), &stranded, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    const int error = RenameWithoutReplacing(m_fd, Name, aside, Name);
    if (error != EINVAL)
        return error;
    return renameat(m_fd, Name.c_str(), aside, Name.c_str()) == 0 ? 0 : errno;
}

int RemovalFolder::StatAside(const std::string& Name, struct stat& Status) {
    if (m_asideFd < 0)
        return ENOENT;
    return fstatat(m_asideFd, Name.c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int RemovalFolder::RemoveAside(const std::string& Name) {
    if (m_asideFd < 0)
        return ENOENT;
    return unlinkat(m_asideFd, Name.c_str(), 0) == 0 ? 0 : errno;
}

PutBackResult RemovalFolder::PutBack(const std::string& Name) {
    if (m_asideFd < 0)
        return {ENOENT, {}};
    return PutBackVisible(m_asideFd, Name, m_fd, Name);
}

std::string RemovalFolder::AsidePath(const std::string& Name) const {
    return m_asideName + "/" + Name;
}
