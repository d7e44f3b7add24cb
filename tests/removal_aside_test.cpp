// Where a copy waits for its last checks, and how it comes back: the pass's own subfolder, the
// way back that never replaces a file, file systems that refuse or ignore rename flags or refuse
// links (through a FUSE file system of the tests' own), the recovery of what an interrupted pass
// left, and links of the folder.
#include "core/recovery/AsideNames.h"
#include "core/recovery/LeftoverRecovery.h"
#include "core/removal/DuplicateRemover.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"

#include "tests/support/FuseMount.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/MadeScan.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/PassRecord.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Files = std::map<std::string, std::string>;

ScanResult Scan(const std::string& Folder) {
    return ScanInNameOrder(Folder);
}

PassRecord ScanAndRemove(const std::string& Folder) {
    const ScanResult scan = Scan(Folder);
    EXPECT_TRUE(scan.Complete());
    RemovalFolder folder(Folder);
    RemovalPass pass(scan, folder);
    PassRecord record;
    record.scan = &scan;
    pass.Run(record);
    record.scan = nullptr;
    return record;
}

// A backing folder and the FUSE file system over it, with the behaviours Options name.
struct MountedFolder {
    TempFolder root;
    std::string backing = root / "backing";
    std::string path = root / "mount";
    std::unique_ptr<FuseMount> mount;

    explicit MountedFolder(const std::vector<std::string>& Options) {
        mkdir(backing.c_str(), 0755);
        mkdir(path.c_str(), 0755);
        mount = std::make_unique<FuseMount>(backing, path, Options);
    }
    std::string Write(const std::string& Name, const std::string& Content) const {
        const std::string file = path + "/" + Name;
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0) << file;
        EXPECT_EQ(write(fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
        close(fd);
        return file;
    }
};

// Behaviours of the servers users keep their photos on.
const std::vector<std::string> kFileSystems[] = {
    {"--refuse-rename-flags"},                   // NFS, sshfs, many FUSE servers
    {"--ignore-rename-flags"},                   // a server that sends renames as "replace"
    {"--refuse-rename-flags", "--refuse-links"}, // neither flags nor links
    // A memory card: FAT stamps a rename's time on the entry and has no links.
    {"--stamp-rename-times", "--refuse-rename-flags", "--refuse-links"},
    // An SMB share: an open file cannot be renamed, and there are no links.
    {"--busy-open-renames", "--ignore-rename-flags", "--refuse-links"},
};

std::string Describe(const std::vector<std::string>& Options) {
    std::string text;
    for (const std::string& option : Options)
        text += option + " ";
    return text;
}

TEST(RemovalAside, SurplusCopiesGoOnFileSystemsThatRefuseOrIgnoreRenameFlags) {
    for (const std::vector<std::string>& options : kFileSystems) {
        MountedFolder folder(options);
        SKIP_UNLESS_MOUNTED(*folder.mount);
        for (const char* name : {"A", "B", "C"})
            folder.Write(name, "same");
        folder.Write("D", "other");
        const PassRecord record = ScanAndRemove(folder.path);
        EXPECT_EQ(FilesIn(folder.path), (Files{{"A", "same"}, {"D", "other"}}))
            << Describe(options);
        EXPECT_EQ(HiddenNamesIn(folder.path), std::vector<std::string>{}) << Describe(options);
        ASSERT_EQ(record.outcomes.size(), 2u) << Describe(options);
        for (const auto& [name, outcome] : record.outcomes)
            EXPECT_EQ(outcome, RemovalOutcome{RemovalResult::Removed}) << Describe(options) << name;
    }
}

// After the copy is set aside, another client saves a new file under its name and the kept file
// changes: the copy goes back under a visible name, and the new file stays as it was saved,
// whatever the server does with rename flags and links.
TEST(RemovalAside, PutBackNeverReplacesAFileSavedUnderTheCopysName) {
    for (const std::vector<std::string>& options : kFileSystems) {
        MountedFolder folder(options);
        SKIP_UNLESS_MOUNTED(*folder.mount);
        folder.Write("A", "same");
        folder.Write("B", "same");
        // Without leases: the kept file is rewritten from this very process.
        HookedFolder hooked(folder.path, LeaseRequest::Skip);
        hooked.AfterCopyMoved = [&] {
            folder.Write("B", "saved by another client");
            folder.Write("A", "sama");
        };
        EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"),
                  (RemovalOutcome{
                      RemovalResult::ChangedDuringCheck, {}, UnderAnotherName{"B (conservé 1)"}}))
            << Describe(options);
        EXPECT_EQ(
            FilesIn(folder.path),
            (Files{{"A", "sama"}, {"B", "saved by another client"}, {"B (conservé 1)", "same"}}))
            << Describe(options);
    }
}

