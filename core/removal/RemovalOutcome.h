#pragma once

#include "platform/FileProblem.h"
#include "platform/SystemError.h"

#include <string>
#include <utility>

// What one attempt to remove a surplus copy did, and why a copy stayed.
enum class RemovalResult {
    Removed,
    AlreadyGone,
    WriteProtected,
    CopyUnreadable, // the copy could not be looked up, opened or read: Problem says why
    KeptUnreadable, // the kept file could not be opened or read: Problem says why
    SameFile,       // the copy is another name of the kept file
    KeptIsLink,     // the kept entry is a symbolic link: only a file of the folder vouches
    TargetOfLink,   // a symbolic link listed in the folder leads to the copy: LinkName
    DifferentContent,
    ChangedDuringCheck, // a name or a file moved or changed between the comparison and the removal
    MoveFailed,         // the copy could not be moved aside: Problem says why
    UnlinkFailed,       // Problem says why
    // The pass's subfolder is no longer its own: another machine's recovery took it for an
    // interrupted pass's. The copy stays, and the pass ends.
    AsideFolderTaken,
};

struct RemovalOutcome {
    RemovalResult Result;
    FileProblem Problem{}; // for the results that say Problem
    // Set when the copy was set aside and could not go back under its own name: the visible
    // name it has now, or, where no way back was safe (StaysAside), its place in the pass's
    // subfolder, as seen from the folder.
    std::string StaysAs{};
    bool StaysAside = false;
    // Why a copy stays aside: how putting it back failed. ENOENT: it is no longer where it was
    // set aside (another pass's recovery may have put it back).
    SystemError AsideError{};
    std::string LinkName{}; // for TargetOfLink

    // The copy stays for the sake of the listed symbolic link Link, which leads to it.
    static RemovalOutcome LinkedFrom(std::string Link) {
        RemovalOutcome outcome{RemovalResult::TargetOfLink};
        outcome.LinkName = std::move(Link);
        return outcome;
    }
    // This outcome, for a copy left in the pass's subfolder at Place, as seen from the folder,
    // since putting it back failed with Error.
    RemovalOutcome LeftAside(std::string Place, SystemError Error) const {
        RemovalOutcome outcome = *this;
        outcome.StaysAs = std::move(Place);
        outcome.StaysAside = true;
        outcome.AsideError = Error;
        return outcome;
    }
};

inline bool operator==(const RemovalOutcome& Left, const RemovalOutcome& Right) {
    return Left.Result == Right.Result && Left.Problem == Right.Problem &&
           Left.StaysAs == Right.StaysAs && Left.StaysAside == Right.StaysAside &&
           Left.AsideError == Right.AsideError && Left.LinkName == Right.LinkName;
}
