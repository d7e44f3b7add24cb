#pragma once

#include <cstdint>

// What kind of file system a file lies on, from its statfs f_type.

// Local: every write and every rename goes through this kernel. There, an intact read lease
// proves that nobody wrote to a file, a lock is seen by every process that uses the file system,
// and a rename asked not to replace an entry never does. Any type not known here is not trusted:
// FUSE, network and shared file systems decide for themselves (a server may send every rename as
// "replace if exists").
bool IsLocalFileSystem(uint64_t FileSystemType);
// The same for the file system of the file or folder open as Fd; false when it cannot be told.
bool IsLocalFileSystemOf(int Fd);

// The file system of the file or folder open as Fd gives each file a number of the storage's own,
// the same for as long as the file lives. Not so where the file system numbers files as it meets
// them (FAT and exFAT number them anew once the kernel forgot them; FUSE and network clients may
// number them by their own nodes): there a folder met again may have another number.
bool KeepsFileIdentities(int Fd);

// The file system of the file or folder open as Fd keeps its files in memory (tmpfs, ramfs):
// reading them never waits for a device.
bool KeepsFilesInMemory(int Fd);
