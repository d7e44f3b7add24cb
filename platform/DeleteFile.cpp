#include "DeleteFile.h"

#include <sys/stat.h>
#include <unistd.h>

bool DeleteFile(const std::string& FileName) {
    struct stat status {};
    if (lstat(FileName.c_str(), &status) != 0)
        return false;
    // Decided by the mode bits: access() would say yes to root.
    if (!S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        return false;
    return unlink(FileName.c_str()) == 0;
}
