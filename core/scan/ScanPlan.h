#pragma once

#include "digest/Md5Lanes.h"

// How a scan reads its files (ReadPolicy.h tells the whole policy). Workers digest several files
// each, side by side in their lanes; what the page cache holds they read themselves, and what
// must come from the device, device readers read for them in listing order.
struct ScanPlan {
    int Workers = 1;
    // Files each worker digests side by side, each open while it is read: at most its lanes.
    int LanesPerWorker = 1;
    LaneKind Kind = LaneKind::Portable;
    // Reads of the device at once: the fewest or the most, whichever moves more bytes per second
    // there, the first trial as StartWithFewest says.
    int FewestReaders = 1;
    int MostReaders = 1;
    bool StartWithFewest = false;
    // The folder's file system keeps its files in memory: reading them never waits for a device,
    // and nothing needs to be asked first.
    bool FilesAlwaysCached = false;
};

// What the plan needs to know of the storage under a folder; tests put their own answer in.
class StorageProbe {
public:
    virtual ~StorageProbe() = default;
    // True when the block device under the folder open as FolderFd says it spins. Only a first
    // guess: many virtual and USB disks say so and are not.
    virtual bool IsRotational(int FolderFd);
    // True when the folder's file system keeps its files in memory (tmpfs, ramfs).
    virtual bool FilesAlwaysCached(int FolderFd);
};
