#pragma once

#include <sys/types.h>

#include <cerrno>

#include <stdexcept>
#include <string>

// Which folder a path led to when it was looked at: its device and inode, or why it could not
// be looked at.
struct FolderIdentity {
    int Error = ENOENT; // 0 when Device and Inode are known
    dev_t Device = 0;
    ino_t Inode = 0;
};

// The folder Path leads to now, links followed; the empty path is the root, as for the scan.
FolderIdentity IdentifyFolder(const std::string& Path);

// The folder of a removal pass is gone or is not the one the scan listed. what() is the French
// message shown to the user.
class EFolderChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The French messages, for the folder at Path.
EFolderChanged FolderGoneError(const std::string& Path, int ErrorCode);
EFolderChanged FolderReplacedError(const std::string& Path);
