#pragma once

#include "core/FolderIdentity.h"
#include "core/recovery/PutBack.h"
#include "platform/ReadOnlyFile.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

// The folder of a removal pass, reached through one descriptor opened when the pass starts, so
// that every name is looked up in the same folder, and the pass's own private subfolder, where a
// copy waits for its last checks under its own name. Tests put failures in through a subclass.
class RemovalFolder {
public:
    // Path as chosen; the empty path is the root.
    explicit RemovalFolder(const std::string& Path, LeaseRequest Lease = LeaseRequest::Try);
    // Removes the pass's subfolder when nothing stayed in it.
    virtual ~RemovalFolder();
    RemovalFolder(const RemovalFolder&) = delete;
    RemovalFolder& operator=(const RemovalFolder&) = delete;

    // Raises FolderChangedError unless the folder open here is the one the scan identified.
    void RequireFolder(const FolderIdentity& Scanned) const;
    // The folder's descriptor, or -1 when it could not be opened.
    int Fd() const { return m_fd; }

    // 0, or the errno of the failure.
    virtual int StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks);
    // Opened as the scan opens files; raises FileOpenError.
    virtual std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name);

    // Moves the entry Name into the pass's subfolder, under the same name; the subfolder is made
    // at the first move. 0, or the errno of the failure.
    virtual int MoveAside(const std::string& Name);
    // The entry set aside under Name, links not followed: 0, or the errno.
    virtual int StatAside(const std::string& Name, struct stat& Status);
    // 0, or the errno of the failure.
    virtual int RemoveAside(const std::string& Name);
    // Where locks do not reach other machines, a recovery takes a pass's subfolder that has not
    // changed for minutes for one left by an interrupted pass: during a long comparison, this
    // touches it, at most once a minute.
    void MarkAtWork();
    // Gives the entry set aside under Name a visible name in the folder again, never replacing
    // one: Name, or "Name (conservé N)".
    virtual PutBackResult PutBack(const std::string& Name);
    // Where an entry set aside stays, as seen from the folder: ".vostrane-en-cours-…/Name".
    std::string AsidePath(const std::string& Name) const;

    // True when an intact lease on a file of this folder proves that nobody wrote to it.
    virtual bool LeasesProveUnchanged() const { return m_leasesProve; }

private:
    // The pass's subfolder, made and locked at the first call; -1 with errno set when it cannot be.
    int AsideFd();

    std::string m_path;
    LeaseRequest m_lease;
    int m_fd = -1;
    int m_openError = 0;
    bool m_leasesProve = false;
    std::string m_asideName;
    int m_asideFd = -1;
    std::chrono::steady_clock::time_point m_lastMarked;
};
