#include "core/removal/RemovalFolder.h"

#include "core/recovery/AsideNames.h"
#include "core/removal/FolderChangedError.h"
#include "platform/FileIdentity.h"
#include "platform/FolderCalls.h"
#include "platform/FolderEntries.h"
#include "platform/FolderPath.h"
#include "platform/RetriedWhileBusy.h"
#include "platform/WriteProtection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// A name already taken in the folder, or a subfolder that another pass's recovery locked first,
// makes the pass try another name; this many at most.
constexpr int kAsideFolderTries = 16;
// How long names may fail while the folder answers, in tenths of a second, before the storage
// is taken for gone.
constexpr int kOutageWaits = 50;

FolderChangedError FolderGone(const std::string& Path, SystemError Error) {
    const bool gone = Error.Errno == ENOENT || Error.Errno == ENOTDIR;
    return FolderChangedError(
        gone ? FolderChangedError::Why::Gone : FolderChangedError::Why::Unreadable, Path, Error);
}

SystemError ErrorOf(SystemError Error) {
    return Error;
}
SystemError ErrorOf(const AsideHold& Hold) {
    return Hold.Error;
}
SystemError ErrorOf(const PutBackResult& Back) {
    return Back.Error;
}

FileIdentity IdentityOfOpen(int Fd) {
    struct stat status {};
    fstat(Fd, &status);
    return FileIdentity::Of(status);
}

// Whether Name in the folder open as FolderFd leads to the entry Compared (the same file, of the
// same type), as the storage says now: ENOENT when it leads elsewhere.
SystemError NameLeadsTo(int FolderFd, const std::string& Name, const struct stat& Compared) {
    struct statx now {};
    const SystemError error = StatFromStorage(FolderFd, Name, STATX_TYPE | STATX_INO, now);
    if (error.Failed())
        return error;
    if (FileIdentity::Of(now) != FileIdentity::Of(Compared) ||
        (now.stx_mode & S_IFMT) != (Compared.st_mode & S_IFMT))
        return {ENOENT};
    return {};
}

// The subfolder open as Fd holds nothing but what the pass itself made in it, as it can tell.
bool HoldsOnlyMarks(int Fd) {
    FolderEntries entries(Fd, FolderEntries::Listed::Everything);
    for (std::string name; entries.Next(name);)
        if (name != TokenName() && name != AtWorkMarkName() && !IsNameTrial(name))
            return false;
    return !entries.Error().Failed();
}

// No room for the subfolder's cluster (fusefat says only EPERM).
bool LacksRoom(SystemError Error, const StorageRules& Rules) {
    return Error.Errno == ENOSPC || Error.Errno == EDQUOT || (Error.Errno == EPERM && !Rules.Local);
}

} // namespace

