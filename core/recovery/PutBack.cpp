#include "core/recovery/PutBack.h"

#include "core/recovery/AsideNames.h"
#include "core/recovery/CopyBack.h"
#include "platform/FileIdentity.h"
#include "platform/FolderCalls.h"
#include "platform/RetriedWhileBusy.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

namespace {

// Past this many taken names the file stays where it is; the caller says where.
constexpr long kMostKeptNames = 1000000;

bool SameEntry(int LeftFd, const std::string& Left, int RightFd, const std::string& Right) {
    struct stat left {
    }, right{};
    return !StatEntry(LeftFd, Left, left).Failed() && !StatEntry(RightFd, Right, right).Failed() &&
           FileIdentity::Of(left) == FileIdentity::Of(right);
}

bool IsOfType(int Fd, const std::string& Name, mode_t Type) {
    struct stat status {};
    return !StatEntry(Fd, Name, status).Failed() && (status.st_mode & S_IFMT) == Type;
}

// Name still leads to the empty file Made, as the storage has it now.
bool StillPlaceholder(int FolderFd, const std::string& Name, const FileIdentity& Made) {
    struct statx now {};
    return !StatFromStorage(FolderFd, Name, STATX_TYPE | STATX_INO | STATX_SIZE, now).Failed() &&
           S_ISREG(now.stx_mode) && now.stx_size == 0 && FileIdentity::Of(now) == Made;
}

SystemError RenameOntoPlaceholder(int FromFd, const std::string& From, int ToFd,
                                  const std::string& To,
                                  const std::function<SystemError()>& RightBefore) {
    FileIdentity placeholder;
    const SystemError made = MakeEmptyFile(ToFd, To, placeholder);
    if (made.Failed())
        return made;
    // Replaced since: what stands there now is not the call's own.
    if (!StillPlaceholder(ToFd, To, placeholder))
        return {EEXIST};
    SystemError error = RightBefore ? RightBefore() : SystemError{};
    // A FUSE client tells its server of the placeholder's close a little after close() returns.
    if (!error.Failed())
        error = RetriedWhileBusy([&] { return RenameEntry(FromFd, From, ToFd, To); });
    if (error.Failed() && StillPlaceholder(ToFd, To, placeholder))
        UnlinkEntry(ToFd, To);
    return error;
}

// A folder has no hard links. An empty folder made under To holds the name, which mkdir refuses
// where it is taken on every server; a rename may replace an empty folder only, so the folder
// moves onto the one just made. What else comes to stand there meanwhile makes the rename fail,
// and the placeholder goes again if it is still empty.
SystemError MoveFolderWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                       const std::string& To) {
    const SystemError made = MakePrivateFolder(ToFd, To);
    if (made.Failed())
        return made;
    const SystemError error = RenameEntry(FromFd, From, ToFd, To);
    if (error.Failed())
        RemoveEmptyFolder(ToFd, To);
    return error;
}

// Where links work: the file is under both names for a moment, never under neither.
SystemError LinkThenUnlink(StorageRules& Rules, int FromFd, const std::string& From, int ToFd,
                           const std::string& To) {
    const SystemError linked = LinkEntry(FromFd, From, ToFd, To);
    // A link made just before a crash: the file is under both names already.
    if (!linked.Failed() || (linked.Errno == EEXIST && SameEntry(FromFd, From, ToFd, To))) {
        // Should the old name stay, the file is back all the same: a later pass finds the same
        // file under both names and drops the hidden one.
        UnlinkEntry(FromFd, From);
        return {};
    }
    Rules.Learn(StorageRules::Call::Link, linked);
    return linked;
}

// Only letters, digits, "-", "_" and ".": a name any storage takes.
std::string PlainName(const std::string& Name) {
    std::string plain = AsciiName(Name);
    for (char& byte : plain)
        if (!isalnum(static_cast<unsigned char>(byte)) && byte != '-' && byte != '_' && byte != '.')
            byte = '_';
    return plain;
}