// Just before the copy is set aside, another client saves a folder of its own under the copy's
// name: the folder is set aside in its place, and goes back, whatever the server does with
// rename flags and links.
TEST(RemovalAside, AFolderSetAsideInPlaceOfTheCopyGoesBack) {
    for (const std::vector<std::string>& options : kFileSystems) {
        MountedFolder folder(options);
        SKIP_UNLESS_MOUNTED(*folder.mount);
        folder.Write("A", "same");
        folder.Write("B", "same");
        {
            HookedFolder hooked(folder.path);
            hooked.BeforeFinalCheck = [&] {
                unlink((folder.path + "/B").c_str());
                mkdir((folder.path + "/B").c_str(), 0755);
                folder.Write("B/work", "unique work");
            };
            const RemovalOutcome outcome = DuplicateRemover(hooked).Attempt("B", "A");
            EXPECT_EQ(outcome.Result, RemovalResult::ChangedDuringCheck) << Describe(options);
            EXPECT_EQ(StaysAs(outcome), "") << Describe(options);
        }
        EXPECT_EQ(ReadWholeFile(folder.path + "/B/work"), "unique work") << Describe(options);
        EXPECT_EQ(HiddenNamesIn(folder.path), std::vector<std::string>{}) << Describe(options);
    }
}

// A removal folder whose way back is refused, as a server that has turned read-only since the
// move refuses it.
struct NoWayBack : HookedFolder {
    using HookedFolder::HookedFolder;
    PutBackResult PutBack(const AsidePlace&, const std::string&) override { return {{EROFS}, {}}; }
};

TEST(RemovalAside, ACopyLeftAsideIsNeverReplacedByTheNextOneOfItsName) {
    MountedFolder folder({"--refuse-rename-flags", "--refuse-links"});
    SKIP_UNLESS_MOUNTED(*folder.mount);
    folder.Write("A", "same");
    folder.Write("B", "same");
    NoWayBack hooked(folder.path, LeaseRequest::Skip);
    hooked.AfterCopyMoved = [&] { folder.Write("A", "sama"); };
    DuplicateRemover remover(hooked);
    const RemovalOutcome first = remover.Attempt("B", "A");
    const auto* aside = std::get_if<LeftAside>(&first.Fate);
    ASSERT_NE(aside, nullptr) << ::testing::PrintToString(first);
    EXPECT_EQ(aside->Why, SystemError{EROFS});
    // A new B, equal to the kept file again: nothing may take the place of the one left aside.
    folder.Write("B", "sama");
    EXPECT_EQ(remover.Attempt("B", "A"),
              (RemovalOutcome{RemovalResult::MoveFailed, SystemError{EEXIST}}));
    EXPECT_EQ(ReadWholeFile(folder.path + "/" + aside->Place), "same");
    EXPECT_EQ(ReadWholeFile(folder.path + "/B"), "sama");
}

// A subfolder made for a first move that fails goes at once, not at the end of a pass whose
// every move may fail the same way.
TEST(RemovalAside, ASubfolderMadeForAMoveThatFailsGoesAtOnce) {
    TempFolder folder;
    SameAB(folder);
    HookedFolder hooked(folder.Path());
    hooked.BeforeFinalCheck = [&] { ASSERT_EQ(unlink((folder / "B").c_str()), 0); };
    EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"),
              RemovalOutcome{RemovalResult::ChangedDuringCheck});
    EXPECT_EQ(HiddenNamesIn(folder.Path()), std::vector<std::string>{});
}