RemovalFolder::RemovalFolder(const std::string& Path, LeaseRequest Lease,
                             std::chrono::milliseconds AtWorkInterval)
    : m_path(Path), m_lease(Lease), m_atWorkInterval(AtWorkInterval) {
    m_fd.Reset(open(FolderOrRoot(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folder {};
    if (!m_fd.IsOpen() || fstat(m_fd.Get(), &folder) != 0) {
        m_openError = SystemError::Last();
        m_fd.Reset();
        return;
    }
    m_device = folder.st_dev;
    m_rules = StorageRules::Of(m_fd.Get());
}

SystemError RemovalFolder::Reachable() const {
    // Asked of the folder open here, not by a name: a share may refuse names for a few seconds
    // (smbnetfs does, after any process asked it for a name its server refuses) and still serve
    // what is open.
    struct statfs storage {};
    if (!m_fd.IsOpen())
        return m_openError;
    return fstatfs(m_fd.Get(), &storage) == 0 ? SystemError{} : SystemError::Last();
}

template <class Call> auto RemovalFolder::ThroughOutage(Call&& TryOnce) const {
    auto result = TryOnce();
    for (int waits = 0;
         waits < kOutageWaits && StorageWentAway(ErrorOf(result)) && !Reachable().Failed();
         ++waits) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        result = TryOnce();
    }
    return result;
}

RemovalFolder::~RemovalFolder() {
    if (!m_asideFd.IsOpen())
        return;
    m_atWork.reset();
    // Kept, token and all, for a later pass to empty, when a copy stayed in it.
    RemoveAsideFolderIfEmpty();
    ForgetAsideFolder();
}

void RemovalFolder::RemoveAsideFolderIfEmpty() {
    if (!HoldsOnlyMarks(m_asideFd.Get()))
        return;
    RemoveEmptyEntry(m_asideFd.Get(), AtWorkMarkName());
    RemoveEmptyEntry(m_asideFd.Get(), TokenName());
    // No descriptor of it stays open, and a share may still hold the token's removal pending for
    // a moment.
    m_asideFd.Reset();
    RetriedWhile({EBUSY, ENOTEMPTY}, [&] { return RemoveEmptyFolder(m_fd.Get(), m_asideName); });
}

void RemovalFolder::ForgetAsideFolder() {
    m_atWork.reset();
    m_asideFd.Reset();
    m_asideName.clear();
}

void RemovalFolder::RequireFolder(const FolderIdentity& Scanned) const {
    if (!m_fd.IsOpen())
        throw FolderGone(m_path, m_openError);
    const FolderIdentity now = IdentityOf(m_fd.Get());
    if (now.Error.Failed())
        throw FolderGone(m_path, now.Error);
    if (SameFolder(now, Scanned))
        return;
    // Where the file system numbers a folder anew when it meets it again, another number says
    // nothing: the folder must still lie where the scanned one did. Each copy is compared with
    // its kept file in the folder as it is all the same.
    if (m_rules.Identities != StorageRules::Identity::Storage && !Scanned.Error.Failed() &&
        now.Folder.Device == Scanned.Folder.Device)
        return;
    throw FolderChangedError(FolderChangedError::Why::Replaced, m_path);
}

SystemError RemovalFolder::StatEntry(const std::string& Name, struct stat& Status) {
    if (!m_fd.IsOpen())
        return m_openError;
    return ThroughOutage([&] { return ::StatEntry(m_fd.Get(), Name, Status); });
}

std::unique_ptr<ReadOnlyFile> RemovalFolder::OpenFile(const std::string& Name) {
    return std::make_unique<ReadOnlyFile>(m_fd.Get(), Name, m_path + "/" + Name, m_lease);
}

SystemError RemovalFolder::MakeAsideFolder() {
    if (m_asideFd.IsOpen())
        return {};
    if (!m_fd.IsOpen())
        return m_openError;
    // Nothing could ever leave such a folder: neither the copies nor the subfolder itself.
    if (IsAppendOnlyFolder(m_fd.Get()))
        return {EPERM};
    // fusefat, asked for a folder on a full card, leaves a broken entry behind.
    if (!m_rules.Local && !HasRoomForData(m_fd.Get()))
        return {ENOSPC};
    for (int tries = 0; tries < kAsideFolderTries; ++tries) {
        const SystemError error = MakeAndHoldAsideFolder(PassFolderName());
        if (error.Errno != EEXIST)
            return error;
    }
    return {EEXIST};
}

SystemError RemovalFolder::MakeAndHoldAsideFolder(const std::string& Name) {
    const SystemError made = MakePrivateFolder(m_fd.Get(), Name);
    if (made.Failed())
        return made;
    UniqueFd aside(
        openat(m_fd.Get(), Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!aside.IsOpen())
        return SystemError::Last();
    // Held while the pass lasts, so that another instance's recovery leaves the subfolder alone.
    // A file system without locks proceeds without; a subfolder locked first by a recovery, or
    // taken away before it was locked, is left to it.
    if ((flock(aside.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        !StillNamed(m_fd.Get(), Name, IdentityOfOpen(aside.Get())).Ours())
        return {EEXIST};
    // Made before anything is moved in: a subfolder with copies always has a token to take.
    const SystemError token = MakeEmptyFile(aside.Get(), TokenName(), m_token);
    if (token.Failed()) {
        RemoveEmptyFolder(m_fd.Get(), Name);
        return token;
    }
    m_rules.TryNames(aside.Get());
    const int fd = aside.Get();
    m_asideName = Name;
    m_asideFd = std::move(aside);
    // Stopped before the descriptor is closed.
    m_atWork = PeriodicTask::StartIfPossible(m_atWorkInterval, [fd] { MarkAtWork(fd); });
    return {};
}

AsideHold RemovalFolder::Hold() {
    return ThroughOutage([&] { return HoldNow(); });
}

AsideHold RemovalFolder::HoldNow() {
    if (!m_asideFd.IsOpen())
        return {};
    const AsideHold named = StillNamed(m_fd.Get(), m_asideName, IdentityOfOpen(m_asideFd.Get()));
    if (!named.Ours())
        return named;
    // A client's node for a file nothing holds open is given anew once the kernel forgot it: there
    // the token is known by its name, which only a recovery that takes the subfolder changes.
    return m_rules.Identities == StorageRules::Identity::ClientNodes
               ? StillThere(m_asideFd.Get(), TokenName())
               : StillNamed(m_asideFd.Get(), TokenName(), m_token);
}

RemovalFolder::SetAsideResult RemovalFolder::SetAside(const std::string& Name,
                                                      const struct stat& Compared) {
    const SystemError made = MakeAsideFolder();
    if (LacksRoom(made, m_rules))
        return MoveAlone(Name, Compared, made);
    if (made.Failed())
        return {made};
    SetAsideResult result = MoveIntoAsideFolder(Name, Compared);
    if (!result.Error.Failed())
        m_movedAside = true;
    else if (!m_movedAside) {
        // Made for nothing: no hidden folder stays behind a failing pass.
        m_atWork.reset();
        RemoveAsideFolderIfEmpty();
        ForgetAsideFolder();
    }
    return result;
}

RemovalFolder::SetAsideResult RemovalFolder::MoveIntoAsideFolder(const std::string& Name,
                                                                 const struct stat& Compared) {
    const int aside = m_asideFd.Get();
    // A folder saved under the name since would go aside with its files (and FAT through FUSE
    // empties a folder it renames): the last look, asked of the storage, comes right before the
    // rename.
    const auto rightBefore = [&] { return NameLeadsTo(m_fd.Get(), Name, Compared); };
    const std::string spelled = SpelledAsideName(Name);
    // A name beginning with "." could be one the program gives its own marks there.
    std::string asideName = m_rules.Takes(Name) && Name[0] != '.' ? Name : spelled;
    // Never onto an entry: what stands under a copy's name there is a copy this pass could not
    // put back.
    SystemError error =
        RenameOntoFreeName(m_rules, m_fd.Get(), Name, aside, asideName, rightBefore);
    // A name this storage refuses for reasons of its own: the copy goes under an ASCII spelling.
    if (RefusesTheName(error) && asideName != spelled) {
        m_rules.Learn(StorageRules::Call::MakeName, error, asideName);
        asideName = spelled;
        error = RenameOntoFreeName(m_rules, m_fd.Get(), Name, aside, asideName, rightBefore);
    }
    return {error, {aside, asideName, m_asideName + "/" + asideName}};
}

RemovalFolder::SetAsideResult
RemovalFolder::MoveAlone(const std::string& Name, const struct stat& Compared, SystemError NoRoom) {
    const std::string lone = LoneAsideName(Name, m_rules.LongestName);
    if (lone.empty())
        return {NoRoom};
    const SystemError error = RenameOntoFreeName(m_rules, m_fd.Get(), Name, m_fd.Get(), lone, [&] {
        return NameLeadsTo(m_fd.Get(), Name, Compared);
    });
    return {LacksRoom(error, m_rules) ? NoRoom : error, {m_fd.Get(), lone, lone}};
}

SystemError RemovalFolder::StatAside(const AsidePlace& Place, struct stat& Status) {
    return ThroughOutage([&] { return ::StatEntry(Place.FolderFd, Place.Name, Status); });
}

std::unique_ptr<ReadOnlyFile> RemovalFolder::OpenAside(const AsidePlace& Place) {
    return std::make_unique<ReadOnlyFile>(Place.FolderFd, Place.Name, m_path + "/" + Place.Shown,
                                          m_lease);
}

SystemError RemovalFolder::RemoveAside(const AsidePlace& Place) {
    return ThroughOutage([&] { return UnlinkEntry(Place.FolderFd, Place.Name); });
}

PutBackResult RemovalFolder::PutBack(const AsidePlace& Place, const std::string& Name) {
    return ThroughOutage(
        [&] { return PutBackVisible(m_rules, Place.FolderFd, Place.Name, m_fd.Get(), Name); });
}
