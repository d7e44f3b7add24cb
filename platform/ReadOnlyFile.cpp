/*
 * Opens a regular file, takes a read lease on it if asked and if one can be had, and serves reads
 * that fail once that lease is broken. Open records the status that Untouched later compares with;
 * FollowOwnRename moves the watched times on, so it must run after the program's own rename and
 * before the next Untouched. ReadDirect and ReadDirectFromPageCache share m_position, while ReadAt
 * takes its offset from the caller.
 */
#include "platform/ReadOnlyFile.h"

#include "platform/FileErrors.h"
#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// The kernel signals a lease holder when someone wants to write; by default that signal ends the
// process. The file notices a broken lease by itself, so the signal is not needed.
void IgnoreLeaseBreakSignal() {
    static std::once_flag once;
    // The signal's handling belongs to the whole process, so it is set once, and only while it is
    // still the default: a handler installed elsewhere stays.
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGIO, &ignore, nullptr);
        }
    });
}

bool SameTime(const timespec& Left, const timespec& Right) {
    return Left.tv_sec == Right.tv_sec && Left.tv_nsec == Right.tv_nsec;
}

timespec TimeOf(const statx_timestamp& Time) {
    return {Time.tv_sec, Time.tv_nsec};
}

// The file's size and times as its storage has them now: a network client would otherwise
// answer from what it cached a while ago.
bool StateNow(int Fd, int64_t& Size, timespec& Modified, timespec& Changed) {
    struct statx now {};
    // The empty name with AT_EMPTY_PATH asks about the descriptor itself, so a rename or a
    // replaced name does not matter.
    if (statx(Fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME | STATX_CTIME,
              &now) != 0)
        return false;
    Size = static_cast<int64_t>(now.stx_size);
    Modified = TimeOf(now.stx_mtime);
    Changed = TimeOf(now.stx_ctime);
    return true;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(int FolderFd, const std::string& Name, const std::string& Path,
                           LeaseRequest Lease)
    : m_path(Path) {
    Open(FolderFd, Name, Lease);
}

void ReadOnlyFile::Open(int FolderFd, const std::string& Name, LeaseRequest Lease) {
    // O_NONBLOCK: a name that became a FIFO since the listing must not hang the open.
    UniqueFd opened(openat(FolderFd, Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!opened.IsOpen())
        throw FileOpenError(m_path, SystemError::Last());
    const int fd = opened.Get();

    std::optional<FileProblem> failure;
    if (fstat(fd, &m_statusAtOpen) != 0)
        failure = SystemError::Last();
    else if (S_ISDIR(m_statusAtOpen.st_mode))
        failure = SystemError{EISDIR};
    else if (!S_ISREG(m_statusAtOpen.st_mode))
        failure = FileProblem::Cause::NotRegularFile;
    else if (Lease == LeaseRequest::Try) {
        IgnoreLeaseBreakSignal();
        if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
            m_hasLease = true;
        else if (errno == EAGAIN || errno == EBUSY)
            failure = FileProblem::Cause::InUse; // someone has it open for writing
        // Otherwise no lease can be had here (not the owner, or a file system without leases).
    }
    if (failure)
        throw FileOpenError(m_path, *failure);
    // Reached only when the file passed the checks above; until then m_fd stays empty.
    m_fd = std::move(opened);
    m_watchedModificationTime = m_statusAtOpen.st_mtim;
    m_watchedChangeTime = m_statusAtOpen.st_ctim;
}

bool ReadOnlyFile::LeaseIntact() const {
    // While a lease is being broken, F_GETLEASE already reports the type it must go down to,
    // F_UNLCK for a writer, so the break shows before the lease is gone.
    return !m_hasLease || fcntl(m_fd.Get(), F_GETLEASE) == F_RDLCK;
}

bool ReadOnlyFile::Untouched() const {
    if (!LeaseIntact())
        return false;
    int64_t size = 0;
    timespec modified{}, changed{};
    // The size is compared with the state at open, but the times with the watched ones, which
    // FollowOwnRename may have moved.
    return StateNow(m_fd.Get(), size, modified, changed) && size == m_statusAtOpen.st_size &&
           SameTime(modified, m_watchedModificationTime) && SameTime(changed, m_watchedChangeTime);
}

bool ReadOnlyFile::IsVersionOf(const struct stat& Earlier) const {
    int64_t size = 0;
    timespec modified{}, changed{};
    // Compares with Earlier and not with the watched times, and leaves the lease out of the
    // answer.
    return FileIdentity::Of(m_statusAtOpen) == FileIdentity::Of(Earlier) &&
           StateNow(m_fd.Get(), size, modified, changed) && size == Earlier.st_size &&
           SameTime(modified, Earlier.st_mtim) && SameTime(changed, Earlier.st_ctim);
}

ReadOnlyFile::AfterRename ReadOnlyFile::FollowOwnRename() {
    int64_t size = 0;
    timespec modified{}, changed{};
    if (!LeaseIntact() || !StateNow(m_fd.Get(), size, modified, changed) ||
        size != m_statusAtOpen.st_size)
        return AfterRename::Changed;
    // Only the modification time decides the answer, since a rename moves the change time anyway;
    // both become the new base for Untouched.
    const bool timesMoved = !SameTime(modified, m_watchedModificationTime);
    m_watchedModificationTime = modified;
    m_watchedChangeTime = changed;
    return timesMoved ? AfterRename::TimesMoved : AfterRename::Unchanged;
}

void ReadOnlyFile::ReadAgainFromStart(bool FromStorage) {
    // Offset 0 and length 0 cover the whole file.
    if (FromStorage)
        posix_fadvise(m_fd.Get(), 0, 0, POSIX_FADV_DONTNEED);
    m_position = 0;
}

void ReadOnlyFile::CheckLeaseAfterRead() const {
    if (!LeaseIntact())
        throw FileReadError(m_path, FileProblem::Cause::InUse);
}

int64_t ReadOnlyFile::ReadAt(void* Buffer, int64_t Count, int64_t Offset) const {
    ssize_t got;
    do {
        got = pread(m_fd.Get(), Buffer, static_cast<size_t>(Count), Offset);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw FileReadError(m_path, SystemError::Last());
    // Checked after the read: a writer that came during it would slip past a check made before.
    CheckLeaseAfterRead();
    return got;
}

ReadOnlyFile::CacheRead ReadOnlyFile::ReadDirectFromPageCache(void* Buffer, int64_t Count) {
    if (Count <= 0)
        return {};
    iovec part{Buffer, static_cast<size_t>(Count)};
    ssize_t got;
    do {
        // RWF_NOWAIT makes the kernel answer EAGAIN instead of waiting for the device. The offset
        // comes from m_position, so the descriptor's own offset stays put.
        got = preadv2(m_fd.Get(), &part, 1, m_position, RWF_NOWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (errno == EAGAIN)
            return {CacheRead::Found::NotCached};
        if (errno == EOPNOTSUPP)
            return {CacheRead::Found::CannotTell};
        throw FileReadError(m_path, SystemError::Last());
    }
    CheckLeaseAfterRead();
    // A short read moves on by what it got: asked for 8192 bytes and given 4096, the next call
    // starts 4096 further on.
    m_position += got;
    return {CacheRead::Found::Bytes, got};
}

int64_t ReadOnlyFile::ReadDirect(void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    const int64_t got = ReadAt(Buffer, Count, m_position);
    m_position += got;
    return got;
}
