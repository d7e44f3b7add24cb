#include "DuplicateRemover.h"

#include "DeleteFile.h"
#include "FileErrors.h"
#include "LargeFiles.h"
#include "LongJobRunner.h"
#include "RemovalFolder.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kChunk = 64 * 1024;

// Fills Buffer as far as the stream allows; less than Count only at the end of the data.
int32_t ReadFully(TFileStream& Stream, char* Buffer, int32_t Count) {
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

int32_t ReadSide(TFileStream& Stream, char* Buffer, RemovalResult IfItFails) {
    try {
        return ReadFully(Stream, Buffer, kChunk);
    } catch (const EFileStreamError& error) {
        throw ReadFailure{{IfItFails, error.ErrorCode()}};
    }
}

// True when both streams hold the same bytes; a read error raises ReadFailure.
bool SameContent(TFileStream& Copy, TFileStream& KeptFile) {
    std::vector<char> copyBytes(kChunk), keptBytes(kChunk);
    for (;;) {
        const int32_t copyGot = ReadSide(Copy, copyBytes.data(), RemovalResult::CopyUnreadable);
        const int32_t keptGot = ReadSide(KeptFile, keptBytes.data(), RemovalResult::KeptUnreadable);
        if (copyGot != keptGot || std::memcmp(copyBytes.data(), keptBytes.data(), copyGot) != 0)
            return false;
        if (copyGot < kChunk)
            return true;
    }
}

} // namespace

RemovalOutcome DuplicateRemover::Attempt(const std::string& Name, const std::string& KeptName) {
    struct stat entry {};
    const int statError = m_folder.StatEntry(Name, entry, /*FollowLinks=*/false);
    // Each surplus copy is attempted once per member of its group: after the first removal the
    // later attempts find it gone.
    if (statError == ENOENT || statError == ENOTDIR)
        return {RemovalResult::AlreadyGone};
    if (statError != 0)
        return {RemovalResult::CopyUnreadable, statError};
    if (IsWriteProtected(entry))
        return {RemovalResult::WriteProtected};

    struct stat target {};
    const bool large = m_folder.StatEntry(Name, target, /*FollowLinks=*/true) == 0 &&
                       target.st_size >= kLongJobFileSize;
    if (!large)
        return VerifyAndRemove(Name, KeptName);
    RemovalOutcome outcome{RemovalResult::ChangedDuringCheck};
    m_longJobs.Run([&] { outcome = VerifyAndRemove(Name, KeptName); });
    return outcome;
}

RemovalOutcome DuplicateRemover::VerifyAndRemove(const std::string& Name,
                                                 const std::string& KeptName) {
    std::unique_ptr<TFileStream> copy, kept;
    try {
        copy = m_folder.OpenFile(Name);
    } catch (const EFileStreamError& error) {
        return {RemovalResult::CopyUnreadable, error.ErrorCode()};
    }
    try {
        kept = m_folder.OpenFile(KeptName);
    } catch (const EFileStreamError& error) {
        return {RemovalResult::KeptUnreadable, error.ErrorCode()};
    }

    const struct stat& copyStatus = copy->StatusAtOpen();
    const struct stat& keptStatus = kept->StatusAtOpen();
    // Removing a second name of the kept file frees nothing; it stays.
    if (SameFile(copyStatus, keptStatus))
        return {RemovalResult::SameFile};

    try {
        if (copyStatus.st_size != keptStatus.st_size || !SameContent(*copy, *kept))
            return {RemovalResult::DifferentContent};
    } catch (const ReadFailure& failure) {
        return failure.outcome;
    }

    // Nothing may have moved between the comparison and the removal. The leases (or sizes and
    // times) are looked at last, closest to the removal.
    struct stat keptNow {
    }, keptByName{}, copyByName{};
    const bool unchanged =
        m_folder.StatEntry(KeptName, keptByName, true) == 0 && SameFile(keptByName, keptStatus) &&
        m_folder.StatEntry(Name, copyByName, true) == 0 && SameFile(copyByName, copyStatus) &&
        fstat(kept->Handle(), &keptNow) == 0 && keptNow.st_nlink >= 1 && copy->Untouched() &&
        kept->Untouched();
    if (!unchanged)
        return {RemovalResult::ChangedDuringCheck};

    const int removeError = m_folder.RemoveEntry(Name);
    if (removeError != 0)
        return {RemovalResult::UnlinkFailed, removeError};
    return {RemovalResult::Removed};
}
