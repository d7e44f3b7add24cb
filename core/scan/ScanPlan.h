#pragma once

#include "Md5Lanes.h"

// How a scan reads its files: how many threads read and digest at once, and whether reads may
// overlap. Each thread digests as many files side by side as its lanes allow.
struct ScanPlan {
    int Workers;
    // Files each worker digests side by side, each open while it is read: at most its lanes.
    int LanesPerWorker;
    // One file read after the other, in listing order: the next is opened only once the one
    // before has been read to its end (its digest may still be under way in its lane).
    bool OneFileAtATime;
    LaneKind Kind;
};

// What the plan needs to know of the storage under a folder; tests put their own answer in.
class StorageProbe {
public:
    virtual ~StorageProbe() = default;
    // True when the folder open as FolderFd lies on a spinning disk, where parallel reads make
    // the head seek.
    virtual bool IsRotational(int FolderFd);
};

// Every core reads; on a spinning disk one thread reads one file at a time, in listing order,
// while its lanes still digest several files at once.
ScanPlan PlanScan(int FolderFd, StorageProbe& Storage);
