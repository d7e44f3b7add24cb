#pragma once

#include "platform/UniqueFd.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

enum class LeaseRequest { Try, Skip };

// A regular file opened for reading without sharing. "No sharing" is a read lease: the kernel
// refuses it while anyone has the file open for writing, and makes a later writer wait until
// the file is closed. Callers read in large blocks of their own. Failures raise FileOpenError
// and FileReadError.
class ReadOnlyFile final {
public:
    // Opens Name inside the folder open as FolderFd (AT_FDCWD: Name is a path); Path is what
    // errors call it.
    ReadOnlyFile(int FolderFd, const std::string& Name, const std::string& Path,
                 LeaseRequest Lease = LeaseRequest::Try);
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Reads up to Count bytes at the position into Buffer, in one system call, and moves the
    // position past them; 0 at the end of the data.
    int64_t ReadDirect(void* Buffer, int64_t Count);
    // What a read from the page cache found.
    struct CacheRead {
        enum class Found {
            Bytes,      // Bytes were read: fewer than asked when only a first part is cached, 0
                        // at the end of the data
            NotCached,  // the first byte is not cached
            CannotTell, // the file system does not say (it refuses such reads)
        };
        Found What = Found::Bytes;
        int64_t Bytes = 0;
    };
    // As ReadDirect, but takes only what the page cache holds and never waits for the device.
    // The kernel may start reading what it lacks in the background.
    CacheRead ReadDirectFromPageCache(void* Buffer, int64_t Count);
    // Reads up to Count bytes at Offset, leaving the position as it is; any thread may call it
    // while the stream is open, one call at a time.
    int64_t ReadAt(void* Buffer, int64_t Count, int64_t Offset) const;
    // The next ReadDirect or ReadDirectFromPageCache starts at Offset: where reads by offset left
    // the file.
    void ReadOnFrom(int64_t Offset) { m_position = Offset; }

    int Handle() const { return m_fd.Get(); }
    bool HasLease() const { return m_hasLease; }
    // The file's status as it was when opened.
    const struct stat& StatusAtOpen() const { return m_statusAtOpen; }
    // True while nothing seen has written to the file since it was opened: the lease, when held,
    // is intact, and in every case its size and times are those it had then. A lease only
    // proves more where the kernel sees every writer.
    bool Untouched() const;
    // True when the file open here is, as its storage gives it now, the one Earlier describes:
    // the same file, size, modification and change times.
    bool IsVersionOf(const struct stat& Earlier) const;
    // What the program's own rename of the file left of the state seen so far. A rename moves the
    // change time; some file systems (FAT) stamp the modification time too, and there the times
    // tell nothing of what happened across the rename: only the bytes, read again, do. Later
    // checks start from the times the file has now, unless it Changed.
    enum class AfterRename { Unchanged, TimesMoved, Changed };
    AfterRename FollowOwnRename();
    // The next read starts again at the beginning. FromStorage drops the kernel's cached pages of
    // the file first: on a network or FUSE file system they need not show a write made
    // elsewhere.
    void ReadAgainFromStart(bool FromStorage);

private:
    void Open(int FolderFd, const std::string& Name, LeaseRequest Lease);
    // No lease was taken, or it is still held: no writer has opened the file since the open.
    bool LeaseIntact() const;
    // A broken or breaking lease means a writer is waiting: what was read may be torn.
    void CheckLeaseAfterRead() const;

    std::string m_path;
    UniqueFd m_fd;
    bool m_hasLease = false;
    struct stat m_statusAtOpen {};
    struct timespec m_watchedModificationTime {};
    struct timespec m_watchedChangeTime {};
    int64_t m_position = 0;
};
