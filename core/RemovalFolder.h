#pragma once

#include "FileStream.h"

#include <sys/stat.h>

#include <memory>
#include <string>

// The folder of a removal pass, reached through one descriptor opened when the pass starts, so
// that every name is looked up in the same folder. Tests put failures in through a subclass.
class RemovalFolder {
public:
    explicit RemovalFolder(const std::string& Path, TLeaseRequest Lease = TLeaseRequest::Try);
    virtual ~RemovalFolder();
    RemovalFolder(const RemovalFolder&) = delete;
    RemovalFolder& operator=(const RemovalFolder&) = delete;

    // 0, or the errno of the failure.
    virtual int StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks);
    // Opened as the scan opens files; raises EFOpenError.
    virtual std::unique_ptr<TFileStream> OpenFile(const std::string& Name);
    // 0, or the errno of the failure.
    virtual int RemoveEntry(const std::string& Name);

private:
    std::string m_path;
    TLeaseRequest m_lease;
    int m_fd = -1;
    int m_openError = 0;
};
