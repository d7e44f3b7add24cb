#include "core/FolderIdentity.h"

#include <sys/stat.h>

FolderIdentity IdentityOf(int FolderFd) {
    struct stat status {};
    if (fstat(FolderFd, &status) != 0)
        return {errno, {}};
    if (!S_ISDIR(status.st_mode))
        return {ENOTDIR, {}};
    return {0, FileIdentity::Of(status)};
}

bool SameFolder(const FolderIdentity& Left, const FolderIdentity& Right) {
    return Left.Error == 0 && Right.Error == 0 && Left.Folder == Right.Folder;
}
