#pragma once

#include "platform/FileIdentity.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

#include <sys/stat.h>

#include <string>

// The calls the removal and the recovery make on the entries of a folder open as a descriptor,
// each returning its failure as a value. Links are never followed.

SystemError StatEntry(int FolderFd, const std::string& Name, struct stat& Status);
// As the storage has it now: a network client would otherwise answer from what it cached.
SystemError StatFromStorage(int FolderFd, const std::string& Name, unsigned Mask,
                            struct statx& Status);
// Tried again for a moment while busy: a share may still hold open a file just closed here.
SystemError UnlinkEntry(int FolderFd, const std::string& Name);
SystemError RemoveEmptyFolder(int FolderFd, const std::string& Name);
SystemError MakePrivateFolder(int FolderFd, const std::string& Name);
// Asks the storage not to replace an entry under To (renameat2 with RENAME_NOREPLACE): EEXIST
// where To is taken, EINVAL where the storage refuses to be asked. Only local storages are
// trusted to honour it.
SystemError RenameWithoutReplacing(int FromFd, const std::string& From, int ToFd,
                                   const std::string& To);
// A plain rename: what stands under To may be replaced.
SystemError RenameEntry(int FromFd, const std::string& From, int ToFd, const std::string& To);
SystemError LinkEntry(int FromFd, const std::string& From, int ToFd, const std::string& To);
// An empty file of the program's own made under Name, never replacing one (EEXIST), and its
// identity. Its times are set to a moment no camera or program gives a file (1980-01-02
// 00:00:02, which FAT, exFAT and SFTP all keep), so that one a crash left behind is known again
// (where the storage lets times be set).
SystemError MakeEmptyFile(int FolderFd, const std::string& Name, FileIdentity& Made);
// The same, left open for writing in File.
SystemError MakeEmptyFileToWrite(int FolderFd, const std::string& Name, UniqueFd& File);
// Gives the file open as Fd the program's mark again (after a write moved its times).
SystemError MarkAsOwn(int Fd);
// Status carries the program's mark, whatever it holds.
bool IsMarkedAsOwn(const struct stat& Status);
// Status is an empty file of the program's own, as MakeEmptyFile makes them: it holds nothing.
bool IsOwnEmptyFile(const struct stat& Status);
// Removes Name where it is an empty file of the program's own; nothing else.
void RemoveOwnEmptyFile(int FolderFd, const std::string& Name);
// Removes Name where it is an empty file or an empty folder: for the marks the program made in
// a subfolder of its own, which a crash may have left before their times were set.
void RemoveEmptyEntry(int FolderFd, const std::string& Name);
// A file made under Name, never replacing one (EEXIST), with the times the storage gives it.
SystemError MakeFreshFile(int FolderFd, const std::string& Name);
