#pragma once

#include "core/scan/ScanPlan.h"

#include <cstdint>
#include <string>

class ChunkInbox;
class DeviceReads;
class DigestMemory;
class ScanWork;

// The size of each read the workers make from memory: large enough that reads cost little
// beside the digest, small enough that every lane of every worker together holds a few MiB.
constexpr int64_t kLaneReadSize = 256 * 1024;

// One digest thread's work: it opens the files it claims in the folder open as FolderFd and
// digests several side by side in its lanes, a lane taking the next file as soon as one ends.
// A file whose digest Memory holds is not read; what the page cache holds the worker reads
// itself, the rest comes from Device into Inbox. Folder is the folder's path, for what errors
// call its files.
void RunLaneWorker(ScanWork& Work, DeviceReads& Device, ChunkInbox& Inbox, DigestMemory& Memory,
                   const ScanPlan& Plan, int FolderFd, const std::string& Folder);