// The append-only attribute, set on a folder for the scope.
class AppendOnly {
public:
    explicit AppendOnly(const std::string& Folder)
        : m_fd(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        m_set = m_fd >= 0 && Flags(FS_APPEND_FL);
    }
    ~AppendOnly() {
        if (m_set)
            Flags(0);
        close(m_fd);
    }
    bool Set() const { return m_set; }

private:
    bool Flags(int Wanted) {
        int flags = 0;
        if (ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = (flags & ~FS_APPEND_FL) | Wanted;
        return ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int m_fd;
    bool m_set = false;
};

// Nothing can leave a folder that only takes new entries, not even a subfolder made there: the
// pass makes none, and says why each copy stays.
TEST(RemovalAside, AFolderThatLetsNothingGoGetsNoHiddenSubfolder) {
    TempFolder folder;
    SameAB(folder);
    const AppendOnly appendOnly(folder.Path());
    if (!appendOnly.Set())
        GTEST_SKIP() << "append-only test skipped: setting the attribute takes root and ext4, "
                        "xfs or btrfs";
    RemovalFolder removalFolder(folder.Path());
    EXPECT_EQ(DuplicateRemover(removalFolder).Attempt("B", "A"),
              (RemovalOutcome{RemovalResult::MoveFailed, SystemError{EPERM}}));
    EXPECT_EQ(AllNamesIn(folder.Path()), (std::vector<std::string>{"A", "B"}));
}

// Nor does a recovery that needs the storage's clock make an entry there to read it: an earlier
// version's file of a process still running is left alone, and nothing else appears.
TEST(RemovalAside, ARecoveryInAFolderThatLetsNothingGoLeavesNothingOfItsOwn) {
    TempFolder folder;
    const std::string earlier = ".vostrane-doublon-vérifié-" + std::to_string(getpid()) + "-1-0F";
    folder.Write(earlier, "unique");
    const AppendOnly appendOnly(folder.Path());
    if (!appendOnly.Set())
        GTEST_SKIP() << "append-only test skipped: setting the attribute takes root and ext4, "
                        "xfs or btrfs";
    const std::vector<RecoveredFile> recovered = Scan(folder.Path()).Recovered;
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_TRUE(recovered[0].LeftAlone);
    EXPECT_EQ(AllNamesIn(folder.Path()), std::vector<std::string>{earlier});
}

// Rewrites the file Path in place as a copy tool run on the server does (rsync -t, cp -p): new
// bytes of the same size, then the modification time it had before.
void RewriteKeepingTheTime(const std::string& Path, const std::string& Content) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << Path;
    struct stat before {};
    ASSERT_EQ(fstat(fd, &before), 0);
    ASSERT_EQ(pwrite(fd, Content.data(), Content.size(), 0), static_cast<ssize_t>(Content.size()));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
}

// On a server whose times are those of SFTP (whole seconds, no change time of their own), a
// rewrite on the server that keeps the modification time shows in nothing but the bytes: the
// second comparison must read the server's bytes, not what this machine kept of the first read.
TEST(RemovalAside, KeptFileRewrittenOnTheServerBeforeTheSecondComparisonStays) {
    MountedFolder folder({"--sftp-times"});
    SKIP_UNLESS_MOUNTED(*folder.mount);
    for (const bool afterTheMove : {false, true}) {
        folder.Write("A", "same");
        folder.Write("B", "same");
        HookedFolder hooked(folder.path);
        std::function<void()>& when =
            afterTheMove ? hooked.AfterCopyMoved : hooked.BeforeFinalCheck;
        when = [&] { RewriteKeepingTheTime(folder.backing + "/A", "sama"); };
        EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"),
                  RemovalOutcome{RemovalResult::ChangedDuringCheck})
            << (afterTheMove ? "after the move" : "before the move");
        EXPECT_EQ(FilesIn(folder.backing), (Files{{"A", "sama"}, {"B", "same"}}))
            << (afterTheMove ? "after the move" : "before the move");
    }
}

TEST(RemovalAside, PutBackGoesOnPastAHundredTakenNames) {
    TempFolder folder;
    folder.Write("A", "same");
    folder.Write("B.jpg", "same");
    {
        HookedFolder hooked(folder.Path(), LeaseRequest::Skip);
        hooked.AfterCopyMoved = [&] {
            folder.Write("B.jpg", "new");
            for (int counter = 1; counter <= 150; ++counter)
                folder.Write("B (conservé " + std::to_string(counter) + ").jpg", "taken");
            folder.Write("A", "sama");
        };
        EXPECT_EQ(DuplicateRemover(hooked).Attempt("B.jpg", "A"),
                  (RemovalOutcome{RemovalResult::ChangedDuringCheck,
                                  {},
                                  UnderAnotherName{"B (conservé 151).jpg"}}));
    }
    // The pass's subfolder went with the pass, empty.
    EXPECT_EQ(ReadWholeFile(folder / "B (conservé 151).jpg"), "same");
    EXPECT_EQ(HiddenNamesIn(folder.Path()), std::vector<std::string>{});
}

