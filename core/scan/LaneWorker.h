#pragma once

#include "ScanPlan.h"

#include <cstdint>
#include <string>

class ScanWork;

// The size of each read the workers make under Plan.
int64_t LaneReadSize(const ScanPlan& Plan);

// One digest thread's work: it opens the files it claims in the folder open as FolderFd, reads
// them in large blocks and digests several side by side in its lanes, a lane taking the next
// file as soon as one ends. Folder is the folder's path, for what errors call its files.
void RunLaneWorker(ScanWork& Work, const ScanPlan& Plan, int FolderFd, const std::string& Folder);
