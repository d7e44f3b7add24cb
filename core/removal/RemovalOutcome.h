#pragma once

#include <string>

// What one attempt to remove a surplus copy did, and why a copy stayed.
enum class RemovalResult {
    Removed,
    AlreadyGone,
    WriteProtected,
    CopyUnreadable, // the copy could not be looked up, opened or read: ErrorCode says why
    KeptUnreadable, // the kept file could not be opened or read: ErrorCode says why
    SameFile,       // the copy is another name of the kept file
    DifferentContent,
    ChangedDuringCheck, // a name or a file moved or changed between the comparison and the removal
    NoSafeMove,         // the file system cannot move the copy aside without replacing an entry
    MoveFailed,         // the copy could not be moved aside: ErrorCode says why
    UnlinkFailed,       // ErrorCode says why
};

struct RemovalOutcome {
    RemovalResult Result;
    int ErrorCode = 0; // an errno value, or a cause of ErrorCodes.h
    // Set when the copy was moved aside and could not go back under its own name: the name it
    // stays under instead.
    std::string StaysAs{};
};

inline bool operator==(const RemovalOutcome& Left, const RemovalOutcome& Right) {
    return Left.Result == Right.Result && Left.ErrorCode == Right.ErrorCode &&
           Left.StaysAs == Right.StaysAs;
}
