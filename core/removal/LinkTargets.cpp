#include "LinkTargets.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

LinkTargets::LinkTargets(int FolderFd, const std::vector<std::string>& Names) {
    for (const std::string& name : Names) {
        struct stat entry {};
        if (fstatat(FolderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(entry.st_mode))
            continue;
        char target[PATH_MAX];
        const ssize_t length = readlinkat(FolderFd, name.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        // The entry the link names (itself perhaps a link), and the file at the end of the chain,
        // its path taken from the folder as the link's is.
        struct stat named {
        }, last{};
        if (fstatat(FolderFd, target, &named, AT_SYMLINK_NOFOLLOW) == 0)
            m_linkOf.emplace(std::make_pair(named.st_dev, named.st_ino), name);
        if (fstatat(FolderFd, name.c_str(), &last, 0) == 0 &&
            (last.st_dev != named.st_dev || last.st_ino != named.st_ino))
            m_linkOf.emplace(std::make_pair(last.st_dev, last.st_ino), name);
    }
}

std::string LinkTargets::LinkTo(const std::string& Name, const struct stat& Entry) const {
    const auto [first, end] = m_linkOf.equal_range({Entry.st_dev, Entry.st_ino});
    for (auto link = first; link != end; ++link)
        if (link->second != Name)
            return link->second;
    return {};
}
