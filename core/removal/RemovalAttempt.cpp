#include "core/removal/RemovalAttempt.h"

#include "core/removal/ContentComparison.h"
#include "core/removal/LinkTargets.h"
#include "core/removal/RemovalFolder.h"
#include "platform/FileErrors.h"
#include "platform/FileIdentity.h"
#include "platform/FolderCalls.h"
#include "platform/ReadOnlyFile.h"
#include "platform/StorageRules.h"
#include "platform/WriteProtection.h"

#include <unistd.h>

#include <cerrno>

namespace {

bool SameFile(const struct stat& Left, const struct stat& Right) {
    return FileIdentity::Of(Left) == FileIdentity::Of(Right);
}

bool SameTime(const timespec& Left, const timespec& Right) {
    return Left.tv_sec == Right.tv_sec && Left.tv_nsec == Right.tv_nsec;
}

const RemovalOutcome kChanged{RemovalResult::ChangedDuringCheck};

RemovalOutcome OutcomeOf(const AsideHold& Hold) {
    if (Hold.Is == AsideHold::State::Unreachable)
        return {RemovalResult::StorageGone, Hold.Error};
    return {RemovalResult::AsideFolderTaken};
}

// Opens Name through Open, or gives the outcome its failure leads to.
template <class Open>
std::optional<RemovalOutcome> Opened(std::unique_ptr<ReadOnlyFile>& File, Open&& OpenIt,
                                     RemovalResult IfItFails) {
    try {
        File = OpenIt();
    } catch (const FileError& error) {
        return RemovalOutcome{IfItFails, error.Problem()};
    }
    return std::nullopt;
}

} // namespace

RemovalAttempt::RemovalAttempt(RemovalFolder& Folder, const LinkTargets& Links,
                               ComparisonBuffers& Buffers, const std::string& Name,
                               const std::string& KeptName)
    : m_folder(Folder), m_rules(Folder.Rules()), m_links(Links), m_buffers(Buffers), m_name(Name),
      m_keptName(KeptName) {}

RemovalAttempt::~RemovalAttempt() = default;

std::optional<RemovalOutcome> RemovalAttempt::Compare() {
    if (auto outcome = LookAtEntry())
        return outcome;
    if (auto outcome = OpenBoth())
        return outcome;
    if (auto outcome = NeitherLinkNorSameFile())
        return outcome;
    m_keptCompared = m_kept->StatusAtOpen();
    const int64_t size = m_copy->StatusAtOpen().st_size;
    if (size != m_keptCompared.st_size)
        return RemovalOutcome{RemovalResult::DifferentContent};
    return CompareContent(*m_copy, *m_kept, size, m_buffers, RemovalResult::DifferentContent);
}

std::optional<RemovalOutcome> RemovalAttempt::LookAtEntry() {
    const SystemError error = m_folder.StatEntry(m_name, m_entry);
    if (error.Errno == ENOENT || error.Errno == ENOTDIR)
        return RemovalOutcome{RemovalResult::AlreadyGone};
    if (error.Failed())
        return RemovalOutcome{RemovalResult::CopyUnreadable, error};
    if (IsWriteProtected(m_entry))
        return RemovalOutcome{RemovalResult::WriteProtected};
    return std::nullopt;
}

std::optional<RemovalOutcome> RemovalAttempt::OpenBoth() {
    if (auto outcome = Opened(
            m_copy, [&] { return m_folder.OpenFile(m_name); }, RemovalResult::CopyUnreadable))
        return outcome;
    return Opened(
        m_kept, [&] { return m_folder.OpenFile(m_keptName); }, RemovalResult::KeptUnreadable);
}

std::optional<RemovalOutcome> RemovalAttempt::NeitherLinkNorSameFile() {
    // Removing a second name of the kept file frees nothing; it stays.
    if (SameFile(m_copy->StatusAtOpen(), m_kept->StatusAtOpen()))
        return RemovalOutcome{RemovalResult::SameFile};
    // A kept link may lead anywhere, even to where another pass set its own copy aside: only a
    // file that the folder itself names stands for the content.
    struct stat keptEntry {};
    if (!m_folder.StatEntry(m_keptName, keptEntry).Failed() && S_ISLNK(keptEntry.st_mode))
        return RemovalOutcome{RemovalResult::KeptIsLink};
    // Removing it would leave a link of the folder dangling.
    const std::string link = m_links.LinkTo(m_name, m_entry);
    if (!link.empty())
        return RemovalOutcome::LinkedFrom(link);
    return std::nullopt;
}

