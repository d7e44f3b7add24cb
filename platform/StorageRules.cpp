#include "platform/StorageRules.h"

#include "platform/FileSystems.h"
#include "platform/FolderCalls.h"

#include <unistd.h>

#include <cerrno>

namespace {

const std::string kTrialPrefix = ".vostrane-essai-";
// The pass's subfolder's own name is this long, so no storage that holds one takes less.
constexpr size_t kShortestLongestName = 51;

// Made and, unless Keep, removed at once; a trial left by a crash is removed first.
bool Made(int FolderFd, const std::string& Name, bool Keep = false) {
    FileIdentity made;
    SystemError error = MakeEmptyFile(FolderFd, Name, made);
    if (error.Errno == EEXIST && !UnlinkEntry(FolderFd, Name).Failed())
        error = MakeEmptyFile(FolderFd, Name, made);
    if (error.Failed())
        return false;
    if (!Keep)
        UnlinkEntry(FolderFd, Name);
    return true;
}

std::string TrialOfLength(size_t Length) {
    std::string name = kTrialPrefix;
    name.resize(Length, 'x');
    return name;
}

// Whether a rename onto a name the storage refuses leaves its source, shown with an empty file.
bool RefusedRenameKept(int FolderFd, const std::string& RefusedName) {
    const std::string source = kTrialPrefix + "renomme";
    if (!Made(FolderFd, source, /*Keep=*/true))
        return false;
    if (!RenameEntry(FolderFd, source, FolderFd, RefusedName).Failed()) {
        UnlinkEntry(FolderFd, RefusedName);
        return true;
    }
    return !UnlinkEntry(FolderFd, source).Failed();
}

// The longest name below Refused that the folder takes, by halves.
size_t LongestTaken(int FolderFd, size_t Refused) {
    size_t taken = kShortestLongestName;
    while (Refused - taken > 1) {
        const size_t middle = taken + (Refused - taken) / 2;
        (Made(FolderFd, TrialOfLength(middle)) ? taken : Refused) = middle;
    }
    return taken;
}

} // namespace

StorageRules StorageRules::Of(int FolderFd) {
    StorageRules rules;
    rules.Local = IsLocalFileSystemOf(FolderFd);
    rules.LeasesProve = rules.Local;
    rules.DescriptorsFollowMoves = rules.Local;
    rules.RenameFlagsHonoured = rules.Local;
    rules.RefusedRenameKeepsSource = rules.Local;
    // Elsewhere a copy goes closed anyway: its descriptor would prove nothing after the move.
    rules.OpenFilesRename = rules.Local;
    rules.Identities = !rules.Local                    ? Identity::ClientNodes
                       : KeepsFileIdentities(FolderFd) ? Identity::Storage
                                                       : Identity::Renumbered;
    // Some file systems take shorter names than most (eCryptfs about 143 bytes); a server may
    // claim longer ones than its folder takes (smbnetfs says 4096), which the trials find out.
    const long longest = fpathconf(FolderFd, _PC_NAME_MAX);
    if (longest > 0 && static_cast<size_t>(longest) < NAME_MAX)
        rules.LongestName = static_cast<size_t>(longest);
    // The kernel's own file systems refuse a name without harm to anything.
    rules.NamesTried = rules.Local;
    return rules;
}

void StorageRules::Learn(Call What, SystemError Error) {
    switch (What) {
    case Call::Link:
        if (Error.Errno == EPERM || Error.Errno == EOPNOTSUPP || Error.Errno == ENOSYS ||
            Error.Errno == EMLINK)
            LinksWork = false;
        break;
    case Call::RenameWithFlags:
        if (Error.Errno == EINVAL)
            RenameFlagsHonoured = false;
        break;
    case Call::RenameOpenFile:
        if (Error.Errno == EBUSY)
            OpenFilesRename = false;
        break;
    case Call::RenameMovedTimes:
        RenameStampsTimes = true;
        break;
    }
}

bool StorageRules::Takes(const std::string& Name) const {
    return Name.size() <= LongestName && (TakesNonAsciiNames || IsAscii(Name));
}

void StorageRules::TryNames(int OwnFolderFd) {
    if (NamesTried)
        return;
    NamesTried = true;
    const std::string nonAscii = kTrialPrefix + "\xC3\xA9"; // "é"
    TakesNonAsciiNames = Made(OwnFolderFd, nonAscii);
    // Where the storage refuses a name, an empty file of the program's own shows whether a
    // rename it refuses keeps its source; elsewhere nothing was seen to say otherwise.
    RefusedRenameKeepsSource = TakesNonAsciiNames || RefusedRenameKept(OwnFolderFd, nonAscii);
    if (LongestName > kShortestLongestName && !Made(OwnFolderFd, TrialOfLength(LongestName)))
        LongestName = LongestTaken(OwnFolderFd, LongestName);
}

bool operator==(const StorageRules& Left, const StorageRules& Right) {
    return Left.Local == Right.Local && Left.LeasesProve == Right.LeasesProve &&
           Left.Identities == Right.Identities &&
           Left.DescriptorsFollowMoves == Right.DescriptorsFollowMoves &&
           Left.RenameStampsTimes == Right.RenameStampsTimes &&
           Left.RenameFlagsHonoured == Right.RenameFlagsHonoured &&
           Left.RefusedRenameKeepsSource == Right.RefusedRenameKeepsSource &&
           Left.LinksWork == Right.LinksWork && Left.OpenFilesRename == Right.OpenFilesRename &&
           Left.TakesNonAsciiNames == Right.TakesNonAsciiNames &&
           Left.LongestName == Right.LongestName && Left.NamesTried == Right.NamesTried;
}

bool IsNameTrial(const std::string& Name) {
    return Name.size() > kTrialPrefix.size() &&
           Name.compare(0, kTrialPrefix.size(), kTrialPrefix) == 0;
}

std::string TrialName(const std::string& Suffix) {
    return kTrialPrefix + Suffix;
}

bool IsAscii(const std::string& Name) {
    for (const char byte : Name)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    return true;
}

bool StorageWentAway(SystemError Error) {
    switch (Error.Errno) {
    case ENOTCONN:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ESTALE:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case ECONNABORTED:
        return true;
    default:
        return false;
    }
}
