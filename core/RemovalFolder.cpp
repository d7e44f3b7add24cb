/*
 * Works on one folder through a descriptor held from construction to destruction, so renaming the
 * folder meanwhile does not redirect the lookups. A failed open is kept as its errno, which
 * StatEntry and RemoveEntry then return.
 */
#include "RemovalFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

RemovalFolder::RemovalFolder(const std::string& Path, TLeaseRequest Lease)
    : m_path(Path), m_lease(Lease) {
    m_fd = open(Path.empty() ? "/" : Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_openError = errno;
}

RemovalFolder::~RemovalFolder() {
    if (m_fd >= 0)
        close(m_fd);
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

int RemovalFolder::RemoveEntry(const std::string& Name) {
    if (m_fd < 0)
        return m_openError;
    // With flags 0 a directory is refused, and a symbolic link is removed itself, not its target.
    return unlinkat(m_fd, Name.c_str(), 0) == 0 ? 0 : errno;
}
