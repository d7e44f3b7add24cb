#pragma once

#include <cstdint>

// Whether a file system (statfs f_type) is local: every write and every rename goes through this
// kernel. There, an intact read lease proves that nobody wrote to a file, a lock is seen by every
// process that uses the file system, and a rename asked not to replace an entry never does. Any
// type not known here is not trusted: FUSE, network and shared file systems decide for
// themselves (a server may send every rename as "replace if exists").
bool IsLocalFileSystem(uint64_t FileSystemType);

// The same for the file system of the file or folder open as Fd; false when it cannot be told.
bool IsLocalFileSystemOf(int Fd);
