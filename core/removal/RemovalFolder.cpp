#include "core/removal/RemovalFolder.h"

#include "core/recovery/AsideNames.h"
#include "core/removal/FolderChangedError.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystems.h"
#include "platform/FolderPath.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/RetriedWhileBusy.h"
#include "platform/WriteProtection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A name already taken in the folder, or a subfolder that another pass's recovery locked first,
// makes the pass try another name; this many at most.
constexpr int kAsideFolderTries = 16;

FolderChangedError FolderGone(const std::string& Path, SystemError Error) {
    const bool gone = Error.Errno == ENOENT || Error.Errno == ENOTDIR;
    return FolderChangedError(
        gone ? FolderChangedError::Why::Gone : FolderChangedError::Why::Unreadable, Path, Error);
}

// True when Name in the folder open as FolderFd is still the subfolder open as Fd, as the storage
// has it now: another instance's recovery may have taken an empty one away before it was
// locked, or another machine's taken it for an interrupted pass's.
bool StillNamed(int FolderFd, const std::string& Name, int Fd) {
    struct statx named {
    }, open{};
    constexpr unsigned kIdentity = STATX_INO | STATX_NLINK;
    return statx(FolderFd, Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, kIdentity,
                 &named) == 0 &&
           statx(Fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kIdentity, &open) == 0 &&
           open.stx_nlink > 0 && FileIdentity::Of(named) == FileIdentity::Of(open);
}

// A pass at work shows it by a change that the storage stamps with its own clock: an entry made
// and removed in the subfolder (setting the times from here would use this machine's clock).
void MarkAtWork(int AsideFd) {
    if (mkdirat(AsideFd, AtWorkMarkName().c_str(), 0700) == 0)
        unlinkat(AsideFd, AtWorkMarkName().c_str(), AT_REMOVEDIR);
}

// Whether Name in the folder open as FolderFd leads to the entry Compared (the same file, of the
// same type), as the storage says now: ENOENT when it leads elsewhere.
SystemError NameLeadsTo(int FolderFd, const std::string& Name, const struct stat& Compared) {
    struct statx now {};
    if (statx(FolderFd, Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
              STATX_TYPE | STATX_INO, &now) != 0)
        return SystemError::Last();
    if (FileIdentity::Of(now) != FileIdentity::Of(Compared) ||
        (now.stx_mode & S_IFMT) != (Compared.st_mode & S_IFMT))
        return {ENOENT};
    return {};
}

} // namespace

