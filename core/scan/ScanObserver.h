#pragma once

#include "core/NameList.h"

#include <cstddef>
#include <cstdint>

// How far a scan has come.
struct ScanCounts {
    size_t Listed = 0;         // entries listed so far
    size_t Opened = 0;         // of them, files opened, whose sizes are known
    int64_t OpenedBytes = 0;   // their sizes when opened
    size_t Digested = 0;       // files whose digest is known
    int64_t DigestedBytes = 0; // bytes handed to the digest; a remembered digest counts its size
};

// Told, on the scan's own thread, what a folder scan does as it goes.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // The entry Index comes next in listing order and is being read. Names holds the scan's
    // names so far, this one the last; it is the result's own list, which may be kept (and read
    // from any thread) while the scan appends to it.
    virtual void Reading(size_t Index, const NameList& Names) = 0;
    // How far the scan has come: a few times a second while files are read, and once when every
    // digest is known.
    virtual void Progressed(const ScanCounts& Counts) { static_cast<void>(Counts); }
};
