#include "core/recovery/LeftoverRecovery.h"

#include "core/recovery/AsideNames.h"
#include "core/recovery/PutBack.h"
#include "platform/FileSystems.h"
#include "platform/FolderEntries.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

// "Folder/Name", the relative name of a file inside a pass's subfolder.
std::string InsideName(const std::string& Folder, const std::string& Name) {
    std::string inside = Folder;
    inside += '/';
    inside += Name;
    return inside;
}

// Where locks may not reach the other machines using the folder, a pass elsewhere is taken to
// be at work while its leftovers changed this recently.
constexpr time_t kQuietSeconds = 5 * 60;

// A pass's subfolder changes with every copy it sets aside or removes, and once a minute
// during a long comparison.
bool ChangedLately(const struct stat& Status) {
    return time(nullptr) - Status.st_mtime < kQuietSeconds;
}

// A file earlier versions set aside changed when it was renamed there.
bool SetAsideLately(const struct stat& Status) {
    return time(nullptr) - std::max(Status.st_mtime, Status.st_ctime) < kQuietSeconds;
}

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

void PutBack(int FromFd, const std::string& From, int FolderFd, const std::string& Name,
             const std::string& Was, std::vector<RecoveredFile>& Recovered) {
    const PutBackResult back = PutBackVisible(FromFd, From, FolderFd, Name);
    Recovered.push_back({Was, back.Name, back.Error});
}

void EmptyPassFolder(int FolderFd, const std::string& Folder, bool LocksSeen,
                     std::vector<RecoveredFile>& Recovered) {
    const int fd =
        openat(FolderFd, Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Not a folder, or a link: no pass made it. Otherwise another user's, say: out of this
        // pass's reach, but not out of the user's sight.
        if (errno != ENOTDIR && errno != ELOOP)
            Recovered.push_back({Folder, {}, errno});
        return;
    }
    struct stat status {};
    const bool inUse = (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                       (!LocksSeen && fstat(fd, &status) == 0 && ChangedLately(status));
    if (inUse) {
        Recovered.push_back({Folder, {}, 0, true, NamesIn(fd)});
    } else {
        // Folders too: one may have been set aside in place of a copy.
        for (const std::string& name : NamesIn(fd))
            PutBack(fd, name, FolderFd, name, InsideName(Folder, name), Recovered);
        unlinkat(FolderFd, Folder.c_str(), AT_REMOVEDIR);
    }
    close(fd);
}

} // namespace

std::vector<RecoveredFile> RecoverLeftovers(int FolderFd) {
    std::vector<RecoveredFile> recovered;
    const bool locksSeen = IsLocalFileSystemOf(FolderFd);
    for (const std::string& name : NamesIn(FolderFd)) {
        if (IsPassFolderName(name)) {
            EmptyPassFolder(FolderFd, name, locksSeen, recovered);
            continue;
        }
        if (!IsEarlierAsideName(name))
            continue;
        // Earlier versions took no lock: what a process still running may be checking, or what
        // changed lately where that cannot be told, is left alone.
        struct stat entry {};
        if (fstatat(FolderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!(locksSeen && OwnerGone(name)) && SetAsideLately(entry))
            continue;
        PutBack(FolderFd, name, FolderFd, RecoveredName(name), name, recovered);
    }
    return recovered;
}
