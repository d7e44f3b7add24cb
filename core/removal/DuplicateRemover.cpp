#include "core/removal/DuplicateRemover.h"

#include "core/removal/RemovalFolder.h"
#include "platform/FileErrors.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystems.h"
#include "platform/ReadOnlyFile.h"
#include "platform/RetriedWhileBusy.h"
#include "platform/WriteProtection.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr int64_t kChunk = 256 * 1024;

// Fills Buffer as far as the file allows; less than Count only at the end of the data.
int64_t ReadFully(ReadOnlyFile& File, char* Buffer, int64_t Count) {
    int64_t filled = 0;
    while (filled < Count) {
        const int64_t got = File.ReadDirect(Buffer + filled, Count - filled);
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

bool SameFile(const struct stat& Left, const struct stat& Right) {
    return FileIdentity::Of(Left) == FileIdentity::Of(Right);
}

struct ReadFailure {
    RemovalOutcome outcome;
};

int64_t ReadSide(ReadOnlyFile& File, char* Buffer, RemovalResult IfItFails) {
    try {
        return ReadFully(File, Buffer, kChunk);
    } catch (const FileError& error) {
        throw ReadFailure{{IfItFails, error.Problem()}};
    }
}

// True when both streams hold the same Size bytes and end there; a read error raises
// ReadFailure. A file that delivers more than its size (one that grows, or a pseudo-file that
// says 0) is never taken for a copy.
bool SameContent(ReadOnlyFile& Copy, ReadOnlyFile& KeptFile, int64_t Size,
                 ComparisonBuffers& Buffers) {
    for (int64_t compared = 0;;) {
        const int64_t copyGot = ReadSide(Copy, Buffers.Copy(), RemovalResult::CopyUnreadable);
        const int64_t keptGot = ReadSide(KeptFile, Buffers.Kept(), RemovalResult::KeptUnreadable);
        compared += copyGot;
        if (copyGot != keptGot || compared > Size ||
            std::memcmp(Buffers.Copy(), Buffers.Kept(), static_cast<size_t>(copyGot)) != 0)
            return false;
        if (copyGot < kChunk)
            return compared == Size;
    }
}

} // namespace

char* ComparisonBuffers::Copy() {
    Allocate();
    return m_bytes.get();
}

char* ComparisonBuffers::Kept() {
    Allocate();
    return m_bytes.get() + kChunk;
}

void ComparisonBuffers::Allocate() {
    // Left as they come: every byte compared is read first.
    if (!m_bytes)
        m_bytes.reset(new char[2 * kChunk]);
}

const LinkTargets& DuplicateRemover::NoLinks() {
    static const LinkTargets none;
    return none;
}

RemovalOutcome DuplicateRemover::Attempt(const std::string& Name, const std::string& KeptName) {
    struct stat entry {};
    const SystemError statError = m_folder.StatEntry(Name, entry, /*FollowLinks=*/false);
    if (statError.Errno == ENOENT || statError.Errno == ENOTDIR)
        return {RemovalResult::AlreadyGone};
    if (statError.Failed())
        return {RemovalResult::CopyUnreadable, statError};
    if (IsWriteProtected(entry))
        return {RemovalResult::WriteProtected};
    return VerifyAndRemove(Name, entry, KeptName);
}

RemovalOutcome DuplicateRemover::VerifyAndRemove(const std::string& Name, const struct stat& Entry,
                                                 const std::string& KeptName) {
    std::unique_ptr<ReadOnlyFile> copy, kept;
    try {
        copy = m_folder.OpenFile(Name);
    } catch (const FileError& error) {
        return {RemovalResult::CopyUnreadable, error.Problem()};
    }
    try {
        kept = m_folder.OpenFile(KeptName);
    } catch (const FileError& error) {
        return {RemovalResult::KeptUnreadable, error.Problem()};
    }

    const struct stat copyStatus = copy->StatusAtOpen();
    const struct stat keptStatus = kept->StatusAtOpen();
    // Removing a second name of the kept file frees nothing; it stays.
    if (SameFile(copyStatus, keptStatus))
        return {RemovalResult::SameFile};
    // A kept link may lead anywhere, even to where another pass set its own copy aside: only a
    // file that the folder itself names stands for the content.
    struct stat keptEntry {};
    if (!m_folder.StatEntry(KeptName, keptEntry, false).Failed() && S_ISLNK(keptEntry.st_mode))
        return {RemovalResult::KeptIsLink};
    // Removing it would leave a link of the folder dangling.
    const std::string link = m_links.LinkTo(Name, Entry);
    if (!link.empty())
        return RemovalOutcome::LinkedFrom(link);

    try {
        if (copyStatus.st_size != keptStatus.st_size ||
            !SameContent(*copy, *kept, copyStatus.st_size, m_buffers))
            return {RemovalResult::DifferentContent};
    } catch (const ReadFailure& failure) {
        return failure.outcome;
    }

    // Another machine's recovery took the pass's subfolder: nothing more goes there.
    if (!m_folder.AsideFolderStillOurs())
        return {RemovalResult::AsideFolderTaken};

    // Where a file's identity is the client's own and not the storage's (sshfs, smbnetfs number
    // files by the nodes they know, and a name keeps its number when another client saves a new
    // file under it), a descriptor opened before proves nothing of what a name leads to after:
    // the copy goes closed, and both files are opened again by name once it is aside. A link set
    // aside is judged by its own identity, and takes no content with it.
    const bool byName = !m_folder.IsLocal() && !S_ISLNK(Entry.st_mode);
    if (byName)
        copy.reset();

    // The copy leaves the folder before the last checks, for the pass's own subfolder where it
    // keeps its name: whatever is saved or moved onto its name in the folder from now on cannot
    // be what the unlink takes.
    SystemError moveError = m_folder.MoveAside(Name, Entry);
    if (moveError.Errno == EBUSY && copy) {
        // SMB servers refuse to rename an open file, even for the one renaming it.
        copy.reset();
        moveError = RetriedWhileBusy([&] { return m_folder.MoveAside(Name, Entry); });
    }
    if (moveError.Failed()) {
        copy.reset();
        return MoveFailure(Name, Entry, moveError);
    }
    // Opened again, the copy keeps no record of before the move: the checks below prove from
    // the storage that what was set aside holds the kept file's bytes.
    const bool reopened = !copy;
    std::optional<RemovalOutcome> reason;
    struct stat aside {};
    if (reopened && (m_folder.StatAside(Name, aside).Failed() || !SameFile(aside, Entry) ||
                     !S_ISREG(aside.st_mode)))
        reason = RemovalOutcome{RemovalResult::ChangedDuringCheck};
    try {
        if (!reason && reopened)
            copy = m_folder.OpenAside(Name);
    } catch (const FileError& error) {
        reason = RemovalOutcome{RemovalResult::CopyUnreadable, error.Problem()};
    }
    try {
        if (!reason && byName)
            kept = m_folder.OpenFile(KeptName);
    } catch (const FileError& error) {
        reason = RemovalOutcome{RemovalResult::KeptUnreadable, error.Problem()};
    }
    if (!reason)
        reason = ReasonInTheBytes(*copy, reopened, *kept);
    if (!reason && byName)
        reason = ReasonInTheKeptFileNow(KeptName, keptStatus);
    if (!reason)
        reason = ReasonInTheNames(Name, Entry, *copy, KeptName, *kept);
    // A subfolder taken by another machine changes all that was in it: that is the reason.
    if (reason && !m_folder.AsideFolderStillOurs())
        reason = RemovalOutcome{RemovalResult::AsideFolderTaken};
    // Closed before it moves again (an SMB server refuses to rename an open file) or goes (an
    // NFS client keeps a file that is unlinked while open under a name of its own).
    copy.reset();
    if (reason)
        return PutBack(Name, *reason);
    const SystemError removeError = m_folder.RemoveAside(Name);
    if (!removeError.Failed())
        return {RemovalResult::Removed};
    RemovalOutcome back = PutBack(Name, {RemovalResult::UnlinkFailed, removeError});
    // Nothing to put back, in a subfolder another machine's recovery took: the copy went back
    // with the rest of it.
    struct stat leftAside {};
    if (back.StaysAside && m_folder.StatAside(Name, leftAside).Errno == ENOENT &&
        !m_folder.AsideFolderStillOurs())
        return {RemovalResult::AsideFolderTaken};
    return back;
}

RemovalOutcome DuplicateRemover::MoveFailure(const std::string& Name, const struct stat& Entry,
                                             SystemError Error) {
    // The subfolder gone under the move is the reason, not the copy.
    if (!m_folder.AsideFolderStillOurs())
        return {RemovalResult::AsideFolderTaken};
    // A server may have moved it and answered otherwise (an NFS rename retried after a lost
    // reply finds nothing left to move).
    struct stat aside {};
    if (!m_folder.StatAside(Name, aside).Failed() && SameFile(aside, Entry))
        return PutBack(Name, {RemovalResult::MoveFailed, Error});
    // The name no longer leads to the copy compared.
    if (Error.Errno == ENOENT)
        return {RemovalResult::ChangedDuringCheck};
    return {RemovalResult::MoveFailed, Error};
}

std::optional<RemovalOutcome> DuplicateRemover::ReasonInTheBytes(ReadOnlyFile& Copy, bool Reopened,
                                                                 ReadOnlyFile& KeptFile) {
    // Where a rename stamps its own times on the entry (FAT), the times say nothing of what
    // happened across it: the bytes, read again, must.
    bool timesTellNothing = Reopened;
    if (!Reopened) {
        const ReadOnlyFile::AfterRename afterRename = Copy.FollowOwnRename();
        if (afterRename == ReadOnlyFile::AfterRename::Changed)
            return RemovalOutcome{RemovalResult::ChangedDuringCheck};
        timesTellNothing = afterRename == ReadOnlyFile::AfterRename::TimesMoved;
    }

    // Where a lease proves nothing, the bytes are compared again, now that the copy is aside.
    // A file reached through a link may lie on another file system than its folder.
    const bool copyLocal = IsLocalFileSystemOf(Copy.Handle());
    const bool keptLocal = IsLocalFileSystemOf(KeptFile.Handle());
    const bool leasesProve = m_folder.LeasesProveUnchanged() && Copy.HasLease() &&
                             KeptFile.HasLease() && copyLocal && keptLocal;
    if (!leasesProve || timesTellNothing) {
        // Written back first: pages that a shared writable mapping had already dirtied would
        // take later writes unseen; clean, each next write through a mapping marks the file
        // changed, which the checks below see. Elsewhere than on a local file system, what this
        // kernel cached need not show a write made on another machine: read from the storage.
        fdatasync(Copy.Handle());
        fdatasync(KeptFile.Handle());
        Copy.ReadAgainFromStart(!copyLocal);
        KeptFile.ReadAgainFromStart(!keptLocal);
        try {
            if (!SameContent(Copy, KeptFile, Copy.StatusAtOpen().st_size, m_buffers))
                return RemovalOutcome{RemovalResult::ChangedDuringCheck};
        } catch (const ReadFailure& failure) {
            return failure.outcome;
        }
    }
    return std::nullopt;
}

std::optional<RemovalOutcome>
DuplicateRemover::ReasonInTheKeptFileNow(const std::string& KeptName, const struct stat& Compared) {
    std::unique_ptr<ReadOnlyFile> now;
    try {
        now = m_folder.OpenFile(KeptName);
    } catch (const FileError& error) {
        return RemovalOutcome{RemovalResult::KeptUnreadable, error.Problem()};
    }
    if (!now->IsVersionOf(Compared))
        return RemovalOutcome{RemovalResult::ChangedDuringCheck};
    return std::nullopt;
}

std::optional<RemovalOutcome> DuplicateRemover::ReasonInTheNames(const std::string& Name,
                                                                 const struct stat& Entry,
                                                                 const ReadOnlyFile& Copy,
                                                                 const std::string& KeptName,
                                                                 const ReadOnlyFile& KeptFile) {
    const RemovalOutcome changed{RemovalResult::ChangedDuringCheck};
    // The subfolder first: where a server resolves paths, the unlink goes by its name.
    if (!m_folder.AsideFolderStillOurs())
        return RemovalOutcome{RemovalResult::AsideFolderTaken};
    // The entry set aside is the one compared; a link by its own identity (a relative one leads
    // nowhere from there, and removing it takes no content).
    struct stat aside {};
    if (m_folder.StatAside(Name, aside).Failed() || !SameFile(aside, Entry) ||
        (!S_ISLNK(aside.st_mode) && !SameFile(aside, Copy.StatusAtOpen())))
        return changed;
    // The kept file still has its name in the folder itself, not through a link. Two passes that
    // each keep the file the other removes cannot both unlink: each moves its copy out before it
    // looks for its kept file by name, so for both to unlink, each one's look would have to come
    // before the other's move, which comes after that other's own look.
    struct stat keptByName {
    }, keptNow{};
    if (m_folder.StatEntry(KeptName, keptByName, false).Failed() || !S_ISREG(keptByName.st_mode) ||
        !SameFile(keptByName, KeptFile.StatusAtOpen()) || fstat(KeptFile.Handle(), &keptNow) != 0 ||
        keptNow.st_nlink < 1)
        return changed;
    if (!Copy.Untouched() || !KeptFile.Untouched())
        return changed;
    // Made read-only while it was checked: refused as it would have been at the start.
    if (IsWriteProtected(aside))
        return RemovalOutcome{RemovalResult::WriteProtected};
    return std::nullopt;
}

RemovalOutcome DuplicateRemover::PutBack(const std::string& Name, RemovalOutcome Why) {
    const PutBackResult back = m_folder.PutBack(Name);
    if (!back.Error.Failed()) {
        if (back.Name != Name)
            Why.StaysAs = back.Name;
        return Why;
    }
    // No way back: the copy stays in the pass's subfolder, and the log says where and why.
    return Why.LeftAside(m_folder.AsidePath(Name), back.Error);
}
