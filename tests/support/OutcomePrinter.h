#pragma once

#include "RemovalOutcome.h"

#include <ostream>

// Readable removal outcomes in test failures.
inline void PrintTo(const RemovalOutcome& Outcome, std::ostream* Out) {
    static const char* const kResults[] = {
        "Removed",     "AlreadyGone",  "WriteProtected",   "CopyUnreadable",     "KeptUnreadable",
        "SameFile",    "TargetOfLink", "DifferentContent", "ChangedDuringCheck", "MoveFailed",
        "UnlinkFailed"};
    *Out << "{" << kResults[static_cast<int>(Outcome.Result)] << ", error " << Outcome.ErrorCode;
    if (!Outcome.StaysAs.empty())
        *Out << (Outcome.StaysAside ? ", aside as \"" : ", stays as \"") << Outcome.StaysAs << '"';
    if (Outcome.AsideError != 0)
        *Out << ", back refused " << Outcome.AsideError;
    if (!Outcome.LinkName.empty())
        *Out << ", link \"" << Outcome.LinkName << '"';
    *Out << "}";
}