// Base, then "Base (conservé N)" for N = 1, 2, ... while the names are taken; in ASCII letters
// alone where AsciiOnly.
PutBackResult PutBackUnder(StorageRules& Rules, int FromFd, const std::string& From, int FolderFd,
                           const std::string& Base, bool AsciiOnly, const LeftNameHolder& IsLeft) {
    auto moved = [&](const std::string& To) {
        // A copy of From stopped before its end holds nothing From does not; an empty name
        // holder is taken over only when it is no other process's at work, since a rename onto
        // it would replace what that process puts there next.
        struct stat holder {};
        if (!StatEntry(FolderFd, To, holder).Failed() && IsMarkedAsOwn(holder) &&
            (holder.st_size > 0 ? HoldsTheStartOf(FolderFd, To, FromFd, From)
                                : IsLeft && IsLeft(holder)))
            UnlinkEntry(FolderFd, To);
        return MoveWithoutReplacing(Rules, FromFd, From, FolderFd, To);
    };
    SystemError error{EEXIST};
    if (Rules.Takes(Base))
        error = moved(Base);
    if (error.Errno != EEXIST)
        return {error, error.Failed() ? std::string() : Base};
    for (long counter = 1; counter <= kMostKeptNames; ++counter) {
        const std::string numbered = NumberedName(Base, counter, Rules.LongestName, AsciiOnly);
        error = moved(numbered);
        if (error.Errno != EEXIST)
            return {error, error.Failed() ? std::string() : numbered};
    }
    return {{EEXIST}, {}};
}

} // namespace

SystemError RenameOntoFreeName(StorageRules& Rules, int FromFd, const std::string& From, int ToFd,
                               const std::string& To,
                               const std::function<SystemError()>& RightBefore) {
    if (Rules.RenameFlagsHonoured && Rules.RefusedRenameKeepsSource) {
        SystemError error = RightBefore ? RightBefore() : SystemError{};
        if (error.Failed())
            return error;
        error = RenameWithoutReplacing(FromFd, From, ToFd, To);
        Rules.Learn(StorageRules::Call::RenameWithFlags, error);
        if (Rules.RenameFlagsHonoured)
            return error;
    }
    return RenameOntoPlaceholder(FromFd, From, ToFd, To, RightBefore);
}

SystemError MoveWithoutReplacing(StorageRules& Rules, int FromFd, const std::string& From, int ToFd,
                                 const std::string& To) {
    if (IsOfType(FromFd, From, S_IFDIR))
        return MoveFolderWithoutReplacing(FromFd, From, ToFd, To);
    if (Rules.LinksWork) {
        const SystemError error = LinkThenUnlink(Rules, FromFd, From, ToFd, To);
        if (Rules.LinksWork)
            return error;
    }
    // A rename that may drop its source is no way back for what may be the last copy of its
    // content (a link holds none) while a copy of its bytes fits. Within one folder (a copy set
    // aside alone on a full card) the rename onto an empty file of the program's own is the way
    // it was set aside, and asks for no room: a copy would, and fusefat, its table confused by a
    // file rewritten meanwhile, may give it a cluster that file holds. On a full card the copy
    // does not fit either, and the file would otherwise stay hidden for good.
    if (!Rules.RefusedRenameKeepsSource && FromFd != ToFd && IsOfType(FromFd, From, S_IFREG)) {
        const SystemError copied = CopyOntoFreeName(FromFd, From, ToFd, To);
        if (copied.Errno != ENOSPC)
            return copied;
    }
    return RenameOntoFreeName(Rules, FromFd, From, ToFd, To);
}

PutBackResult PutBackVisible(StorageRules& Rules, int FromFd, const std::string& From, int FolderFd,
                             const std::string& Name, const LeftNameHolder& IsLeft) {
    Rules.TryNames(FolderFd);
    const std::string base = Rules.Takes(Name) ? Name : AsciiName(Name);
    PutBackResult back =
        PutBackUnder(Rules, FromFd, From, FolderFd, base, !Rules.TakesNonAsciiNames, IsLeft);
    // A name the storage refuses for reasons of its own (a character a share forbids): names any
    // storage takes.
    const bool ownRefused = !Rules.Takes(Name) || RefusesTheName(back.Error);
    Rules.Learn(StorageRules::Call::MakeName, back.Error, base);
    if (RefusesTheName(back.Error))
        back = PutBackUnder(Rules, FromFd, From, FolderFd, PlainName(base), true, IsLeft);
    back.OwnNameRefused = ownRefused;
    return back;
}
