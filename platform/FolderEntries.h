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

    // Why the folder could not be opened (it lists nothing), or why its listing ended early.
    SystemError Error() const { return m_error; }
    // The folder was opened, and a read of its entries failed: what was listed is only part of
    // it, never to be taken for the whole.
    bool EndedOnError() const { return m_listing != nullptr && m_error.Failed(); }
    // The next name, bytes as the file system gives them; false at the end, or once a read of
    // the entries failed.
    bool Next(std::string& Name);

private:
    Listed m_listed;
    DIR* m_listing = nullptr;
    SystemError m_error{};
};
