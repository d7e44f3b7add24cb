#pragma once

#include "platform/SystemError.h"

// Why a file could not be opened or read: a system call's failure, or a cause of the program's
// own that no errno names. The default is no problem.
struct FileProblem {
    enum class Cause {
        System,         // System says which call's errno
        NotRegularFile, // a FIFO, socket or device where a plain file was listed
        InUse,          // someone has the file open for writing, or opened it since
    };
    Cause Kind = Cause::System;
    SystemError System{}; // for Cause::System; no failure otherwise

    FileProblem() = default;
    // Implicit: every system call's failure, and every cause, is a file's problem.
    FileProblem(SystemError Error) : System(Error) {}
    FileProblem(Cause Why) : Kind(Why) {}
};

inline bool operator==(const FileProblem& Left, const FileProblem& Right) {
    return Left.Kind == Right.Kind && Left.System == Right.System;
}
inline bool operator!=(const FileProblem& Left, const FileProblem& Right) {
    return !(Left == Right);
}
