#include "platform/FolderEntries.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsSelfOrParent(const dirent& Entry) {
    const char* name = Entry.d_name;
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsListedFile(DIR* Folder, const dirent& Entry) {
    if (Entry.d_name[0] == '.')
        return false;
    if (Entry.d_type == DT_REG)
        return true;
    if (Entry.d_type != DT_LNK && Entry.d_type != DT_UNKNOWN)
        return false;
    // A link, or a file system that does not say: look at what the name leads to.
    struct stat status {};
    if (fstatat(dirfd(Folder), Entry.d_name, &status, 0) != 0)
        return false;
    return S_ISREG(status.st_mode);
}

} // namespace

FolderEntries::FolderEntries(int FolderFd, Listed What) : m_listed(What) {
    // The listing reads from its own descriptor, so that its position is its own.
    UniqueFd own(openat(FolderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own.IsOpen()) {
        m_error = SystemError::Last();
        return;
    }
    m_listing = fdopendir(own.Get());
    if (m_listing == nullptr)
        m_error = SystemError::Last();
    else
        own.Release(); // the listing closes it
}

FolderEntries::~FolderEntries() {
    if (m_listing != nullptr)
        closedir(m_listing);
}

bool FolderEntries::Next(std::string& Name) {
    if (m_listing == nullptr || m_error.Failed())
        return false;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(m_listing);
        if (entry == nullptr) {
            m_error = SystemError::Last();
            return false;
        }
        if (m_listed == Listed::Everything ? !IsSelfOrParent(*entry)
                                           : IsListedFile(m_listing, *entry)) {
            Name = entry->d_name;
            return true;
        }
    }
}
