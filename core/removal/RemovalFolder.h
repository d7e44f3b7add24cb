#pragma once

#include "core/FolderIdentity.h"
#include "core/recovery/PutBack.h"
#include "core/removal/PeriodicTask.h"
#include "platform/ReadOnlyFile.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

// The folder of a removal pass, reached through one descriptor opened when the pass starts, so
// that every name is looked up in the same folder, and the pass's own private subfolder, where a
// copy waits for its last checks under its own name. Tests put failures in through a subclass.
class RemovalFolder {
public:
    // Well within the quiet time after which a recovery elsewhere takes a pass's subfolder for
    // one an interrupted pass left.
    static constexpr std::chrono::milliseconds kAtWorkInterval{60 * 1000};

    // Path as chosen; the empty path is the root. While the subfolder exists, it is marked at
    // work every AtWorkInterval.
    explicit RemovalFolder(const std::string& Path, LeaseRequest Lease = LeaseRequest::Try,
                           std::chrono::milliseconds AtWorkInterval = kAtWorkInterval);
    // Removes the pass's subfolder when nothing stayed in it.
    virtual ~RemovalFolder();
    RemovalFolder(const RemovalFolder&) = delete;
    RemovalFolder& operator=(const RemovalFolder&) = delete;

    // Raises FolderChangedError unless the folder open here is the one the scan identified.
    void RequireFolder(const FolderIdentity& Scanned) const;
    // The folder's descriptor, or -1 when it could not be opened.
    int Fd() const { return m_fd.Get(); }

    virtual SystemError StatEntry(const std::string& Name, struct stat& Status, bool FollowLinks);
    // Opened as the scan opens files; raises FileOpenError.
    virtual std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name);

    // Moves the entry Name into the pass's subfolder, under the same name, if Name still leads to
    // the entry Compared (the same file, of the same type): ENOENT when it leads elsewhere now.
    // The subfolder is made at the first move, and goes again at once when that move fails.
    virtual SystemError MoveAside(const std::string& Name, const struct stat& Compared);
    // False once the subfolder's name in the folder no longer leads to the subfolder this pass
    // made and holds: another machine's recovery took it for an interrupted pass's. True before
    // the subfolder is made.
    virtual bool AsideFolderStillOurs();
    // The entry set aside under Name, links not followed.
    virtual SystemError StatAside(const std::string& Name, struct stat& Status);
    // The entry set aside under Name, opened as OpenFile opens; raises FileOpenError.
    virtual std::unique_ptr<ReadOnlyFile> OpenAside(const std::string& Name);
    virtual SystemError RemoveAside(const std::string& Name);
    // Gives the entry set aside under Name a visible name in the folder again, never replacing
    // one: Name, or "Name (conservé N)".
    virtual PutBackResult PutBack(const std::string& Name);
    // Where an entry set aside stays, as seen from the folder: ".vostrane-en-cours-…/Name".
    std::string AsidePath(const std::string& Name) const;
    // The path as chosen, and the subfolder's name (empty before it is made).
    const std::string& Path() const { return m_path; }
    const std::string& AsideFolderName() const { return m_asideName; }

    // True when an intact lease on a file of this folder proves that nobody wrote to it.
    virtual bool LeasesProveUnchanged() const { return m_local; }
    // Every write and rename in the folder goes through this kernel, and a file's identity is
    // the storage's own (IsLocalFileSystem).
    bool IsLocal() const { return m_local; }

private:
    // The pass's subfolder, made and locked at the first call; open in m_asideFd unless this
    // fails.
    SystemError MakeAsideFolder();
    // Closes the subfolder and stops marking it, without removing it.
    void ForgetAsideFolder();

    std::string m_path;
    LeaseRequest m_lease;
    std::chrono::milliseconds m_atWorkInterval;
    UniqueFd m_fd;
    SystemError m_openError{};
    bool m_local = false;
    std::string m_asideName;
    UniqueFd m_asideFd;
    bool m_movedAside = false; // a move into the subfolder has worked
    std::unique_ptr<PeriodicTask> m_atWork;
};