std::optional<RemovalOutcome> RemovalAttempt::SetAside() {
    // Another machine's recovery took the pass's subfolder: nothing more goes there.
    const AsideHold hold = m_folder.Hold();
    if (!hold.Ours())
        return OutcomeOf(hold);
    // Where a file's identity is a client's node, a descriptor opened before proves nothing of
    // what a name leads to after: the copy goes closed, and both files are opened again by name
    // once it is aside. A link set aside is judged by its own identity, and takes no content.
    m_byName = !m_rules.DescriptorsFollowMoves && !S_ISLNK(m_entry.st_mode);
    // Where a rename the storage refuses may drop its source, the move must not take the last of
    // the content: the kept file is still the version compared, right before.
    if (!m_rules.RefusedRenameKeepsSource && !KeptStillAsCompared())
        return kChanged;
    if (m_byName || !m_rules.OpenFilesRename)
        m_copy.reset();
    RemovalFolder::SetAsideResult moved = m_folder.SetAside(m_name, m_entry);
    if (moved.Error.Errno == EBUSY && m_copy) {
        // SMB servers refuse to rename an open file, even for the one renaming it.
        m_rules.Learn(StorageRules::Call::RenameOpenFile, moved.Error);
        m_copy.reset();
        moved = m_folder.SetAside(m_name, m_entry);
    }
    if (moved.Error.Failed()) {
        m_copy.reset();
        return MoveFailure(moved.Error, moved.Place);
    }
    m_aside = moved.Place;
    m_reopened = !m_copy;
    return std::nullopt;
}

RemovalOutcome RemovalAttempt::MoveFailure(SystemError Error, const AsidePlace& Intended) {
    // The subfolder gone under the move is the reason, not the copy.
    const AsideHold hold = m_folder.Hold();
    if (!hold.Ours())
        return OutcomeOf(hold);
    // A server may have moved it and answered otherwise (an NFS rename retried after a lost
    // reply finds nothing left to move).
    struct stat aside {};
    if (Intended.FolderFd >= 0 && !m_folder.StatAside(Intended, aside).Failed() &&
        SameFile(aside, m_entry)) {
        m_aside = Intended;
        return PutBack({RemovalResult::MoveFailed, Error});
    }
    // The name no longer leads to the copy compared.
    if (Error.Errno == ENOENT)
        return kChanged;
    return {RemovalResult::MoveFailed, Error};
}

std::optional<RemovalOutcome> RemovalAttempt::CheckAside() {
    if (auto reason = OpenAgainByName())
        return reason;
    if (auto reason = BytesStillAgree())
        return reason;
    if (auto reason = KeptFileStillTheOneCompared())
        return reason;
    return LastLook();
}

std::optional<RemovalOutcome> RemovalAttempt::OpenAgainByName() {
    // Opened again, the copy keeps no record of before the move: the checks that follow prove
    // from the storage that what was set aside holds the kept file's bytes.
    if (m_reopened) {
        struct stat aside {};
        if (m_folder.StatAside(m_aside, aside).Failed() || !S_ISREG(aside.st_mode) ||
            !StillTheEntryCompared(aside))
            return kChanged;
        if (auto reason = Opened(
                m_copy, [&] { return m_folder.OpenAside(m_aside); }, RemovalResult::CopyUnreadable))
            return reason; // FAT through FUSE stamps a rename's time: the times tell nothing across
                           // a move there.
        if (!SameTime(aside.st_mtim, m_entry.st_mtim))
            m_rules.Learn(StorageRules::Call::RenameMovedTimes);
    }
    if (!m_byName)
        return std::nullopt;
    return Opened(
        m_kept, [&] { return m_folder.OpenFile(m_keptName); }, RemovalResult::KeptUnreadable);
}

std::optional<RemovalOutcome> RemovalAttempt::BytesStillAgree() {
    // Where a rename stamps its own times on the entry (FAT through FUSE), or the copy was opened
    // again, the times say nothing of what happened across the move: the bytes, read again, must.
    bool timesTellNothing = m_reopened || m_rules.RenameStampsTimes;
    if (!m_reopened) {
        const ReadOnlyFile::AfterRename afterRename = m_copy->FollowOwnRename();
        if (afterRename == ReadOnlyFile::AfterRename::Changed)
            return kChanged;
        if (afterRename == ReadOnlyFile::AfterRename::TimesMoved) {
            m_rules.Learn(StorageRules::Call::RenameMovedTimes);
            timesTellNothing = true;
        }
    }
    const bool leasesProve = m_rules.LeasesProve && m_copy->HasLease() && m_kept->HasLease() &&
                             OnFolderStorage(*m_copy) && OnFolderStorage(*m_kept);
    if (leasesProve && !timesTellNothing)
        return std::nullopt;
    // Written back first: pages that a shared writable mapping had already dirtied would take
    // later writes unseen; clean, each next write through a mapping marks the file changed,
    // which the last look sees. Off a local storage, what this kernel cached need not show a
    // write made on another machine: read from the storage.
    for (ReadOnlyFile* file : {m_copy.get(), m_kept.get()}) {
        fdatasync(file->Handle());
        file->ReadAgainFromStart(!(m_rules.Local && OnFolderStorage(*file)));
    }
    return CompareContent(*m_copy, *m_kept, m_copy->StatusAtOpen().st_size, m_buffers,
                          RemovalResult::ChangedDuringCheck);
}

