/*
 * Identifies the folder behind an open descriptor and compares two such identities.
 */
#include "core/FolderIdentity.h"

#include <sys/stat.h>

FolderIdentity IdentityOf(int FolderFd) {
    struct stat status {};
    if (fstat(FolderFd, &status) != 0)
        return {SystemError::Last(), {}};
    if (!S_ISDIR(status.st_mode))
        return {{ENOTDIR}, {}};
    return {{}, FileIdentity::Of(status)};
}

bool SameFolder(const FolderIdentity& Left, const FolderIdentity& Right) {
    // Folder means nothing after a failure, so a failed side never matches.
    return !Left.Error.Failed() && !Right.Error.Failed() && Left.Folder == Right.Folder;
}
