#pragma once

#include "FolderIdentity.h"
#include "ReadOnlyFile.h"

#include <sys/stat.h>

#include <memory>
#include <string>

// The folder of a removal pass, reached through one descriptor opened when the pass starts, so
// that every name is looked up in the same folder. Tests put failures in through a subclass.
class RemovalFolder {
public:
    // Path as chosen; the empty path is the root.
    explicit RemovalFolder(const std::string& Path, LeaseRequest Lease = LeaseRequest::Try);
    virtual ~RemovalFolder();
    RemovalFolder(const RemovalFolder&) = delete;
    RemovalFolder& operator=(const RemovalFolder&) = delete;

    // Raises FolderChangedError unless the folder open here is the one the scan identified.
    void RequireFolder(const FolderIdentity& Scanned) const;

    // 0, or the errno of the failure.
    virtual int StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks);
    // Opened as the scan opens files; raises FileOpenError.
    virtual std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name);
    // Renames From to To in this folder, never replacing an entry: 0, or the errno (EEXIST when
    // To is taken, EINVAL when the file system cannot promise not to replace).
    virtual int MoveEntry(const std::string& From, const std::string& To);
    // 0, or the errno of the failure.
    virtual int RemoveEntry(const std::string& Name);
    // True when an intact lease on a file of this folder proves that nobody wrote to it.
    virtual bool LeasesProveUnchanged() const { return m_leasesProve; }

private:
    std::string m_path;
    LeaseRequest m_lease;
    int m_fd = -1;
    int m_openError = 0;
    bool m_leasesProve = false;
};
