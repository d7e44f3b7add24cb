#include "platform/RenameWithoutReplacing.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

int RenameWithoutReplacing(int FromFd, const std::string& From, int ToFd, const std::string& To) {
    // Through syscall(): older C libraries have no wrapper.
    return syscall(SYS_renameat2, FromFd, From.c_str(), ToFd, To.c_str(),
                   static_cast<unsigned>(RENAME_NOREPLACE)) == 0
               ? 0
               : errno;
}
