#include "core/recovery/LeftoverRecovery.h"

#include "core/PeriodicTask.h"
#include "core/recovery/AsideNames.h"
#include "core/recovery/PutBack.h"
#include "core/recovery/StorageClock.h"
#include "core/recovery/SubfolderHold.h"
#include "platform/FolderCalls.h"
#include "platform/FolderEntries.h"
#include "platform/RetriedWhileBusy.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// "Folder/Name", the relative name of a file inside a pass's subfolder.
std::string InsideName(const std::string& Folder, const std::string& Name) {
    return Folder + "/" + Name;
}

// What a pass or a recovery makes in a subfolder besides the copies: it holds nothing.
bool IsOwnMark(const std::string& Name) {
    return IsTokenName(Name) || Name == AtWorkMarkName() || IsNameTrial(Name);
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

// The names of the files in the subfolder open as Fd, besides the marks; Whole, when given, says
// whether the listing reached its end (a share may fail part way).
std::vector<std::string> FilesIn(int Fd, bool* Whole = nullptr) {
    std::vector<std::string> names;
    FolderEntries entries(Fd, FolderEntries::Listed::Everything);
    for (std::string name; entries.Next(name);)
        if (!IsOwnMark(name))
            names.push_back(name);
    if (Whole != nullptr)
        *Whole = !entries.Error().Failed();
    return names;
}

std::vector<std::string> OwnNamesOf(const std::vector<std::string>& AsideNames) {
    std::vector<std::string> own;
    own.reserve(AsideNames.size());
    for (const std::string& name : AsideNames)
        own.push_back(OwnNameOf(name));
    return own;
}

// The names that interrupted removals may have left in the folder open as Fd: a folder of a
// million files is listed without keeping its names.
std::vector<std::string> LeftoverNamesIn(int Fd) {
    std::vector<std::string> names;
    FolderEntries entries(Fd, FolderEntries::Listed::Everything);
    for (std::string name; entries.Next(name);)
        if (name[0] == '.' && (IsPassFolderName(name) || IsLoneAsideName(name) ||
                               IsEarlierAsideName(name) || IsNameTrial(name)))
            names.push_back(name);
    return names;
}

// A trial a crash left: removed only when it holds nothing.
void DropTrial(int Fd, const std::string& Name) {
    struct stat status {};
    if (!StatEntry(Fd, Name, status).Failed() && IsLeftTrial(Name, status))
        UnlinkEntry(Fd, Name);
}

// Another recovery took the source first: it tells of it. A name holder quiet for minutes, by
// the storage's clock, is a stopped pass's, and taken over.
void PutBack(StorageRules& Rules, StorageClock& Clock, int FromFd, const std::string& From,
             int FolderFd, const std::string& Name, const std::string& Was,
             std::vector<RecoveredFile>& Told) {
    const auto left = [&](const struct stat& Holder) {
        return Clock.Changed(Holder.st_ctim.tv_sec, -1) == StorageClock::Since::Long;
    };
    const PutBackResult back = PutBackVisible(Rules, FromFd, From, FolderFd, Name, left);
    if (back.Error.Errno != ENOENT)
        Told.push_back({Was, back.Name, back.Error});
}

class SubfolderRecovery {
public:
    SubfolderRecovery(int FolderFd, StorageRules& Rules, StorageClock& Clock,
                      std::vector<RecoveredFile>& Told)
        : m_folderFd(FolderFd), m_rules(Rules), m_clock(Clock), m_told(Told) {}

    void Recover(const std::string& Folder) {
        const UniqueFd subfolder(
            openat(m_folderFd, Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!subfolder.IsOpen()) {
            // Not a folder, or a link: no pass made it. Otherwise another user's, say: out of
            // this pass's reach, but not out of the user's sight.
            if (errno != ENOTDIR && errno != ELOOP)
                m_told.push_back(RecoveredFile::SubfolderOutOfReach(Folder, SystemError::Last()));
            return;
        }
        // The token as it was when its holder is judged gone: a token taken since is another
        // recovery's, which must not be taken from it.
        const std::string token = TokenIn(subfolder.Get());
        if (LeftToItsHolder(Folder, subfolder.Get()))
            return;
        // Without a token and without files: left by a pass stopped before it moved anything,
        // or seen so from a client's stale listing while another recovery empties it.
        if (token.empty() && FilesIn(subfolder.Get()).empty()) {
            RemoveMarks(subfolder.Get());
            RemoveEmptyFolder(m_folderFd, Folder);
            return;
        }
        const SubfolderTake take = TakeSubfolder(subfolder.Get(), token);
        if (take.Is == SubfolderTake::Outcome::Won)
            Empty(Folder, subfolder.Get(), take);
        else if (take.Is == SubfolderTake::Outcome::Failed)
            // A card made read-only since, say: nothing can be at work, nothing can go back.
            for (const std::string& name : FilesIn(subfolder.Get()))
                m_told.push_back({InsideName(Folder, name), {}, take.Error});
    }

private:
    // A pass or a recovery may be at work in it: told, unless a recovery holds it, which tells
    // of its files itself.
    bool LeftToItsHolder(const std::string& Folder, int Fd) {
        const bool locked = flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        StorageClock::Since since = StorageClock::Since::Long;
        struct statx status {};
        if (!locked && !m_rules.Local)
            since = StatFromStorage(Fd, "", STATX_MTIME, status).Failed()
                        ? StorageClock::Since::Unknown
                        : m_clock.Changed(status.stx_mtime.tv_sec, Fd);
        if (!locked && since == StorageClock::Since::Long)
            return false;
        const std::string token = TokenIn(Fd);
        if (token.empty() || token == TokenName())
            m_told.push_back(RecoveredFile::SubfolderLeftAlone(
                Folder, OwnNamesOf(FilesIn(Fd)), since == StorageClock::Since::Unknown));
        return true;
    }

    // Every file back in the folder, while the token is still this recovery's; then the marks
    // and the subfolder go.
    void Empty(const std::string& Folder, int Fd, const SubfolderTake& Take) {
        const auto atWork = PeriodicTask::StartIfPossible(kMarkInterval, [Fd] { MarkAtWork(Fd); });
        m_rules.TryNames(Fd);
        // Folders too: one may have been set aside in place of a copy.
        for (const std::string& name : FilesIn(Fd)) {
            if (!StillHeld(Fd, Take))
                return;
            if (DroppedAsPlaceholder(Fd, name))
                continue;
            PutBack(m_rules, m_clock, Fd, name, m_folderFd, OwnNameOf(name),
                    InsideName(Folder, name), m_told);
        }
        bool whole = false;
        if (!FilesIn(Fd, &whole).empty() || !whole)
            return;
        RemoveMarks(Fd);
        // The token this recovery holds, as it made or renamed it.
        UnlinkEntry(Fd, Take.Token);
        // A share may still hold the token's removal pending for a moment.
        RetriedWhile({EBUSY, ENOTEMPTY}, [&] { return RemoveEmptyFolder(m_folderFd, Folder); });
    }

    // The marks of the program's own, but tokens: another recovery's stays its own.
    static void RemoveMarks(int Fd) {
        FolderEntries marks(Fd, FolderEntries::Listed::Everything);
        for (std::string name; marks.Next(name);)
            if (IsOwnMark(name) && !IsTokenName(name))
                RemoveEmptyEntry(Fd, name);
    }

    // An empty file of the program's own: the name a pass made to rename the copy onto, stopped
    // before the rename (the copy is still in the folder). It holds nothing.
    bool DroppedAsPlaceholder(int Fd, const std::string& Name) {
        struct stat aside {};
        return !StatEntry(Fd, Name, aside).Failed() && IsOwnEmptyFile(aside) &&
               !UnlinkEntry(Fd, Name).Failed();
    }

    // Where identities do not last (a client's nodes), the token is known by its name.
    bool StillHeld(int Fd, const SubfolderTake& Take) {
        return (m_rules.Identities == StorageRules::Identity::ClientNodes
                    ? StillThere(Fd, Take.Token)
                    : StillNamed(Fd, Take.Token, Take.Held))
            .Ours();
    }

    int m_folderFd;
    StorageRules& m_rules;
    StorageClock& m_clock;
    std::vector<RecoveredFile>& m_told;
};

// A file set aside under a hidden name of the folder itself: by an earlier version, which took
// no lock, or by a pass on a full card. What a process still running may be checking, or what
// changed lately where that cannot be told, is left alone, and said to be.
void RecoverHiddenFile(int FolderFd, const std::string& Name, StorageRules& Rules,
                       StorageClock& Clock, std::vector<RecoveredFile>& Told) {
    // The name a pass on a full card made to rename its copy onto, stopped before the rename.
    struct stat placeholder {};
    if (!StatEntry(FolderFd, Name, placeholder).Failed() && IsOwnEmptyFile(placeholder)) {
        RemoveOwnEmptyFile(FolderFd, Name);
        return;
    }
    struct statx entry {};
    if (StatFromStorage(FolderFd, Name, STATX_MTIME | STATX_CTIME, entry).Failed())
        return;
    const bool earlier = IsEarlierAsideName(Name);
    // It changed when it was renamed there.
    const time_t setAside = std::max(entry.stx_mtime.tv_sec, entry.stx_ctime.tv_sec);
    const StorageClock::Since since = Clock.Changed(setAside, -1);
    if (!(earlier && Rules.Local && OwnerGone(Name)) && since != StorageClock::Since::Long) {
        Told.push_back(
            RecoveredFile::HiddenFileLeftAlone(Name, since == StorageClock::Since::Unknown));
        return;
    }
    PutBack(Rules, Clock, FolderFd, Name, FolderFd, earlier ? RecoveredName(Name) : OwnNameOf(Name),
            Name, Told);
}

} // namespace

std::vector<RecoveredFile> RecoverLeftovers(int FolderFd, StorageRules& Rules) {
    std::vector<RecoveredFile> told;
    StorageClock clock(FolderFd);
    SubfolderRecovery subfolders(FolderFd, Rules, clock, told);
    for (const std::string& name : LeftoverNamesIn(FolderFd)) {
        if (IsNameTrial(name))
            DropTrial(FolderFd, name);
        else if (IsPassFolderName(name))
            subfolders.Recover(name);
        else
            RecoverHiddenFile(FolderFd, name, Rules, clock, told);
    }
    return told;
}

std::vector<RecoveredFile> RecoverLeftovers(int FolderFd) {
    StorageRules rules = StorageRules::Of(FolderFd);
    return RecoverLeftovers(FolderFd, rules);
}