std::optional<RemovalOutcome> RemovalAttempt::KeptFileStillTheOneCompared() {
    // Where the client knows files by their names, a descriptor reads the file it opened while
    // the name may lead to a new version saved since: the kept file opened now must be the one
    // compared first, by its size and times as the storage gives them.
    if (!m_byName)
        return std::nullopt;
    std::unique_ptr<ReadOnlyFile> now;
    if (auto reason = Opened(
            now, [&] { return m_folder.OpenFile(m_keptName); }, RemovalResult::KeptUnreadable))
        return reason;
    if (!now->IsVersionOf(m_keptCompared))
        return kChanged;
    return std::nullopt;
}

std::optional<RemovalOutcome> RemovalAttempt::LastLook() {
    // The place aside first: where a server resolves paths, the unlink goes by its name.
    const AsideHold hold = m_folder.Hold();
    if (!hold.Ours())
        return OutcomeOf(hold);
    // What is aside is the entry compared; a link by its own identity (a relative one leads
    // nowhere from there, and removing it takes no content).
    struct stat aside {};
    if (m_folder.StatAside(m_aside, aside).Failed() || !StillTheEntryCompared(aside) ||
        (!S_ISLNK(aside.st_mode) && !SameFile(aside, m_copy->StatusAtOpen())))
        return kChanged;
    // The kept file still has its name in the folder itself, not through a link. Two passes that
    // each keep the file the other removes cannot both unlink: each moves its copy out before it
    // looks for its kept file by name, so for both to unlink, each one's look would have to come
    // before the other's move, which comes after that other's own look.
    struct stat keptByName {
    }, keptNow{};
    if (m_folder.StatEntry(m_keptName, keptByName).Failed() || !S_ISREG(keptByName.st_mode) ||
        !SameFile(keptByName, m_kept->StatusAtOpen()) || fstat(m_kept->Handle(), &keptNow) != 0 ||
        keptNow.st_nlink < 1)
        return kChanged;
    if (!m_copy->Untouched() || !m_kept->Untouched())
        return kChanged;
    // Made read-only while it was checked: refused as it would have been at the start.
    if (IsWriteProtected(aside))
        return RemovalOutcome{RemovalResult::WriteProtected};
    return std::nullopt;
}

RemovalOutcome RemovalAttempt::Unlink() {
    // Closed before it goes: an NFS client keeps a file unlinked while open under a name of its
    // own.
    m_copy.reset();
    const SystemError error = m_folder.RemoveAside(m_aside);
    if (!error.Failed())
        return {RemovalResult::Removed};
    return PutBack({RemovalResult::UnlinkFailed, error});
}

RemovalOutcome RemovalAttempt::PutBack(RemovalOutcome Why) {
    // Closed before it moves again: an SMB server refuses to rename an open file.
    m_copy.reset();
    const PutBackResult back = m_folder.PutBack(m_aside, m_name);
    if (back.Error.Errno == ENOENT) {
        // Nothing to put back, in a subfolder another machine's recovery took: the copy went
        // back with the rest of it.
        const AsideHold hold = m_folder.Hold();
        if (!hold.Ours())
            return OutcomeOf(hold);
    }
    if (back.Error.Failed())
        return Why.With(LeftAside{m_aside.Shown, back.Error});
    if (back.Name != m_name)
        return Why.With(UnderAnotherName{back.Name, back.OwnNameRefused});
    return Why;
}

bool RemovalAttempt::StillTheEntryCompared(const struct stat& Aside) const {
    // A client's node for a file nothing held open across the move is given anew once the kernel
    // forgot it: there the copy opened again aside, and its bytes compared again, tell instead.
    const bool numbersLast =
        m_rules.Identities != StorageRules::Identity::ClientNodes || S_ISLNK(Aside.st_mode);
    return !numbersLast || SameFile(Aside, m_entry);
}

bool RemovalAttempt::KeptStillAsCompared() {
    struct statx now {};
    const struct stat& then = m_keptCompared;
    return !StatFromStorage(m_folder.Fd(), m_keptName,
                            STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, now)
                .Failed() &&
           FileIdentity::Of(now) == FileIdentity::Of(then) &&
           static_cast<off_t>(now.stx_size) == then.st_size &&
           now.stx_mtime.tv_sec == then.st_mtim.tv_sec &&
           now.stx_mtime.tv_nsec == then.st_mtim.tv_nsec &&
           now.stx_ctime.tv_sec == then.st_ctim.tv_sec &&
           now.stx_ctime.tv_nsec == then.st_ctim.tv_nsec;
}

bool RemovalAttempt::OnFolderStorage(const ReadOnlyFile& File) const {
    return File.StatusAtOpen().st_dev == m_folder.Device();
}
