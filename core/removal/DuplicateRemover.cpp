#include "DuplicateRemover.h"

#include "AsideNames.h"
#include "FileErrors.h"
#include "LeaseTrust.h"
#include "ReadOnlyFile.h"
#include "RemovalFolder.h"
#include "WriteProtection.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kChunk = 64 * 1024;

// Fills Buffer as far as the stream allows; less than Count only at the end of the data.
int32_t ReadFully(ReadOnlyFile& Stream, char* Buffer, int32_t Count) {
    int32_t filled = 0;
    while (filled < Count) {
        const int32_t got = Stream.Read(Buffer + filled, Count - filled);
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

bool SameFile(const struct stat& Left, const struct stat& Right) {
    return Left.st_dev == Right.st_dev && Left.st_ino == Right.st_ino;
}

struct ReadFailure {
    RemovalOutcome outcome;
};

int32_t ReadSide(ReadOnlyFile& Stream, char* Buffer, RemovalResult IfItFails) {
    try {
        return ReadFully(Stream, Buffer, kChunk);
    } catch (const FileError& error) {
        throw ReadFailure{{IfItFails, error.ErrorCode()}};
    }
}

// True when both streams hold the same Size bytes and end there; a read error raises
// ReadFailure. A file that delivers more than its size (one that grows, or a pseudo-file that
// says 0) is never taken for a copy.
bool SameContent(ReadOnlyFile& Copy, ReadOnlyFile& KeptFile, int64_t Size) {
    std::vector<char> copyBytes(kChunk), keptBytes(kChunk);
    for (int64_t compared = 0;;) {
        const int32_t copyGot = ReadSide(Copy, copyBytes.data(), RemovalResult::CopyUnreadable);
        const int32_t keptGot = ReadSide(KeptFile, keptBytes.data(), RemovalResult::KeptUnreadable);
        compared += copyGot;
        if (copyGot != keptGot || compared > Size ||
            std::memcmp(copyBytes.data(), keptBytes.data(), copyGot) != 0)
            return false;
        if (copyGot < kChunk)
            return compared == Size;
    }
}

// Private names already taken (left by a crash) are passed over; this many at most.
constexpr int kNameTries = 100;

std::string NextPrivateName() {
    static std::atomic<unsigned long> counter{0};
    return PrivateCopyName(++counter);
}

} // namespace

RemovalOutcome DuplicateRemover::Attempt(const std::string& Name, const std::string& KeptName) {
    struct stat entry {};
    const int statError = m_folder.StatEntry(Name, entry, /*FollowLinks=*/false);
    if (statError == ENOENT || statError == ENOTDIR)
        return {RemovalResult::AlreadyGone};
    if (statError != 0)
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
        return {RemovalResult::CopyUnreadable, error.ErrorCode()};
    }
    try {
        kept = m_folder.OpenFile(KeptName);
    } catch (const FileError& error) {
        return {RemovalResult::KeptUnreadable, error.ErrorCode()};
    }

    const struct stat& copyStatus = copy->StatusAtOpen();
    const struct stat& keptStatus = kept->StatusAtOpen();
    // Removing a second name of the kept file frees nothing; it stays.
    if (SameFile(copyStatus, keptStatus))
        return {RemovalResult::SameFile};

    try {
        if (copyStatus.st_size != keptStatus.st_size ||
            !SameContent(*copy, *kept, copyStatus.st_size))
            return {RemovalResult::DifferentContent};
    } catch (const ReadFailure& failure) {
        return failure.outcome;
    }

    // The copy leaves its name before the last checks: whatever is saved or moved onto that
    // name from now on cannot be what the unlink takes.
    std::string privateName;
    int moveError = EEXIST;
    for (int tries = 0; moveError == EEXIST && tries < kNameTries; ++tries) {
        privateName = NextPrivateName();
        moveError = m_folder.MoveEntry(Name, privateName);
    }
    if (moveError == ENOENT)
        return {RemovalResult::ChangedDuringCheck};
    // A plain rename could replace an entry that appeared meanwhile: never used instead.
    if (moveError == EINVAL)
        return {RemovalResult::NoSafeMove};
    if (moveError != 0)
        return {RemovalResult::MoveFailed, moveError};

    if (const std::optional<RemovalOutcome> reason =
            ReasonToKeepMovedCopy(privateName, Entry, *copy, KeptName, *kept))
        return PutBack(privateName, Name, *reason);
    const int removeError = m_folder.RemoveEntry(privateName);
    if (removeError != 0)
        return PutBack(privateName, Name, {RemovalResult::UnlinkFailed, removeError});
    return {RemovalResult::Removed};
}