// A process of its own that holds an exclusive lock on a folder until destroyed, as a pass at
// work holds its subfolder.
class LockHolder {
public:
    explicit LockHolder(const std::string& Folder) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_release) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(m_release[1]);
            const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
            const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &locked, 1);
            char ignored;
            (void)!read(m_release[0], &ignored, 1);
            _exit(0);
        }
        close(ready[1]);
        close(m_release[0]);
        char locked = 'n';
        (void)!read(ready[0], &locked, 1);
        close(ready[0]);
        m_locked = locked == 'y';
    }
    ~LockHolder() {
        close(m_release[1]);
        waitpid(m_pid, nullptr, 0);
    }
    bool Locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_locked = false;
};

// What a pass killed between its move and its unlink leaves: its subfolder, holding the copy
// under its own name.
std::string LeavePassFolder(const std::string& Folder, const Files& Inside) {
    const std::string name = PassFolderName();
    mkdir((Folder + "/" + name).c_str(), 0700);
    for (const auto& [file, content] : Inside) {
        const std::string path = Folder + "/" + name + "/" + file;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    return name;
}

struct Leftover {
    const char* what;
    // Makes the leftovers in the folder; the returned value keeps what must live during the scan.
    std::function<std::shared_ptr<void>(TempFolder&)> leave;
    Files expectedFiles;                  // visible files after the scan
    std::vector<std::string> expectedNow; // the names the scan reports putting back
    bool hiddenStays;
    bool toldLeftAlone = false;            // a subfolder the scan says it left as it is
    std::vector<std::string> toldInside{}; // and what it says the subfolder holds
};

void PrintTo(const Leftover& Case, std::ostream* Out) {
    *Out << Case.what;
}

class Recovery : public ::testing::TestWithParam<Leftover> {};

TEST_P(Recovery, TheScanPutsBackWhatAnInterruptedPassLeftAndListsIt) {
    const Leftover& tested = GetParam();
    TempFolder folder;
    folder.Write("A", "same");
    const std::shared_ptr<void> keep = tested.leave(folder);
    const ScanResult result = Scan(folder.Path());
    ASSERT_TRUE(result.Complete());
    std::vector<std::string> now;
    bool leftAlone = false;
    std::vector<std::string> inside;
    for (const RecoveredFile& file : result.Recovered) {
        EXPECT_EQ(file.Error, SystemError{}) << file.Was;
        if (file.LeftAlone) {
            leftAlone = true;
            inside.insert(inside.end(), file.Inside.begin(), file.Inside.end());
        } else {
            now.push_back(file.Now);
        }
    }
    EXPECT_EQ(now, tested.expectedNow);
    EXPECT_EQ(leftAlone, tested.toldLeftAlone);
    EXPECT_EQ(inside, tested.toldInside);
    EXPECT_EQ(VisibleFilesIn(folder.Path()), tested.expectedFiles);
    EXPECT_EQ(HiddenNamesIn(folder.Path()).empty(), !tested.hiddenStays);
    // What was put back is listed and digested like any other file.
    std::vector<std::string> visible;
    for (const auto& [name, content] : tested.expectedFiles)
        visible.push_back(name);
    EXPECT_EQ(NamesOf(result.Names), visible);
}

INSTANTIATE_TEST_SUITE_P(
    BeforeTheListing, Recovery,
    ::testing::Values(
        Leftover{"copy under its own name",
                 [](TempFolder& f) {
                     LeavePassFolder(f.Path(), {{"B", "unique"}});
                     return nullptr;
                 },
                 {{"A", "same"}, {"B", "unique"}},
                 {"B"},
                 false},
        Leftover{"copy whose name was taken since",
                 [](TempFolder& f) {
                     LeavePassFolder(f.Path(), {{"B", "unique"}});
                     f.Write("B", "new");
                     return nullptr;
                 },
                 {{"A", "same"}, {"B", "new"}, {"B (conservé 1)", "unique"}},
                 {"B (conservé 1)"},
                 false},
        Leftover{"copy linked back just before the crash",
                 [](TempFolder& f) {
                     const std::string aside = LeavePassFolder(f.Path(), {{"B", "unique"}});
                     EXPECT_EQ(link((f / aside + "/B").c_str(), (f / "B").c_str()), 0);
                     return nullptr;
                 },
                 {{"A", "same"}, {"B", "unique"}},
                 {"B"},
                 false},
        Leftover{"folder set aside in place of a copy",
                 [](TempFolder& f) {
                     const std::string aside = LeavePassFolder(f.Path(), {});
                     mkdir((f / aside + "/B").c_str(), 0755);
                     f.Write(aside + "/B/work", "unique work");
                     return nullptr;
                 },
                 {{"A", "same"}},
                 {"B"},
                 false},
        Leftover{"subfolder of a pass still at work",
                 [](TempFolder& f) {
                     const std::string aside = LeavePassFolder(f.Path(), {{"B", "unique"}});
                     auto holder = std::make_shared<LockHolder>(f / aside);
                     EXPECT_TRUE(holder->Locked());
                     return std::static_pointer_cast<void>(holder);
                 },
                 {{"A", "same"}},
                 {},
                 true,
                 true,
                 {"B"}},
        Leftover{"hidden name of an earlier version whose process is gone",
                 [](TempFolder& f) {
                     // No process has this number: the highest there can be is 2^22.
                     f.Write(".vostrane-doublon-vérifié-99999999-1-00FF", "unique");
                     return nullptr;
                 },
                 {{"A", "same"}, {"vostrane-récupéré-99999999-1-00FF", "unique"}},
                 {"vostrane-récupéré-99999999-1-00FF"},
                 false},
        Leftover{"hidden name of an earlier version still at work",
                 [](TempFolder& f) {
                     f.Write(".vostrane-doublon-vérifié-" + std::to_string(getpid()) + "-1-00FF",
                             "unique");
                     return nullptr;
                 },
                 {{"A", "same"}},
                 {},
                 true,
                 true}),
    CaseName());

// Where locks may not reach the other machines, a subfolder that changed lately is another
// pass's at work; once quiet for a few minutes, it is an interrupted pass's.
TEST(RecoveryAcrossMachines, WaitsUntilTheSubfolderHasBeenQuietForAWhile) {
    MountedFolder folder({});
    SKIP_UNLESS_MOUNTED(*folder.mount);
    folder.Write("A", "same");
    const std::string aside = LeavePassFolder(folder.path, {{"B", "unique"}});
    const std::vector<RecoveredFile> lately = Scan(folder.path).Recovered;
    ASSERT_EQ(lately.size(), 1u);
    EXPECT_TRUE(lately[0].LeftAlone);
    EXPECT_EQ(lately[0].Was, aside);
    EXPECT_EQ(lately[0].Inside, std::vector<std::string>{"B"});
    EXPECT_EQ(FilesIn(folder.path), (Files{{"A", "same"}}));

    const timespec tenMinutesAgo = {time(nullptr) - 600, 0};
    const timespec times[2] = {tenMinutesAgo, tenMinutesAgo};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder.path + "/" + aside).c_str(), times, 0), 0);
    const ScanResult result = Scan(folder.path);
    ASSERT_EQ(result.Recovered.size(), 1u);
    EXPECT_EQ(result.Recovered[0].Now, "B");
    EXPECT_EQ(FilesIn(folder.path), (Files{{"A", "same"}, {"B", "unique"}}));
    EXPECT_EQ(HiddenNamesIn(folder.path), std::vector<std::string>{});
}

