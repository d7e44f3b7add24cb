/*
 * Turns removal outcomes into one line of text. GoogleTest finds PrintTo by argument-dependent
 * lookup, so it has to stay in the namespace of RemovalOutcome; ResultName also serves on its own
 * where just the result is wanted.
 */
#pragma once

#include "core/removal/RemovalOutcome.h"
#include "platform/FileErrors.h"

#include <ostream>

// Readable removal outcomes in test failures.
inline const char* ResultName(RemovalResult Result) {
    // Having no default label lets a compiler warn when a new result lacks its case. A value
    // outside the enumeration falls through to the question mark.
    switch (Result) {
    case RemovalResult::Removed:
        return "Removed";
    case RemovalResult::AlreadyGone:
        return "AlreadyGone";
    case RemovalResult::WriteProtected:
        return "WriteProtected";
    case RemovalResult::CopyUnreadable:
        return "CopyUnreadable";
    case RemovalResult::KeptUnreadable:
        return "KeptUnreadable";
    case RemovalResult::SameFile:
        return "SameFile";
    case RemovalResult::KeptIsLink:
        return "KeptIsLink";
    case RemovalResult::TargetOfLink:
        return "TargetOfLink";
    case RemovalResult::DifferentContent:
        return "DifferentContent";
    case RemovalResult::ChangedDuringCheck:
        return "ChangedDuringCheck";
    case RemovalResult::MoveFailed:
        return "MoveFailed";
    case RemovalResult::UnlinkFailed:
        return "UnlinkFailed";
    case RemovalResult::AsideFolderTaken:
        return "AsideFolderTaken";
    }
    return "?";
}

// Optional parts appear only when set: DifferentContent with code 5, left aside as b.txt, gives
// {DifferentContent, error 5, aside as "b.txt"}.
inline void PrintTo(const RemovalOutcome& Outcome, std::ostream* Out) {
    *Out << "{" << ResultName(Outcome.Result) << ", error " << ProblemCode(Outcome.Problem);
    if (!Outcome.StaysAs.empty())
        *Out << (Outcome.StaysAside ? ", aside as \"" : ", stays as \"") << Outcome.StaysAs << '"';
    if (Outcome.AsideError.Failed())
        *Out << ", back refused " << Outcome.AsideError.Errno;
    if (!Outcome.LinkName.empty())
        *Out << ", link \"" << Outcome.LinkName << '"';
    *Out << "}";
}
