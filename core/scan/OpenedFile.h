#pragma once

#include "core/scan/ReadPolicy.h"
#include "digest/Md5Lanes.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

class ReadOnlyFile;

// A file a worker opened, which another worker may digest instead: one it has not read yet, or
// a long file it read part of, with its digest so far (a long file goes to a worker that holds
// none, and the one with the most left goes first).
struct OpenedFile {
    size_t Index = 0; // in listing order
    std::shared_ptr<ReadOnlyFile> Stream;
    struct stat Status {}; // at the open
    timespec OpenedAt{};   // on the real-time clock, to compare with the file's times
    // Bytes read and digested so far; the stream's position is there.
    int64_t Offset = 0;
    Md5Progress Digest;
    // Where its bytes came from, read in part: its next worker goes on from there.
    Source From = Source::CachedPart;

    // Of the size seen at the open: a file that grew since has none left once past it.
    int64_t BytesLeft() const { return std::max<int64_t>(0, Status.st_size - Offset); }
};
