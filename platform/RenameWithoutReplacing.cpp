#include "platform/RenameWithoutReplacing.h"

#include <stdio.h> // renameat2 and RENAME_NOREPLACE: glibc's, since 2.28, for GNU sources

#include <cerrno>

SystemError RenameWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                   const std::string& To) {
    return renameat2(FromFd, From.c_str(), ToFd, To.c_str(), RENAME_NOREPLACE) == 0
               ? SystemError{}
               : SystemError::Last();
}
