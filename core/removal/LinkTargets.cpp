/*
 * Maps the files that the listed links lead to back to those links, once, when the pass starts.
 * LinkTo then uses the map only to find candidates, and reads each link again before it counts.
 */
#include "core/removal/LinkTargets.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

std::vector<FileIdentity> LinkTargets::Targets(int FolderFd, const std::string& Name) {
    std::vector<FileIdentity> targets;
    struct stat entry {};
    if (fstatat(FolderFd, Name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(entry.st_mode))
        return targets;
    char target[PATH_MAX];
    // One byte is held back because readlinkat writes no terminator: a target of that full length
    // still leaves room for the zero.
    const ssize_t length = readlinkat(FolderFd, Name.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return targets;
    target[length] = '\0';
    // The link's path is taken from the folder, as the link's own is.
    struct stat named {
    }, last{};
    if (fstatat(FolderFd, target, &named, AT_SYMLINK_NOFOLLOW) == 0)
        targets.push_back(FileIdentity::Of(named));
    // Flag 0 follows the whole chain: for a link to b, itself a link to c, the step above gives b
    // and this one c. A dangling link adds nothing here.
    if (fstatat(FolderFd, Name.c_str(), &last, 0) == 0)
        targets.push_back(FileIdentity::Of(last));
    return targets;
}

LinkTargets::LinkTargets(int FolderFd, const NameList& Names) : m_folderFd(FolderFd) {
    for (size_t index = 0; index < Names.size(); ++index) {
        const std::string name = Names[index];
        for (const FileIdentity& target : Targets(FolderFd, name))
            m_linkOf.emplace(target, name);
    }
}

std::string LinkTargets::LinkTo(const std::string& Name, const struct stat& Entry) const {
    const FileIdentity entry = FileIdentity::Of(Entry);
    const auto [first, end] = m_linkOf.equal_range(entry);
    // A link the pass removed, or that now leads elsewhere, no longer counts.
    for (auto link = first; link != end; ++link) {
        if (link->second == Name)
            continue;
        for (const FileIdentity& target : Targets(m_folderFd, link->second))
            if (target == entry)
                return link->second;
    }
    return {};
}
