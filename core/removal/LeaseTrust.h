#pragma once

#include <cstdint>

// Whether an intact read lease proves that nobody wrote to a file, decided by the type of file
// system (statfs f_type). Only local file systems whose every write goes through this kernel
// qualify; on FUSE, network and shared file systems a writer elsewhere breaks no lease. Any
// type not known here is not trusted.
bool LeasesSeeEveryWriter(uint64_t FileSystemType);

// The same for the file system of the folder open as FolderFd; false when it cannot be told.
bool LeasesSeeEveryWriterOn(int FolderFd);
