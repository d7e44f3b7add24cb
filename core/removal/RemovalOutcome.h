#pragma once

#include "platform/FileProblem.h"
#include "platform/SystemError.h"

#include <string>
#include <utility>
#include <variant>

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
    // The storage went away (a card pulled out, a server gone): Problem says how. The pass ends.
    StorageGone,
};

// Where the copy is once the attempt ends, when it is still there.
struct UnderItsName {}; // where it was: never moved, or put back under its own name
struct UnderAnotherName {
    std::string Name; // put back under this visible name, its own having been taken meanwhile
    bool OwnNameRefused = false; // or refused by the storage (beyond ASCII on fusefat)
};
struct LeftAside {
    std::string Place; // where it stays, as seen from the folder, since no way back worked
    // How putting it back failed. ENOENT: it is no longer where it was set aside (another
    // pass's recovery may have put it back).
    SystemError Why;
};
using CopyFate = std::variant<UnderItsName, UnderAnotherName, LeftAside>;

struct RemovalOutcome {
    RemovalResult Result;
    FileProblem Problem{}; // for the results that say Problem
    CopyFate Fate{};
    std::string LinkName{}; // for TargetOfLink

    // The copy stays for the sake of the listed symbolic link Link, which leads to it.
    static RemovalOutcome LinkedFrom(std::string Link) {
        RemovalOutcome outcome{RemovalResult::TargetOfLink};
        outcome.LinkName = std::move(Link);
        return outcome;
    }
    // This outcome, for a copy whose fate is Where.
    RemovalOutcome With(CopyFate Where) const {
        RemovalOutcome outcome = *this;
        outcome.Fate = std::move(Where);
        return outcome;
    }
    // The copy left its own name to whatever comes next.
    bool LeftItsName() const {
        return Result == RemovalResult::Removed || Result == RemovalResult::AlreadyGone ||
               !std::holds_alternative<UnderItsName>(Fate);
    }
};

inline bool operator==(const UnderItsName&, const UnderItsName&) {
    return true;
}
inline bool operator==(const UnderAnotherName& Left, const UnderAnotherName& Right) {
    return Left.Name == Right.Name && Left.OwnNameRefused == Right.OwnNameRefused;
}
inline bool operator==(const LeftAside& Left, const LeftAside& Right) {
    return Left.Place == Right.Place && Left.Why == Right.Why;
}
inline bool operator==(const RemovalOutcome& Left, const RemovalOutcome& Right) {
    return Left.Result == Right.Result && Left.Problem == Right.Problem &&
           Left.Fate == Right.Fate && Left.LinkName == Right.LinkName;
}
