#pragma once

#include <dirent.h>

#include <string>

// The plain files of a folder, in the file system's own order: regular files, directly or
// through a link. Passed over: names that begin with ".", folders, links to folders, FIFOs,
// sockets, devices and dangling links.
class FolderEntries {
public:
    // Lists the folder open as FolderFd, through a descriptor of its own.
    explicit FolderEntries(int FolderFd);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // 0, or the errno of a folder that cannot be read: it lists nothing.
    int Error() const { return m_error; }
    // The next name, bytes as the file system gives them; false at the end.
    bool Next(std::string& Name);

private:
    DIR* m_listing = nullptr;
    int m_error = 0;
};
