/*
 * Turns a removal outcome into text for test output. ResultName and StaysAs give the bare parts,
 * which a caller can print as separate fields, while PrintTo joins them with the problem's code
 * into one braced line. PrintTo has the name and signature that GoogleTest looks for when it
 * prints a value.
 */
#pragma once

#include "core/removal/RemovalOutcome.h"
#include "platform/FileErrors.h"

#include <ostream>
#include <string>
#include <variant>

// Readable removal outcomes in test failures.
inline const char* ResultName(RemovalResult Result) {
    // There is no default label, so a compiler that warns of unhandled enumerators points here
    // when RemovalResult gains one.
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
    case RemovalResult::StorageGone:
        return "StorageGone";
    }
    // Reached only by a value outside the cases above; callers print the result as a C string, so
    // it must not be null.
    return "?";
}

// The name the copy has in the folder or aside when it did not stay under its own; empty when it
// did.
inline std::string StaysAs(const RemovalOutcome& Outcome) {
    if (const auto* other = std::get_if<UnderAnotherName>(&Outcome.Fate))
        return other->Name;
    if (const auto* aside = std::get_if<LeftAside>(&Outcome.Fate))
        return aside->Place;
    return {};
}

inline void PrintTo(const RemovalOutcome& Outcome, std::ostream* Out) {
    *Out << "{" << ResultName(Outcome.Result) << ", error " << ProblemCode(Outcome.Problem);
    if (const auto* other = std::get_if<UnderAnotherName>(&Outcome.Fate))
        *Out << ", stays as \"" << other->Name << '"';
    // The errno printed here belongs to the refused move back, apart from the problem's code
    // printed before.
    if (const auto* aside = std::get_if<LeftAside>(&Outcome.Fate))
        *Out << ", aside as \"" << aside->Place << "\", back refused " << aside->Why.Errno;
    if (!Outcome.LinkName.empty())
        *Out << ", link \"" << Outcome.LinkName << '"';
    *Out << "}";
}
