#pragma once

#include "core/NameList.h"
#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

// The files that the symbolic links listed in a folder lead to: a surplus copy among them stays,
// or the link would be left dangling.
class LinkTargets {
public:
    LinkTargets() = default;
    // Looks, in the folder open as FolderFd, at each of Names that is a symbolic link now.
    LinkTargets(int FolderFd, const NameList& Names);

    // The listed link, other than the entry itself, that leads to the entry whose own status
    // (links not followed) is Entry, directly or at the end of its chain, now; empty when none.
    std::string LinkTo(const std::string& Name, const struct stat& Entry) const;

private:
    // The entry the link Name names, and the file at the end of its chain, as they are now.
    static std::vector<FileIdentity> Targets(int FolderFd, const std::string& Name);

    int m_folderFd = -1;
    std::multimap<FileIdentity, std::string> m_linkOf; // as the pass found them when it started
};
