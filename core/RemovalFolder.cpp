#include "RemovalFolder.h"

#include "LeaseTrust.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

RemovalFolder::RemovalFolder(const std::string& Path, TLeaseRequest Lease)
    : m_path(Path), m_lease(Lease) {
    m_fd = open(Path.empty() ? "/" : Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_openError = errno;
    else
        m_leasesProve = LeasesSeeEveryWriterOn(m_fd);
}

RemovalFolder::~RemovalFolder() {
    if (m_fd >= 0)
        close(m_fd);
}

void RemovalFolder::RequireFolder(const FolderIdentity& Scanned) const {
    if (m_fd < 0)
        throw FolderGoneError(m_path, m_openError);
    struct stat now {};
    if (fstat(m_fd, &now) != 0)
        throw FolderGoneError(m_path, errno);
    if (Scanned.Error != 0 || now.st_dev != Scanned.Device || now.st_ino != Scanned.Inode)
        throw FolderReplacedError(m_path);
}

int RemovalFolder::StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks) {
    if (m_fd < 0)
        return m_openError;
    return fstatat(m_fd, Name.c_str(), &Status, FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                            : errno;
}

std::unique_ptr<TFileStream> RemovalFolder::OpenFile(const std::string& Name) {
    return std::make_unique<TFileStream>(m_fd, Name, m_path + "/" + Name, m_lease);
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