// A memory card whose write-protect switch was set since the pass was interrupted: nothing can
// go back, and the scan says what stays and why.
TEST(RecoveryAcrossMachines, WhatCannotGoBackStaysAndSaysWhy) {
    TempFolder root;
    const std::string backing = root / "backing", path = root / "mount";
    mkdir(backing.c_str(), 0755);
    mkdir(path.c_str(), 0755);
    const std::string aside = LeavePassFolder(backing, {{"B", "unique"}});
    const FuseMount mount(backing, path, {"--read-only"});
    SKIP_UNLESS_MOUNTED(mount);
    const std::vector<RecoveredFile> recovered = Scan(path).Recovered;
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].Was, aside + "/B");
    EXPECT_EQ(recovered[0].Error, SystemError{EROFS});
    EXPECT_EQ(ReadWholeFile(backing + "/" + aside + "/B"), "unique");
}

// The first attempt keeps B under another name, while a new B equal to the kept file is saved:
// the pass's next attempt on B would meet a file no scan saw.
TEST(RemovalPassOrder, ACopyKeptUnderAnotherNameLeavesItsNameToWhatComesNext) {
    TempFolder folder;
    folder.Write("A", "same");
    folder.Write("B", "same");
    const ScanResult scan = Scan(folder.Path());
    HookedFolder hooked(folder.Path(), LeaseRequest::Skip);
    hooked.AfterCopyMoved = [&] {
        folder.Write("B", "new");
        folder.Write("A", "new");
    };
    RemovalPass pass(scan, hooked);
    PassRecord record;
    record.scan = &scan;
    pass.Run(record);
    EXPECT_EQ(record.outcomes.size(), 1u);
    EXPECT_EQ(VisibleFilesIn(folder.Path()),
              (Files{{"A", "new"}, {"B", "new"}, {"B (conservé 1)", "same"}}));
}

