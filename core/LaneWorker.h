#pragma once

#include "ScanPlan.h"

#include <cstdint>
#include <string>

class ScanWork;

// One digest thread's work: it opens the files it claims, reads them in large blocks and digests
// several side by side in its lanes, a lane taking the next file as soon as one ends.
// FolderFd: the scanned folder, or AT_FDCWD with Folder as a path prefix.
// The size of each read the workers make under Plan.
int64_t LaneReadSize(const ScanPlan& Plan);

void RunLaneWorker(ScanWork& Work, const ScanPlan& Plan, int FolderFd, const std::string& Folder);
