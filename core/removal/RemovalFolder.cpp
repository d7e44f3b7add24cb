#include "RemovalFolder.h"

#include "FolderChangedError.h"
#include "FolderPath.h"
#include "LeaseTrust.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

RemovalFolder::RemovalFolder(const std::string& Path, LeaseRequest Lease)
    : m_path(Path), m_lease(Lease) {
    m_fd = open(FolderOrRoot(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_openError = errno;
    else
        m_leasesProve = LeasesSeeEveryWriterOn(m_fd);
}

RemovalFolder::~RemovalFolder() {
    if (m_fd >= 0)
        close(m_fd);
}

namespace {

FolderChangedError FolderGone(const std::string& Path, int ErrorCode) {
    const bool gone = ErrorCode == ENOENT || ErrorCode == ENOTDIR;
    return FolderChangedError(gone ? FolderChangedError::Why::Gone
                                   : FolderChangedError::Why::Unreadable,
                              Path, ErrorCode);
}

} // namespace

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

int RemovalFolder::MoveEntry(const std::string& From, const std::string& To) {
    if (m_fd < 0)
        return m_openError;
    // Through syscall(): older C libraries have no wrapper. Never a plain rename instead.
    const long result = syscall(SYS_renameat2, m_fd, From.c_str(), m_fd, To.c_str(),
                                static_cast<unsigned>(RENAME_NOREPLACE));
    return result == 0 ? 0 : errno;
}

int RemovalFolder::RemoveEntry(const std::string& Name) {
    if (m_fd < 0)
        return m_openError;
    return unlinkat(m_fd, Name.c_str(), 0) == 0 ? 0 : errno;
}
