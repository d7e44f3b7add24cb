#include "platform/StorageRules.h"

#include "platform/FileSystems.h"
#include "platform/FolderCalls.h"
#include "platform/RandomHex.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

const std::string kTrialPrefix = ".vostrane-essai-";
// The pass's subfolder's own name is this long, so no storage that holds one takes less.
constexpr size_t kShortestLongestName = 51;
// Two clusters of the largest size FAT and exFAT cards are given.
constexpr off_t kRoomAsked = 256 * 1024;

// A trial's name of the program's own: Suffix after a random part.
std::string Trial(const std::string& Suffix) {
    return TrialName(RandomHex(8) + "-" + Suffix);
}

// Made and, unless Keep, removed at once.
bool Made(int FolderFd, const std::string& Name, bool Keep = false) {
    FileIdentity made;
    if (MakeEmptyFile(FolderFd, Name, made).Failed())
        return false;
    if (!Keep)
        UnlinkEntry(FolderFd, Name);
    return true;
}

std::string TrialOfLength(size_t Length) {
    std::string name = Trial("x");
    name.resize(Length, 'x');
    return name;
}

// Whether a rename onto a name the storage refuses leaves its source, shown with an empty file.
bool RefusedRenameKept(int FolderFd, const std::string& RefusedName) {
    const std::string source = Trial("renomme");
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

void StorageRules::Learn(Call What, SystemError Error, const std::string& Name) {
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
    case Call::MakeName:
        if (RefusesTheName(Error) && !IsAscii(Name))
            TakesNonAsciiNames = false;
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
    const std::string nonAscii = Trial("\xC3\xA9"); // "é"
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

bool RefusesTheName(SystemError Error) {
    return Error.Errno == EINVAL || Error.Errno == EPERM || Error.Errno == EILSEQ ||
           Error.Errno == ENAMETOOLONG;
}

bool IsLeftTrial(const std::string& Name, const struct stat& Status) {
    const std::string room = "-place";
    const bool roomTrial = Name.size() > room.size() &&
                           Name.compare(Name.size() - room.size(), room.size(), room) == 0;
    return IsNameTrial(Name) && S_ISREG(Status.st_mode) &&
           (Status.st_size == 0 || (roomTrial && Status.st_size <= kRoomAsked));
}

bool HasRoomForData(int FolderFd) {
    const std::string trial = Trial("place");
    FileIdentity made;
    if (MakeEmptyFile(FolderFd, trial, made).Failed())
        return false;
    UniqueFd file(openat(FolderFd, trial.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    // As much as a folder, and the cluster its parent may need to grow by, take on any card.
    // Some FUSE servers (fusefat) take what is written only when the file is closed.
    const std::string bytes(kRoomAsked, 'x');
    const bool room =
        file.IsOpen() &&
        write(file.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        fsync(file.Get()) == 0 && close(file.Release()) == 0;
    UnlinkEntry(FolderFd, trial);
    return room;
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
