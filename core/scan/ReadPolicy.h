#pragma once

#include "core/scan/ScanPlan.h"

#include <cstdint>

// How a scan reads its files, top to bottom.
//
// 1. The plan (PlanScan): one worker per processor the process may use (its affinity mask and
//    its cgroup's CPU quota), each digesting up to its lanes' count of files side by side, each
//    file open while it is read, all within a share of the descriptors. A folder whose file
//    system keeps its files in memory (tmpfs) is read by the workers alone. A thread the system
//    refuses leaves the scan to those that started.
// 2. A long file (kLongFile) digests alone in its worker: a digest is one stream, and the
//    folder ends no sooner than its largest file alone. A worker that holds one hands every
//    file it opens on (the most left first), and gives its own back, digest so far and all,
//    for one with far more left, so that the largest start first and none waits for a
//    processor (one from the device once no reader reads it: it goes on from the page cache).
// 3. A worker's file (FirstSource): the worker reads what the page cache holds itself, with reads
//    that take only cached bytes and never wait for the device. A small file's first such read
//    tells by itself; a larger file's pages are asked about first (cachestat), since a read that
//    finds nothing starts reading in the background, which would move a spinning head to each
//    file opened ahead of the device readers. Where the file system refuses such reads
//    (NextSource after RefusedRead), the page cache is asked about every file, and what it
//    holds is read plainly.
// 4. What the page cache lacks of a file within one lane read, the worker waits for itself
//    (NextSource after MissingBytes): the read that found it missing has asked the device for it
//    already, and a device reader would only wait for that same read. The worker asks again at
//    each turn of its lanes, and waits for it once nothing else is to be done.
// 5. The rest of what the page cache lacks (larger files, and every file where such reads are
//    refused) goes to the device readers (where none can start, the worker reads it plainly:
//    NextSource after NoDeviceReader), in chunks of kDeviceChunk (ReaderMayTake): each takes the
//    first file in listing order that no other reader reads and that has few chunks waiting to be
//    digested, so one reader moves forward through one file after the other, and several share the
//    first files. A worker with a file from the device claims the next files as soon as a lane is
//    free, so that the next file in listing order is queued before a reader needs it.
// 6. How many readers read at once: ReaderChoice. The first bytes are read with the most at
//    once; once enough wait for the device to tell, one and several are tried and the faster
//    kept.

// The size of each read the workers make from the page cache: large enough that reads cost
// little beside the digest, small enough that every lane of every worker together holds a few
// MiB.
constexpr int64_t kLaneReadSize = 256 * 1024;
// The size of each read the device readers make: large enough that one reader keeps a spinning
// head moving forward, small enough that every lane may hold a couple at once.
constexpr int64_t kDeviceChunk = 1 << 20;

// A file of this size or more (a video) digests alone in its worker, on one processor of its
// own, on the scalar transform: about twice as fast as in a lane beside others, and about 70 ms
// of digest, long enough that sharing a processor would show.
constexpr int64_t kLongFile = 64 << 20;

ScanPlan PlanScan(int FolderFd, StorageProbe& Storage);

// Where a lane's file gets its next bytes. FirstSource says where a file starts; NextSource is
// every change after that, and nothing else changes it (LaneReads follows them). A long file
// given back part read goes on, in its next worker, from where its bytes came from.
enum class Source {
    Cached,     // plain reads: the page cache holds the file, or its file system keeps files in
                // memory
    CachedPart, // reads of only what the page cache holds; the rest as NextSource says
    Asked,      // the device has been asked for the file: reads of what has come, then a wait
    Device,     // chunks from the device readers
};

// What a lane's read met that moves its file's bytes elsewhere.
enum class ReadMet {
    MissingBytes,   // a read of only cached bytes found the next ones missing
    RefusedRead,    // the file system refuses reads of only cached bytes
    NoDeviceReader, // the device readers cannot take the file: none runs and none can start
};

// Where the first bytes of a file of Size bytes, open as Fd, come from. CannotTellByReading:
// the folder's file system refused a read of only cached bytes.
Source FirstSource(const ScanPlan& Plan, bool CannotTellByReading, int Fd, int64_t Size);
// Where the bytes of a file of Size bytes, open as Fd, from Offset on come from, once the read
// of a file whose bytes came from Now met What.
Source NextSource(Source Now, ReadMet What, int Fd, int64_t Offset, int64_t Size);

inline bool IsLongFile(int64_t Size) {
    return Size >= kLongFile;
}

// Whether a device reader may take the next chunk of a queued file: no other reader reads it,
// and only a few of its chunks wait to be digested, so that a lane that digests more slowly than
// the device reads lets the readers go on to the next files.
bool ReaderMayTake(bool BeingRead, int ChunksWaiting);
