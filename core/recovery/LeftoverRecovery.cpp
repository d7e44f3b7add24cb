#include "core/recovery/LeftoverRecovery.h"

#include "core/recovery/AsideNames.h"
#include "core/recovery/PutBack.h"
#include "platform/FileSystems.h"
#include "platform/FolderEntries.h"
#include "platform/UniqueFd.h"
#include "platform/WriteProtection.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

// "Folder/Name", the relative name of a file inside a pass's subfolder.
std::string InsideName(const std::string& Folder, const std::string& Name) {
    std::string inside = Folder;
    inside += '/';
    inside += Name;
    return inside;
}

// Where locks may not reach the other machines using the folder, a pass elsewhere is taken to
// be at work while its leftovers changed this recently, by the storage's clock.
constexpr time_t kQuietSeconds = 5 * 60;

// The storage's own clock, as it stamps a fresh entry: the machines that share a folder need not
// agree on the time, and a pass's marks carry the storage's. Where nothing may be made in the
// folder it cannot be told; on a read-only file system, no pass can be at work either.
class StorageClock {
public:
    explicit StorageClock(int FolderFd) : m_folderFd(FolderFd) {}

    // A change at When lies in the last few minutes, or cannot be told to lie earlier.
    bool Lately(time_t When) {
        const std::optional<time_t> now = Now();
        if (!now)
            return !m_readOnly;
        return *now - When < kQuietSeconds;
    }

private:
    std::optional<time_t> Now() {
        if (!m_asked) {
            m_asked = true;
            // Named as a pass's subfolder: should this stop before the removal, the next
            // recovery takes it away.
            // Nothing made in a folder that lets nothing go could be removed again.
            if (IsAppendOnlyFolder(m_folderFd))
                return m_now;
            const std::string probe = PassFolderName();
            if (mkdirat(m_folderFd, probe.c_str(), 0700) != 0) {
                m_readOnly = errno == EROFS;
                return m_now;
            }
            struct statx made {};
            if (statx(m_folderFd, probe.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                      STATX_MTIME, &made) == 0)
                m_now = made.stx_mtime.tv_sec;
            unlinkat(m_folderFd, probe.c_str(), AT_REMOVEDIR);
        }
        return m_now;
    }

    int m_folderFd;
    bool m_asked = false;
    bool m_readOnly = false;
    std::optional<time_t> m_now;
};

// Earlier versions put their process number in the name: ".vostrane-doublon-vérifié-PID-…".
bool OwnerGone(const std::string& EarlierAsideName) {
    const std::string rest = RecoveredName(EarlierAsideName);
    const std::string::size_type digits = rest.find_first_of("0123456789");
    if (digits == std::string::npos)
        return false;
    const long pid = std::strtol(rest.c_str() + digits, nullptr, 10);
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Every name in the folder open as Fd, through a descriptor of its own.
std::vector<std::string> NamesIn(int Fd) {
    std::vector<std::string> names;
    FolderEntries entries(Fd, FolderEntries::Listed::Everything);
    for (std::string name; entries.Next(name);)
        names.push_back(name);
    return names;
}

// The names that interrupted removals may have left in the folder open as Fd: a folder of a
// million files is listed without keeping its names.
std::vector<std::string> LeftoverNamesIn(int Fd) {
    std::vector<std::string> names;
    FolderEntries entries(Fd, FolderEntries::Listed::Everything);
    for (std::string name; entries.Next(name);)
        if (name[0] == '.' && (IsPassFolderName(name) || IsEarlierAsideName(name)))
            names.push_back(name);
    return names;
}

void PutBack(int FromFd, const std::string& From, int FolderFd, const std::string& Name,
             const std::string& Was, std::vector<RecoveredFile>& Recovered) {
    const PutBackResult back = PutBackVisible(FromFd, From, FolderFd, Name);
    Recovered.push_back({Was, back.Name, back.Error});
}

// A mark that a pass at work made and had not removed yet holds nothing.
bool IsAtWorkMark(int Fd, const std::string& Name) {
    return Name == AtWorkMarkName() && unlinkat(Fd, Name.c_str(), AT_REMOVEDIR) == 0;
}

void EmptyPassFolder(int FolderFd, const std::string& Folder, bool LocksSeen, StorageClock& Clock,
                     std::vector<RecoveredFile>& Recovered) {
    const UniqueFd subfolder(
        openat(FolderFd, Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int fd = subfolder.Get();
    if (fd < 0) {
        // Not a folder, or a link: no pass made it. Otherwise another user's, say: out of this
        // pass's reach, but not out of the user's sight.
        if (errno != ENOTDIR && errno != ELOOP)
            Recovered.push_back(RecoveredFile::SubfolderOutOfReach(Folder, SystemError::Last()));
        return;
    }
    // A pass's subfolder changes with every copy it sets aside or removes, and with its marks.
    struct statx status {};
    const bool inUse = (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                       (!LocksSeen && (statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
                                             STATX_MTIME, &status) != 0 ||
                                       Clock.Lately(status.stx_mtime.tv_sec)));
    if (inUse) {
        Recovered.push_back(RecoveredFile::SubfolderLeftAlone(Folder, NamesIn(fd)));
    } else {
        // Folders too: one may have been set aside in place of a copy.
        for (const std::string& name : NamesIn(fd))
            if (!IsAtWorkMark(fd, name))
                PutBack(fd, name, FolderFd, name, InsideName(Folder, name), Recovered);
        unlinkat(FolderFd, Folder.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

std::vector<RecoveredFile> RecoverLeftovers(int FolderFd) {
    std::vector<RecoveredFile> recovered;
    const bool locksSeen = IsLocalFileSystemOf(FolderFd);
    StorageClock clock(FolderFd);
    for (const std::string& name : LeftoverNamesIn(FolderFd)) {
        if (IsPassFolderName(name)) {
            EmptyPassFolder(FolderFd, name, locksSeen, clock, recovered);
            continue;
        }
        // Earlier versions took no lock: what a process still running may be checking, or what
        // changed lately where that cannot be told, is left alone, and said to be.
        struct statx entry {};
        if (statx(FolderFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                  STATX_MTIME | STATX_CTIME, &entry) != 0)
            continue;
        // It changed when it was renamed there.
        const time_t setAside = std::max(entry.stx_mtime.tv_sec, entry.stx_ctime.tv_sec);
        if (!(locksSeen && OwnerGone(name)) && clock.Lately(setAside)) {
            recovered.push_back(RecoveredFile::EarlierFileLeftAlone(name));
            continue;
        }
        PutBack(FolderFd, name, FolderFd, RecoveredName(name), name, recovered);
    }
    return recovered;
}
