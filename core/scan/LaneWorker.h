#pragma once

#include "core/scan/ScanPlan.h"

#include <string>

class ChunkInbox;
class DeviceReads;
class DigestMemory;
class ScanWork;

// What one digest thread works with.
struct WorkerContext {
    ScanWork& Work;
    DeviceReads& Device;
    ChunkInbox& Inbox; // where Device posts the chunks it reads for this worker
    DigestMemory& Memory;
    const ScanPlan& Plan;
    int FolderFd;
    const std::string& Folder; // the folder's path, for what errors call its files
    unsigned char* Buffers;    // kLaneReadSize bytes for each of its lanes
};

// One digest thread's work: it opens the files it claims in the folder and digests several side
// by side in its lanes, a lane taking the next file as soon as one ends. A file whose digest the
// run's memory holds is not read; the rest is read as ReadPolicy.h tells.
void RunLaneWorker(const WorkerContext& Context);
