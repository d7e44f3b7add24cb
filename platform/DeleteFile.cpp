/*
 * Checks the entry's own mode with lstat, then unlinks it by name.
 */
#include "DeleteFile.h"

#include <unistd.h>

bool DeleteFile(const std::string& FileName) {
    struct stat entry {};
    if (lstat(FileName.c_str(), &entry) != 0 || IsWriteProtected(entry))
        return false;
    return unlink(FileName.c_str()) == 0;
}
