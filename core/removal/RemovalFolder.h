#pragma once

#include "core/FolderIdentity.h"
#include "core/PeriodicTask.h"
#include "core/recovery/AsideNames.h"
#include "core/recovery/PutBack.h"
#include "core/recovery/SubfolderHold.h"
#include "core/removal/AsidePlace.h"
#include "platform/FileIdentity.h"
#include "platform/ReadOnlyFile.h"
#include "platform/StorageRules.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

// The folder of a removal pass, reached through one descriptor opened when the pass starts, so
// that every name is looked up in the same folder; what its storage allows; and the pass's own
// private subfolder, where a copy waits for its last checks. Tests put failures in through a
// subclass.
class RemovalFolder {
public:
    // Well within the quiet time after which a recovery elsewhere takes a pass's subfolder for
    // one an interrupted pass left.
    static constexpr std::chrono::milliseconds kAtWorkInterval = kMarkInterval;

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
    // The path as chosen, and the subfolder's name (empty before it is made).
    const std::string& Path() const { return m_path; }
    const std::string& AsideFolderName() const { return m_asideName; }
    StorageRules& Rules() { return m_rules; }
    // The device of the folder's storage.
    dev_t Device() const { return m_device; }
    // Whether the folder itself still answers, as its storage says now.
    SystemError Reachable() const;

    // The entry Name in the folder, links not followed.
    virtual SystemError StatEntry(const std::string& Name, struct stat& Status);
    // Opened as the scan opens files; raises FileOpenError.
    virtual std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name);

    // Whether the subfolder is still this pass's own, as the storage says now: its name in the
    // folder leads to the subfolder held, and the pass's token is still in it. Ours before the
    // subfolder is made.
    virtual AsideHold Hold();
    struct SetAsideResult {
        SystemError Error{}; // none: the copy is at Place
        AsidePlace Place{};
    };
    // Moves the entry Name, if it still is the entry Compared (the same file, of the same type),
    // into the pass's subfolder: ENOENT when it leads elsewhere now. The subfolder is made at the
    // first move, and goes again at once when that move fails; where it cannot be made for lack
    // of room, the copy takes a hidden name of the folder itself, and removing it makes the room.
    virtual SetAsideResult SetAside(const std::string& Name, const struct stat& Compared);
    virtual SystemError StatAside(const AsidePlace& Place, struct stat& Status);
    // Opened as OpenFile opens; raises FileOpenError.
    virtual std::unique_ptr<ReadOnlyFile> OpenAside(const AsidePlace& Place);
    virtual SystemError RemoveAside(const AsidePlace& Place);
    // Gives the entry at Place a visible name in the folder again, never replacing one: Name, or
    // "Name (conservé N)".
    virtual PutBackResult PutBack(const AsidePlace& Place, const std::string& Name);

private:
    // The pass's subfolder, made, locked and given the pass's token at the first call; open in
    // m_asideFd unless this fails.
    SystemError MakeAsideFolder();
    AsideHold HoldNow();
    // TryOnce again while it fails as a storage gone would but the folder itself still answers,
    // for a few seconds.
    template <class Call> auto ThroughOutage(Call&& TryOnce) const;
    SystemError MakeAndHoldAsideFolder(const std::string& Name);
    SetAsideResult MoveIntoAsideFolder(const std::string& Name, const struct stat& Compared);
    // For lack of room: a hidden name of the folder itself.
    SetAsideResult MoveAlone(const std::string& Name, const struct stat& Compared,
                             SystemError NoRoom);
    // Removes the subfolder when it holds nothing but what the pass itself made in it.
    void RemoveAsideFolderIfEmpty();
    // Closes the subfolder and stops marking it, without removing it.
    void ForgetAsideFolder();

    std::string m_path;
    LeaseRequest m_lease;
    std::chrono::milliseconds m_atWorkInterval;
    UniqueFd m_fd;
    SystemError m_openError{};
    dev_t m_device = 0;
    StorageRules m_rules;
    std::string m_asideName;
    UniqueFd m_asideFd;
    FileIdentity m_token;
    bool m_movedAside = false; // a move into the subfolder has worked
    std::unique_ptr<PeriodicTask> m_atWork;
};
