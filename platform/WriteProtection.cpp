/*
 * Reads a folder's attribute flags by ioctl; a failed call answers false.
 */
#include "platform/WriteProtection.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

bool IsAppendOnlyFolder(int FolderFd) {
    int flags = 0;
    return ioctl(FolderFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}
