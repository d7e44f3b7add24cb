#pragma once

#include "digest/Md5Lanes.h"

// How a scan reads its files. Workers digest several files each, side by side in their lanes;
// what memory holds they read themselves, and what must come from the device, device readers
// read for them in listing order.
struct ScanPlan {
    int Workers;
    // Files each worker digests side by side, each open while it is read: at most its lanes.
    int LanesPerWorker;
    LaneKind Kind;
    // Reads of the device at once: the fewest or the most, whichever moves more bytes per second
    // there, tried first as StartWithFewest says.
    int FewestReaders;
    int MostReaders;
    bool StartWithFewest;
    // Reading the folder's files never waits for a device: nothing needs to be asked first.
    bool FilesInMemory;
};

// What the plan needs to know of the storage under a folder; tests put their own answer in.
class StorageProbe {
public:
    virtual ~StorageProbe() = default;
    // True when the block device under the folder open as FolderFd says it spins. Only a first
    // guess: many virtual and USB disks say so and are not.
    virtual bool IsRotational(int FolderFd);
    // True when the folder's file system keeps its files in memory (tmpfs, ramfs).
    virtual bool KeepsFilesInMemory(int FolderFd);
};

// Every core digests. The device is read by one reader or by as many as there are cores, four at
// least (measured on a virtual disk: four keep it busier than two); one first where it says it
// spins, until the throughput of each has been measured.
ScanPlan PlanScan(int FolderFd, StorageProbe& Storage);