RemovalFolder::RemovalFolder(const std::string& Path, LeaseRequest Lease,
                             std::chrono::milliseconds AtWorkInterval)
    : m_path(Path), m_lease(Lease), m_atWorkInterval(AtWorkInterval) {
    m_fd.Reset(open(FolderOrRoot(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_fd.IsOpen())
        m_openError = SystemError::Last();
    else
        m_local = IsLocalFileSystemOf(m_fd.Get());
}

RemovalFolder::~RemovalFolder() {
    if (m_asideFd.IsOpen()) {
        m_atWork.reset();
        // Fails, and keeps the subfolder for a later pass to empty, when a copy stayed in it.
        unlinkat(m_fd.Get(), m_asideName.c_str(), AT_REMOVEDIR);
        ForgetAsideFolder();
    }
}

void RemovalFolder::ForgetAsideFolder() {
    m_atWork.reset();
    m_asideFd.Reset();
    m_asideName.clear();
}

void RemovalFolder::RequireFolder(const FolderIdentity& Scanned) const {
    if (!m_fd.IsOpen())
        throw FolderGone(m_path, m_openError);
    const FolderIdentity now = IdentityOf(m_fd.Get());
    if (now.Error.Failed())
        throw FolderGone(m_path, now.Error);
    if (SameFolder(now, Scanned))
        return;
    // Where the file system numbers a folder anew when it meets it again, another number says
    // nothing: the folder must still lie where the scanned one did. Each copy is compared with
    // its kept file in the folder as it is all the same.
    if (!KeepsFileIdentities(m_fd.Get()) && !now.Error.Failed() && !Scanned.Error.Failed() &&
        now.Folder.Device == Scanned.Folder.Device)
        return;
    throw FolderChangedError(FolderChangedError::Why::Replaced, m_path);
}

SystemError RemovalFolder::StatEntry(const std::string& Name, struct stat& Status,
                                     bool FollowLinks) {
    if (!m_fd.IsOpen())
        return m_openError;
    return fstatat(m_fd.Get(), Name.c_str(), &Status, FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0
               ? SystemError{}
               : SystemError::Last();
}

std::unique_ptr<ReadOnlyFile> RemovalFolder::OpenFile(const std::string& Name) {
    return std::make_unique<ReadOnlyFile>(m_fd.Get(), Name, m_path + "/" + Name, m_lease);
}

SystemError RemovalFolder::MakeAsideFolder() {
    if (m_asideFd.IsOpen())
        return {};
    if (!m_fd.IsOpen())
        return m_openError;
    // Nothing could ever leave such a folder: neither the copies nor the subfolder itself.
    if (IsAppendOnlyFolder(m_fd.Get()))
        return {EPERM};
    for (int tries = 0; tries < kAsideFolderTries; ++tries) {
        const std::string name = PassFolderName();
        if (mkdirat(m_fd.Get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return SystemError::Last();
        }
        UniqueFd aside(
            openat(m_fd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!aside.IsOpen())
            return SystemError::Last();
        // Held while the pass lasts, so that another instance's recovery leaves the subfolder
        // alone. A file system without locks proceeds without; a subfolder locked first by a
        // recovery is left to it.
        if ((flock(aside.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
            !StillNamed(m_fd.Get(), name, aside.Get()))
            continue;
        const int fd = aside.Get();
        m_asideName = name;
        m_asideFd = std::move(aside);
        // Stopped before the descriptor is closed.
        m_atWork = std::make_unique<PeriodicTask>(m_atWorkInterval, [fd] { MarkAtWork(fd); });
        return {};
    }
    return {EEXIST};
}

SystemError RemovalFolder::MoveAside(const std::string& Name, const struct stat& Compared) {
    const SystemError made = MakeAsideFolder();
    if (made.Failed())
        return made;
    const int aside = m_asideFd.Get();
    // Only this pass moves files into its subfolder, whose name no other process could know:
    // nothing stands under Name there but a copy this pass could not put back, which no file
    // system may be trusted not to replace. Otherwise, where the file system refuses to be
    // asked not to replace, a plain rename is as safe.
    struct stat stranded {};
    if (fstatat(aside, Name.c_str(), &stranded, AT_SYMLINK_NOFOLLOW) == 0)
        return {EEXIST};
    // A folder saved under the name since would go aside with its files (and FAT through FUSE
    // empties a folder it renames): the last look, asked of the storage, comes right before the
    // rename.
    SystemError error = NameLeadsTo(m_fd.Get(), Name, Compared);
    if (!error.Failed()) {
        error = RenameWithoutReplacing(m_fd.Get(), Name, aside, Name);
        if (error.Errno == EINVAL)
            error = renameat(m_fd.Get(), Name.c_str(), aside, Name.c_str()) == 0
                        ? SystemError{}
                        : SystemError::Last();
    }
    if (!error.Failed())
        m_movedAside = true;
    else if (!m_movedAside && unlinkat(m_fd.Get(), m_asideName.c_str(), AT_REMOVEDIR) == 0)
        ForgetAsideFolder(); // made for nothing: no hidden folder stays behind a failing pass
    return error;
}

bool RemovalFolder::AsideFolderStillOurs() {
    return !m_asideFd.IsOpen() || StillNamed(m_fd.Get(), m_asideName, m_asideFd.Get());
}

SystemError RemovalFolder::StatAside(const std::string& Name, struct stat& Status) {
    if (!m_asideFd.IsOpen())
        return {ENOENT};
    return fstatat(m_asideFd.Get(), Name.c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0
               ? SystemError{}
               : SystemError::Last();
}

std::unique_ptr<ReadOnlyFile> RemovalFolder::OpenAside(const std::string& Name) {
    return std::make_unique<ReadOnlyFile>(m_asideFd.Get(), Name, m_path + "/" + AsidePath(Name),
                                          m_lease);
}

SystemError RemovalFolder::RemoveAside(const std::string& Name) {
    if (!m_asideFd.IsOpen())
        return {ENOENT};
    return RetriedWhileBusy([&] {
        return unlinkat(m_asideFd.Get(), Name.c_str(), 0) == 0 ? SystemError{}
                                                               : SystemError::Last();
    });
}

PutBackResult RemovalFolder::PutBack(const std::string& Name) {
    if (!m_asideFd.IsOpen())
        return {{ENOENT}, {}};
    return PutBackVisible(m_asideFd.Get(), Name, m_fd.Get(), Name);
}

std::string RemovalFolder::AsidePath(const std::string& Name) const {
    return m_asideName + "/" + Name;
}
