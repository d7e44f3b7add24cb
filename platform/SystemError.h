#pragma once

#include <cerrno>

// A system call's failure, as the errno it left; Errno 0: the call worked. Passed as a value, so
// that no later call can overwrite it on its way.
struct SystemError {
    int Errno = 0;

    bool Failed() const { return Errno != 0; }
    // What the call that just failed left in errno.
    static SystemError Last() { return {errno}; }
};

inline bool operator==(const SystemError& Left, const SystemError& Right) {
    return Left.Errno == Right.Errno;
}
inline bool operator!=(const SystemError& Left, const SystemError& Right) {
    return !(Left == Right);
}
