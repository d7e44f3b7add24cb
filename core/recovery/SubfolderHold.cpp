#include "core/recovery/SubfolderHold.h"

#include "core/recovery/AsideNames.h"
#include "platform/FolderCalls.h"
#include "platform/FolderEntries.h"

#include <cerrno>

AsideHold StillNamed(int FolderFd, const std::string& Name, const FileIdentity& Held) {
    struct statx named {};
    const SystemError error = StatFromStorage(FolderFd, Name, STATX_INO, named);
    if (StorageWentAway(error))
        return {AsideHold::State::Unreachable, error};
    if (error.Failed() || FileIdentity::Of(named) != Held)
        return {AsideHold::State::Taken};
    return {};
}

AsideHold StillThere(int FolderFd, const std::string& Name) {
    struct statx named {};
    const SystemError error = StatFromStorage(FolderFd, Name, STATX_TYPE, named);
    if (StorageWentAway(error))
        return {AsideHold::State::Unreachable, error};
    if (error.Failed() || !S_ISREG(named.stx_mode))
        return {AsideHold::State::Taken};
    return {};
}

void MarkAtWork(int SubfolderFd) {
    FileIdentity mark;
    if (!MakeEmptyFile(SubfolderFd, AtWorkMarkName(), mark).Failed())
        UnlinkEntry(SubfolderFd, AtWorkMarkName());
}

std::string TokenIn(int SubfolderFd) {
    FolderEntries entries(SubfolderFd, FolderEntries::Listed::Everything);
    for (std::string name; entries.Next(name);)
        if (IsTokenName(name))
            return name;
    return {};
}

SubfolderTake TakeSubfolder(int SubfolderFd, const std::string& Seen) {
    SubfolderTake take;
    if (Seen.empty()) {
        // Left by an earlier version, or by a pass stopped before it moved anything: the first to
        // make the token holds it.
        const SystemError made = MakeEmptyFile(SubfolderFd, TokenName(), take.Held);
        take.Is = !made.Failed()         ? SubfolderTake::Outcome::Won
                  : made.Errno == EEXIST ? SubfolderTake::Outcome::Lost
                                         : SubfolderTake::Outcome::Failed;
        take.Token = TokenName();
        take.Error = made.Errno == EEXIST ? SystemError{} : made;
        return take;
    }
    // A plain rename onto a name nobody else has: the token holds nothing, so a rename that
    // drops it loses nothing, and it is under one name at every moment, which another recovery
    // could not mistake for a token (as it could an empty file made to hold the name).
    take.Token = TakenTokenName();
    const SystemError renamed = RenameEntry(SubfolderFd, Seen, SubfolderFd, take.Token);
    struct stat held {};
    if (!renamed.Failed() && !StatEntry(SubfolderFd, take.Token, held).Failed()) {
        take.Is = SubfolderTake::Outcome::Won;
        take.Held = FileIdentity::Of(held);
        return take;
    }
    // The token gone from under its name: another recovery renamed it first.
    take.Is =
        renamed.Errno == ENOENT ? SubfolderTake::Outcome::Lost : SubfolderTake::Outcome::Failed;
    take.Error = renamed.Errno == ENOENT ? SystemError{} : renamed;
    return take;
}