// A stop asked from another thread while a copy is set aside: that attempt ends whole, no other
// is made, and the subfolder goes with the folder object.
TEST(RemovalPassOrder, AStopAskedDuringAnAttemptEndsThePassWhenThatAttemptHasEnded) {
    TempFolder folder;
    for (const char* name : {"A", "B", "C"})
        folder.Write(name, "same");
    folder.Write("D", "other");
    folder.Write("E", "other");
    const ScanResult scan = Scan(folder.Path());
    {
        HookedFolder hooked(folder.Path(), LeaseRequest::Skip);
        RemovalPass pass(scan, hooked);
        hooked.AfterCopyMoved = [&] { std::thread([&] { pass.RequestStop(); }).join(); };
        PassRecord record;
        record.scan = &scan;
        pass.Run(record);
        ASSERT_EQ(record.outcomes.size(), 1u);
        EXPECT_EQ(record.outcomes[0].first, "B");
        EXPECT_EQ(record.outcomes[0].second.Result, RemovalResult::Removed);
    }
    EXPECT_EQ(VisibleFilesIn(folder.Path()),
              (Files{{"A", "same"}, {"C", "same"}, {"D", "other"}, {"E", "other"}}));
    EXPECT_EQ(HiddenNamesIn(folder.Path()), std::vector<std::string>{});
}

TEST(RemovalLinks, ACopyThatALinkOfTheFolderLeadsToStaysWhileTheLinkIsThere) {
    TempFolder folder;
    folder.Write("A", "same");
    folder.Write("B", "same");
    ASSERT_EQ(symlink("B", (folder / "L").c_str()), 0);
    const PassRecord record = ScanAndRemove(folder.Path());
    // B stays for L's sake; L, itself a surplus copy, goes, which takes no content; then B,
    // which no link leads to any more, goes too.
    const RemovalOutcome linked = RemovalOutcome::LinkedFrom("L");
    const RemovalOutcome removed{RemovalResult::Removed};
    using Attempted = std::pair<std::string, RemovalOutcome>;
    EXPECT_EQ(record.outcomes,
              (std::vector<Attempted>{{"B", linked}, {"L", removed}, {"B", removed}}));
    EXPECT_EQ(FilesIn(folder.Path()), (Files{{"A", "same"}}));
    EXPECT_FALSE(Exists(folder / "L"));
}

// A listed link that leads to a copy through another link outside the listing.
TEST(RemovalLinks, AChainOfLinksLeadingToACopyKeepsIt) {
    TempFolder folder;
    folder.Write("A", "same");
    folder.Write("B", "same");
    mkdir((folder / "sub").c_str(), 0755);
    ASSERT_EQ(symlink("../B", (folder / "sub/L").c_str()), 0);
    ASSERT_EQ(symlink("sub/L", (folder / "M").c_str()), 0);
    const PassRecord record = ScanAndRemove(folder.Path());
    // M, listed, leads to B through sub/L; M is a surplus copy, B stays while M is there.
    ASSERT_FALSE(record.outcomes.empty());
    EXPECT_EQ(record.outcomes[0].first, "B");
    EXPECT_EQ(record.outcomes[0].second.Result, RemovalResult::TargetOfLink);
}

TEST(RemovalLinks, ARelativeLinkThatIsASurplusCopyGoesAndItsTargetStays) {
    TempFolder folder;
    folder.Write("A", "same");
    mkdir((folder / "elsewhere").c_str(), 0755);
    folder.Write("elsewhere/original", "same");
    ASSERT_EQ(symlink("elsewhere/original", (folder / "B").c_str()), 0);
    const PassRecord record = ScanAndRemove(folder.Path());
    ASSERT_EQ(record.outcomes.size(), 1u);
    EXPECT_EQ(record.outcomes[0].second, RemovalOutcome{RemovalResult::Removed});
    EXPECT_FALSE(Exists(folder / "B"));
    EXPECT_EQ(ReadWholeFile(folder / "elsewhere/original"), "same");
    EXPECT_EQ(HiddenNamesIn(folder.Path()), std::vector<std::string>{});
}

} // namespace
