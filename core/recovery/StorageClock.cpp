#include "core/recovery/StorageClock.h"

#include "core/recovery/AsideNames.h"
#include "platform/FolderCalls.h"
#include "platform/WriteProtection.h"

#include <cerrno>

namespace {

// The modification time the storage gives an empty file made in the folder open as Fd.
std::optional<time_t> StampedIn(int Fd, SystemError& Error) {
    // Nothing made in a folder that lets nothing go could be removed again.
    if (IsAppendOnlyFolder(Fd)) {
        Error = {EPERM};
        return std::nullopt;
    }
    const std::string trial = ClockTrialName();
    Error = MakeFreshFile(Fd, trial);
    if (Error.Failed())
        return std::nullopt;
    struct statx stamped {};
    Error = StatFromStorage(Fd, trial, STATX_MTIME, stamped);
    UnlinkEntry(Fd, trial);
    if (Error.Failed())
        return std::nullopt;
    return stamped.stx_mtime.tv_sec;
}

} // namespace

StorageClock::Since StorageClock::Changed(time_t When, int SubfolderFd) {
    const std::optional<time_t> now = Now(SubfolderFd);
    if (!now)
        return m_readOnly ? Since::Long : Since::Unknown;
    return *now - When < kQuietSeconds ? Since::Lately : Since::Long;
}

std::optional<time_t> StorageClock::Now(int SubfolderFd) {
    if (m_now || m_readOnly)
        return m_now;
    SystemError error;
    m_now = StampedIn(m_folderFd, error);
    m_readOnly = error.Errno == EROFS;
    if (!m_now && !m_readOnly && SubfolderFd >= 0)
        m_now = StampedIn(SubfolderFd, error);
    return m_now;
}
