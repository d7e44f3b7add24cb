#include "DuplicateRemover.h"

#include "ErrorReasons.h"
#include "FileErrors.h"
#include "HelperThread.h"
#include "RemovalFolder.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kChunk = 64 * 1024;

std::string Kept(const std::string& Name, const std::string& Why) {
    return "Conservé : " + Name + " (" + Why + ")";
}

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
    bool keptSide;
    std::string reason;
};

// True when both streams hold the same bytes; a read error raises ReadFailure.
bool SameContent(TFileStream& Copy, TFileStream& KeptFile) {
    std::vector<char> copyBytes(kChunk), keptBytes(kChunk);
    for (;;) {
        int32_t copyGot, keptGot;
        try {
            copyGot = ReadFully(Copy, copyBytes.data(), kChunk);
        } catch (const EFileStreamError& error) {
            throw ReadFailure{false, error.Reason()};
        }
        try {
            keptGot = ReadFully(KeptFile, keptBytes.data(), kChunk);
        } catch (const EFileStreamError& error) {
            throw ReadFailure{true, error.Reason()};
        }
        if (copyGot != keptGot || std::memcmp(copyBytes.data(), keptBytes.data(), copyGot) != 0)
            return false;
        if (copyGot < kChunk)
            return true;
    }
}

} // namespace

std::string DuplicateRemover::Attempt(const std::string& Name, const std::string& KeptName) {
    struct stat entry {};
    const int statError = m_folder.StatEntry(Name, entry, /*FollowLinks=*/false);
    if (statError == ENOENT || statError == ENOTDIR)
        return ""; // already gone: the Part's repeated attempts meet this once it is removed
    if (statError != 0)
        return Kept(Name, ReasonInMessage(statError));
    // A link's own entry is never write-protected; a file's is when its owner may not write.
    if (!S_ISLNK(entry.st_mode) && (entry.st_mode & S_IWUSR) == 0)
        return "Échec de la suppression de " + Name + " : fichier en lecture seule";

    struct stat target {};
    const bool large = m_folder.StatEntry(Name, target, /*FollowLinks=*/true) == 0 &&
                       target.st_size >= kHelperFileSize;
    if (!large)
        return VerifyAndRemove(Name, KeptName);
    std::string line;
    m_helper.Run([&] { line = VerifyAndRemove(Name, KeptName); });
    return line;
}

std::string DuplicateRemover::VerifyAndRemove(const std::string& Name,
                                              const std::string& KeptName) {
    std::unique_ptr<TFileStream> copy, kept;
    try {
        copy = m_folder.OpenFile(Name);
    } catch (const EFileStreamError& error) {
        return Kept(Name, error.Reason());
    }
    try {
        kept = m_folder.OpenFile(KeptName);
    } catch (const EFileStreamError& error) {
        return Kept(Name, KeptName + " : " + error.Reason());
    }

    const struct stat& copyStatus = copy->StatusAtOpen();
    const struct stat& keptStatus = kept->StatusAtOpen();
    // Removing a second name of the kept file frees nothing; it stays.
    if (SameFile(copyStatus, keptStatus))
        return Kept(Name, "même fichier que " + KeptName);

    try {
        if (copyStatus.st_size != keptStatus.st_size || !SameContent(*copy, *kept))
            return Kept(Name, "contenu différent de " + KeptName);
    } catch (const ReadFailure& failure) {
        return Kept(Name, failure.keptSide ? KeptName + " : " + failure.reason : failure.reason);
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
        return Kept(Name, "modifié pendant la vérification");

    const int removeError = m_folder.RemoveEntry(Name);
    if (removeError != 0)
        return "Échec de la suppression de " + Name + " : " + ReasonInMessage(removeError);
    return "";
}
