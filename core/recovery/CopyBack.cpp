#include "core/recovery/CopyBack.h"

#include "platform/FileIdentity.h"
#include "platform/FolderCalls.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr size_t kChunk = 1 << 20;

// Reads up to Count bytes at Offset, as many as there are: fewer only at the end of the data.
ssize_t ReadAt(int Fd, char* Buffer, size_t Count, off_t Offset) {
    size_t got = 0;
    while (got < Count) {
        const ssize_t read = pread(Fd, Buffer + got, Count - got, Offset + static_cast<off_t>(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += static_cast<size_t>(read);
    }
    return static_cast<ssize_t>(got);
}

SystemError WriteAll(int Fd, const char* Bytes, size_t Count, off_t Offset) {
    for (size_t put = 0; put < Count;) {
        const ssize_t written =
            pwrite(Fd, Bytes + put, Count - put, Offset + static_cast<off_t>(put));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? SystemError::Last() : SystemError{EIO};
        put += static_cast<size_t>(written);
    }
    return {};
}

SystemError CopyBytes(int From, int To, char* Buffer) {
    for (off_t offset = 0;;) {
        const ssize_t got = ReadAt(From, Buffer, kChunk, offset);
        if (got < 0)
            return SystemError::Last();
        if (got == 0)
            return {};
        const SystemError error = WriteAll(To, Buffer, static_cast<size_t>(got), offset);
        if (error.Failed())
            return error;
        // Still the program's own, should a crash stop it here.
        MarkAsOwn(To);
        offset += got;
    }
}

// The bytes of Part, to its end, are the first bytes of Whole; Length says how many there were.
SystemError StartsAlike(int Part, int Whole, char* Buffers, off_t& Length) {
    for (Length = 0;;) {
        const ssize_t got = ReadAt(Part, Buffers, kChunk, Length);
        if (got <= 0)
            return got < 0 ? SystemError::Last() : SystemError{};
        const ssize_t same = ReadAt(Whole, Buffers + kChunk, static_cast<size_t>(got), Length);
        if (same < 0)
            return SystemError::Last();
        if (same != got || std::memcmp(Buffers, Buffers + kChunk, static_cast<size_t>(got)) != 0)
            return {EIO};
        Length += got;
    }
}

// Both hold the same bytes, the copy read from the storage rather than from this kernel's cache.
SystemError SameBytes(int From, int Copy, char* Buffers) {
    posix_fadvise(Copy, 0, 0, POSIX_FADV_DONTNEED);
    off_t length = 0;
    const SystemError alike = StartsAlike(Copy, From, Buffers, length);
    if (alike.Failed())
        return alike;
    char more = 0;
    const ssize_t beyond = ReadAt(From, &more, 1, length);
    if (beyond < 0)
        return SystemError::Last();
    return beyond == 0 ? SystemError{} : SystemError{EIO};
}

// From's bytes written to To, which keeps the program's mark, and back on the storage: some FUSE
// servers (fusefat) keep what is written until the file is closed.
SystemError Written(int From, const struct stat& Status, UniqueFd To, char* Buffer) {
    SystemError error = CopyBytes(From, To.Get(), Buffer);
    // fusefat says only EPERM for a full card.
    if (error.Errno == EPERM || error.Errno == EDQUOT || error.Errno == EFBIG)
        error = {ENOSPC};
    // A storage without modes (FAT) refuses this: the bytes are what counts.
    fchmod(To.Get(), Status.st_mode & 07777);
    MarkAsOwn(To.Get());
    if (!error.Failed() && fsync(To.Get()) != 0)
        error = SystemError::Last();
    if (close(To.Release()) != 0 && !error.Failed())
        error = SystemError::Last();
    return error;
}

// The copy under To, of From's size, holds From's bytes as its storage has them; it then takes
// From's times. Whoever else might save a file under To meanwhile, what is compared here is what
// stays: From goes only once the file under To holds its bytes.
SystemError Verified(int From, const struct stat& Status, int ToFd, const std::string& To,
                     char* Buffers) {
    const UniqueFd copy(openat(ToFd, To.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (!copy.IsOpen() || fstat(copy.Get(), &now) != 0)
        return SystemError::Last();
    if (!S_ISREG(now.st_mode) || now.st_size != Status.st_size)
        return {EEXIST};
    const SystemError same = SameBytes(From, copy.Get(), Buffers);
    const timespec times[2] = {Status.st_atim, Status.st_mtim};
    if (same.Failed() || futimens(copy.Get(), times) != 0)
        return same.Failed() ? same : SystemError::Last();
    return {};
}

// Removes what the copy left under To, where it still carries the program's mark.
void RemovedIfOwn(int ToFd, const std::string& To) {
    struct stat now {};
    if (!StatEntry(ToFd, To, now).Failed() && IsMarkedAsOwn(now))
        UnlinkEntry(ToFd, To);
}

} // namespace

bool HoldsTheStartOf(int PartFd, const std::string& Part, int FromFd, const std::string& From) {
    const UniqueFd part(openat(PartFd, Part.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const UniqueFd whole(openat(FromFd, From.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat partStatus {
    }, wholeStatus{};
    if (!part.IsOpen() || !whole.IsOpen() || fstat(part.Get(), &partStatus) != 0 ||
        fstat(whole.Get(), &wholeStatus) != 0 || partStatus.st_size > wholeStatus.st_size)
        return false;
    const std::unique_ptr<char[]> buffers(new char[2 * kChunk]);
    off_t length = 0;
    return !StartsAlike(part.Get(), whole.Get(), buffers.get(), length).Failed() &&
           length == partStatus.st_size;
}

SystemError CopyOntoFreeName(int FromFd, const std::string& From, int ToFd, const std::string& To) {
    const UniqueFd source(openat(FromFd, From.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!source.IsOpen() || fstat(source.Get(), &status) != 0)
        return SystemError::Last();
    // Of the program's own until its bytes are verified: a copy a crash stopped short is known.
    UniqueFd copy;
    const SystemError made = MakeEmptyFileToWrite(ToFd, To, copy);
    if (made.Failed())
        return made;
    const std::unique_ptr<char[]> buffers(new char[2 * kChunk]);
    SystemError error = Written(source.Get(), status, std::move(copy), buffers.get());
    if (!error.Failed())
        error = Verified(source.Get(), status, ToFd, To, buffers.get());
    if (error.Failed()) {
        RemovedIfOwn(ToFd, To);
        return error;
    }
    UnlinkEntry(FromFd, From);
    return {};
}
