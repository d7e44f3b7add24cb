#pragma once

#include "core/scan/ScanPlan.h"

#include <string>

class ChunkInbox;
class DeviceReads;
class DigestMemory;
class ScanCounters;
class WorkerDesk;

// What one digest thread works with; every member is set, and outlives the thread.
struct WorkerContext {
    WorkerDesk* Desk = nullptr;
    ScanCounters* Counters = nullptr;
    DeviceReads* Device = nullptr;
    ChunkInbox* Inbox = nullptr; // where Device posts the chunks it reads for this worker
    DigestMemory* Memory = nullptr;
    const ScanPlan* Plan = nullptr;
    int FolderFd = -1;
    const std::string* Folder = nullptr; // the folder's path, for what errors call its files
    unsigned char* Buffers = nullptr;    // kLaneReadSize bytes for each of its lanes
};

// One digest thread's work: it claims files at the desk, opens them in the folder
// (FileOpener), digests several side by side in its lanes (WorkerLanes), a lane taking the next
// file as soon as one ends, and reads each file's bytes where ReadPolicy.h says (LaneReads). A
// file whose digest the run's memory holds is not read.
void RunLaneWorker(const WorkerContext& Context);