std::optional<RemovalOutcome>
DuplicateRemover::ReasonToKeepMovedCopy(const std::string& PrivateName, const struct stat& Entry,
                                        ReadOnlyFile& Copy, const std::string& KeptName,
                                        ReadOnlyFile& KeptFile) {
    if (!Copy.FollowOwnRename())
        return RemovalOutcome{RemovalResult::ChangedDuringCheck};

    // Where a lease proves nothing, the bytes are compared again, now that the copy is aside.
    // A file reached through a link may lie on another file system than its folder.
    const bool leasesProve = m_folder.LeasesProveUnchanged() && Copy.HasLease() &&
                             KeptFile.HasLease() && LeasesSeeEveryWriterOn(Copy.Handle()) &&
                             LeasesSeeEveryWriterOn(KeptFile.Handle());
    if (!leasesProve) {
        Copy.ReadAgainFromStart();
        KeptFile.ReadAgainFromStart();
        try {
            if (!SameContent(Copy, KeptFile, Copy.StatusAtOpen().st_size))
                return RemovalOutcome{RemovalResult::ChangedDuringCheck};
        } catch (const ReadFailure& failure) {
            return failure.outcome;
        }
    }

    // The names are looked at last, closest to the unlink, and after the copy left its own name.
    // Two passes that each keep the file the other removes cannot both unlink: each moves its
    // copy before it looks for its kept file by name, so for both to unlink, each one's look
    // would have to come before the other's move, which comes after that other's own look.
    struct stat privateEntry {
    }, privateTarget{}, keptByName{}, keptNow{};
    const bool unchanged = m_folder.StatEntry(PrivateName, privateEntry, false) == 0 &&
                           SameFile(privateEntry, Entry) &&
                           m_folder.StatEntry(PrivateName, privateTarget, true) == 0 &&
                           SameFile(privateTarget, Copy.StatusAtOpen()) &&
                           m_folder.StatEntry(KeptName, keptByName, true) == 0 &&
                           SameFile(keptByName, KeptFile.StatusAtOpen()) &&
                           fstat(KeptFile.Handle(), &keptNow) == 0 && keptNow.st_nlink >= 1 &&
                           Copy.Untouched() && KeptFile.Untouched();
    if (!unchanged)
        return RemovalOutcome{RemovalResult::ChangedDuringCheck};
    // Made read-only while it was checked: refused as it would have been at the start.
    if (IsWriteProtected(privateEntry))
        return RemovalOutcome{RemovalResult::WriteProtected};
    return std::nullopt;
}

// Moves the copy back under Name, never over an entry; when Name was taken meanwhile, under a
// visible name derived from it, which the outcome gives.
RemovalOutcome DuplicateRemover::PutBack(const std::string& PrivateName, const std::string& Name,
                                         RemovalOutcome Why) {
    int error = m_folder.MoveEntry(PrivateName, Name);
    if (error == 0)
        return Why;
    for (int counter = 1; error == EEXIST && counter <= kNameTries; ++counter) {
        const std::string visibleName = KeptCopyName(Name, counter);
        error = m_folder.MoveEntry(PrivateName, visibleName);
        if (error == 0) {
            Why.StaysAs = visibleName;
            return Why;
        }
    }
    Why.StaysAs = PrivateName;
    return Why;
}
