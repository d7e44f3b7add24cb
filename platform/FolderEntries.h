#pragma once

#include "platform/SystemError.h"

#include <dirent.h>

#include <string>

// The entries of a folder, in the file system's own order. By default its plain files: regular
// files, directly or through a link; passed over are names that begin with ".", folders, links
// to folders, FIFOs, sockets, devices and dangling links. Or every entry but "." and "..".
class FolderEntries {
public:
    enum class Listed { PlainFiles, Everything };
    // Lists the folder open as FolderFd, through a descriptor of its own.
    explicit FolderEntries(int FolderFd, Listed What = Listed::PlainFiles);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // Failed for a folder that cannot be read: it lists nothing.
    SystemError Error() const { return m_error; }
    // The next name, bytes as the file system gives them; false at the end.
    bool Next(std::string& Name);

private:
    Listed m_listed;
    DIR* m_listing = nullptr;
    SystemError m_error{};
};
