// The removal on every file system users keep their photos on, real ones where this machine can
// make them (tmpfs, xfs and btrfs images, sshfs to a local ssh server, a FAT image, a samba share)
// and the tests' own server behaving as others do: the surplus goes and one of each content
// stays; a pass killed at any file call loses nothing, and the next pass puts back and tells
// every leftover.
#include "core/recovery/AsideNames.h"
#include "core/removal/DuplicateRemover.h"
#include "core/removal/FolderChangedError.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"
#include "platform/StorageRules.h"

#include "tests/support/Command.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/PassRecord.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStorage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Files = std::map<std::string, std::string>;

// The file calls a pass makes, each a place where it may be killed.
const std::string kFileCalls =
    "openat,close,read,pread64,preadv2,fstat,newfstatat,statx,fcntl,flock,ioctl,mkdirat,"
    "renameat,renameat2,linkat,unlinkat,getdents64,fdatasync,fsync,fadvise64,utimensat,write,"
    "fstatfs";

std::string KindName(const ::testing::TestParamInfo<TestStorage::Kind>& Info) {
    return TestStorage::NameOf(Info.param);
}

// Every storage but a card pulled out mid-pass, which has tests of its own.
std::vector<TestStorage::Kind> KindsThatStay() {
    std::vector<TestStorage::Kind> kinds;
    for (const TestStorage::Kind kind : TestStorage::AllKinds())
        if (kind != TestStorage::Kind::VanishingServer)
            kinds.push_back(kind);
    return kinds;
}

bool IsFull(TestStorage::Kind Which) {
    return Which == TestStorage::Kind::FullExfat || Which == TestStorage::Kind::FullServer;
}

// A full card without a server behind it: no new version can be saved on it.
#define SKIP_WHERE_NO_NEW_VERSION_FITS(Which)                                                      \
    if ((Which) == TestStorage::Kind::FullExfat)                                                   \
    GTEST_SKIP() << "a full card takes no new version"

class OnEveryStorage : public ::testing::TestWithParam<TestStorage::Kind> {};

TEST_P(OnEveryStorage, TheSurplusGoesAndOneOfEachContentStays) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    for (const char* name : {"A", "B", "C"})
        storage.Write(name, "same");
    storage.Write("D", "unique");
    const ScanResult scan = ScanInNameOrder(storage.Path());
    ASSERT_TRUE(scan.Complete());
    PassRecord record;
    record.scan = &scan;
    {
        RemovalFolder folder(storage.Path());
        RemovalPass(scan, folder).Run(record);
    }
    for (const auto& [name, outcome] : record.outcomes)
        EXPECT_EQ(outcome, RemovalOutcome{RemovalResult::Removed}) << name;
    EXPECT_EQ(record.outcomes.size(), 2u);
    EXPECT_EQ(FilesIn(storage.Path()), (Files{{"A", "same"}, {"D", "unique"}}));
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// After the comparison and before the move, another process saves a folder under the copy's name
// (B removed, a folder B made with a file in it): the pass's last look before the rename finds a
// folder where the copy was, and nothing moves (should it move anyway, the folder comes back, now
// or at the next scan). The file in the folder must be visible at the end, under some visible
// name, and nothing may stay hidden.
TEST_P(OnEveryStorage, AFolderSavedUnderTheCopysNameJustBeforeTheMoveComesBackWithItsFile) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "same");
    storage.Write("B", "same");
    {
        HookedFolder folder(storage.Path(), LeaseRequest::Skip);
        folder.BeforeFinalCheck = [&] {
            std::filesystem::remove(storage / "B");
            std::filesystem::create_directory(storage / "B");
            storage.Write("B/x", "inner");
        };
        DuplicateRemover(folder).Attempt("B", "A");
    }
    for (int scans = 0; scans < 2 && !HiddenNamesIn(storage.Path()).empty(); ++scans) {
        for (const std::string& hidden : HiddenNamesIn(storage.Path()))
            storage.Age(hidden, 600);
        ScanInNameOrder(storage.Path());
    }
    std::set<std::string> visible;
    for (auto entry = std::filesystem::recursive_directory_iterator(storage.Path());
         entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        if (entry->path().filename().string()[0] == '.') {
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file())
            visible.insert(ReadWholeFile(entry->path().string()));
    }
    EXPECT_EQ(visible.count("inner"), 1u) << "the file saved in the folder is gone";
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// The kept file changes once the copy is set aside: the copy, the last of its content, comes back
// to a visible name, links or not.
TEST_P(OnEveryStorage, ACopyThatMustStayComesBackToItsName) {
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "same");
    storage.Write("B", "same");
    {
        HookedFolder folder(storage.Path(), LeaseRequest::Skip);
        folder.AfterCopyMoved = [&] { storage.Write("A", "changed"); };
        EXPECT_EQ(DuplicateRemover(folder).Attempt("B", "A"),
                  RemovalOutcome{RemovalResult::ChangedDuringCheck});
    }
    EXPECT_EQ(FilesIn(storage.Path()), (Files{{"A", "changed"}, {"B", "same"}}));
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// Yesterday's photos A and B are compared; then, before B is set aside, a new version of B of the
// same size (its rating changed, say) is saved on the server under B, as a sync client saves: a
// file written beside it and renamed onto its name. Where the client numbers files by its own
// nodes (sshfs, smbnetfs), the name B keeps its node number across that rename, and the copy's
// descriptor still reads the old file. The new version, never compared, must stay.
TEST_P(OnEveryStorage, ANewVersionSavedOnTheServerBeforeTheMoveStays) {
    SKIP_WHERE_NO_NEW_VERSION_FITS(GetParam());
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    const std::string same(64 * 1024, 's');
    std::string newVersion = same;
    newVersion.replace(0, 10, "rated 5 * ");
    storage.Write("A", same);
    storage.Write("B", same);
    storage.Age("A", 24 * 3600);
    storage.Age("B", 24 * 3600);
    RemovalOutcome outcome{RemovalResult::Removed};
    {
        HookedFolder folder(storage.Path());
        folder.BeforeFinalCheck = [&] { SaveAsNewFile(storage.ServerPath(), "B", newVersion); };
        outcome = DuplicateRemover(folder).Attempt("B", "A");
    }
    EXPECT_NE(std::string(ResultName(outcome.Result)), "Removed");
    EXPECT_TRUE(VisibleContentsIn(storage.Path()) == (std::set<std::string>{same, newVersion}))
        << "the new version is "
        << (VisibleContentsIn(storage.Path()).count(newVersion) != 0 ? "kept" : "lost");
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// Once B is set aside, and before its bytes are compared again, a new version of the kept file A,
// longer, is saved on the server under A, as a sync client saves. A no longer holds B's content:
// B must stay. The copy's and the kept file's descriptors still read the old files, so only the
// kept file's name and its size and times, asked of the storage, can tell; a client that answers
// them from a cache of its own (sshfs keeps them for 20 seconds) does not.
TEST_P(OnEveryStorage, ANewVersionOfTheKeptFileSavedOnTheServerOnceTheCopyIsAsideKeepsTheCopy) {
    SKIP_WHERE_NO_NEW_VERSION_FITS(GetParam());
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "same");
    storage.Write("B", "same");
    RemovalOutcome outcome{RemovalResult::Removed};
    {
        HookedFolder folder(storage.Path());
        folder.AfterCopyMoved = [&] { SaveAsNewFile(storage.ServerPath(), "A", "new version"); };
        outcome = DuplicateRemover(folder).Attempt("B", "A");
    }
    EXPECT_NE(std::string(ResultName(outcome.Result)), "Removed");
    // As the server has them: the client may still read the new A at the old one's size.
    EXPECT_EQ(VisibleContentsIn(storage.ServerPath()),
              (std::set<std::string>{"new version", "same"}));
    EXPECT_TRUE(NothingStaysHiddenIn(storage.ServerPath())) << HiddenListing(storage.ServerPath());
}

// Once B is set aside and the kept file A opened again by name, before the bytes are compared
// again, another machine saves a new version of A (same size, other bytes, not beginning with the
// copy's), written beside and renamed onto A, as a sync client saves. The old content is then in
// B alone: B must stay.
struct KeptReopenedHook : HookedFolder {
    using HookedFolder::HookedFolder;
    std::function<void()> AfterKeptReopened;
    int keptOpens = 0;
    std::unique_ptr<ReadOnlyFile> OpenFile(const std::string& Name) override {
        std::unique_ptr<ReadOnlyFile> file = HookedFolder::OpenFile(Name);
        if (Name == "A" && ++keptOpens == 2 && AfterKeptReopened)
            AfterKeptReopened();
        return file;
    }
};

TEST_P(OnEveryStorage, ANewVersionOfTheKeptFileSavedOnTheServerOnceItIsOpenedAgainKeepsTheCopy) {
    SKIP_WHERE_NO_NEW_VERSION_FITS(GetParam());
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    const std::string same(64 * 1024, 's');
    const std::string newVersion(64 * 1024, 'n');
    storage.Write("A", same);
    storage.Write("B", same);
    // Yesterday's photos: the new version is saved today.
    storage.Age("A", 86400);
    storage.Age("B", 86400);
    RemovalOutcome outcome{RemovalResult::Removed};
    bool reopened = false;
    {
        KeptReopenedHook folder(storage.Path());
        folder.AfterKeptReopened = [&] {
            reopened = true;
            SaveAsNewFile(storage.ServerPath(), "A", newVersion);
        };
        outcome = DuplicateRemover(folder).Attempt("B", "A");
    }
    if (!reopened)
        GTEST_SKIP() << "the kept file is not opened again here";
    EXPECT_NE(std::string(ResultName(outcome.Result)), "Removed");
    EXPECT_EQ(VisibleContentsIn(storage.ServerPath()), (std::set<std::string>{newVersion, same}))
        << "the old content is "
        << (VisibleContentsIn(storage.ServerPath()).count(same) ? "kept" : "lost");
    EXPECT_TRUE(NothingStaysHiddenIn(storage.ServerPath())) << HiddenListing(storage.ServerPath());
}

// Between the scan and the removal the kernel reclaims what it cached of the folder, as memory
// pressure makes it do (here, as root, through drop_caches). A FUSE client that numbers its nodes
// itself (sshfs, smbnetfs, fusefat, exfat-fuse) gives the same folder a new inode number when it is
// looked up again: nothing replaced it, and the removal goes on.
TEST_P(OnEveryStorage, TheFolderScannedIsStillRecognisedOnceItsCachedInodeWasReclaimed) {
    if (IsFull(GetParam()))
        GTEST_SKIP() << "a full card takes no new folder";
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    const int dropCaches = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (dropCaches < 0)
        GTEST_SKIP() << "reclaim test skipped: dropping the kernel's caches takes root";
    // A folder on the card or share, as the photos of a camera are in DCIM/100CANON.
    ASSERT_EQ(mkdir((storage / "100CANON").c_str(), 0755), 0);
    storage.Write("100CANON/A", "same");
    storage.Write("100CANON/B", "same");
    const ScanResult scan = ScanInNameOrder(storage / "100CANON");
    ASSERT_TRUE(scan.Complete());
    sync();
    EXPECT_EQ(write(dropCaches, "2", 1), 1);
    close(dropCaches);
    PassRecord record;
    record.scan = &scan;
    {
        RemovalFolder folder(storage / "100CANON");
        try {
            RemovalPass(scan, folder).Run(record);
        } catch (const FolderChangedError& error) {
            ADD_FAILURE() << "the folder scanned was taken for another: " << error.what();
        }
    }
    EXPECT_EQ(FilesIn(storage / "100CANON"), (Files{{"A", "same"}}));
}

INSTANTIATE_TEST_SUITE_P(Removal, OnEveryStorage, ::testing::ValuesIn(KindsThatStay()), KindName);

// What the pass left hidden after a kill: the files inside its subfolders, as "subfolder/name",
// and those it set aside alone in the folder; not the marks it makes, which hold nothing.
std::set<std::string> FilesSetAside(const std::string& Folder) {
    std::set<std::string> aside;
    for (const std::string& hidden : HiddenNamesIn(Folder)) {
        const std::string inside = Folder + "/" + hidden;
        struct stat lone {};
        // A name holder the pass made for its copy, which it had not moved yet, holds nothing.
        if (IsLoneAsideName(hidden) && lstat(inside.c_str(), &lone) == 0 && lone.st_size > 0)
            aside.insert(hidden);
        if (std::filesystem::is_directory(inside))
            for (const std::string& name : AllNamesIn(inside))
                if (!IsTokenName(name) && name != AtWorkMarkName() && !IsNameTrial(name))
                    aside.insert(hidden + "/" + name);
    }
    return aside;
}

// A file call of the pass's main thread: the system call, and the how-manieth of its kind.
struct FileCall {
    std::string name;
    int ordinal = 0;
};

// The pass, as another process traced by strace: its file calls are written to Log, and when
// Kill is given, the pass is killed on entering that call.
CommandResult TracedPass(const std::string& Folder, bool KeptChanges, const std::string& Log,
                         const FileCall* Kill = nullptr) {
    std::vector<std::string> command = {
        "strace", "-f", "-qq", "-o", Log, "-e", "trace=" + kFileCalls};
    if (Kill != nullptr) {
        // strace counts the calls of each kind apart, in each thread.
        command.push_back("-e");
        command.push_back("inject=" + Kill->name +
                          ":signal=SIGKILL:when=" + std::to_string(Kill->ordinal));
    }
    command.insert(command.end(), {VOSTRANE_REMOVAL_PROGRAM, "remove", Folder});
    if (KeptChanges)
        command.push_back("--kept-changes-after-move");
    command.insert(command.end(), {"A:1", "B:1", "C:2"});
    // LeakSanitizer cannot run under a tracer.
    return RunCommand(command, {"ASAN_OPTIONS=detect_leaks=0"});
}

// A line of a strace log ("PID  name(arguments) = result"): its thread, and the system call it
// enters, empty for a signal, an exit or the end of a call that another thread interrupted.
struct LogLine {
    std::string thread;
    std::string call;
};

LogLine Parse(const std::string& Line) {
    std::istringstream words(Line);
    LogLine parsed;
    words >> parsed.thread >> std::ws;
    std::string rest;
    std::getline(words, rest);
    const std::string::size_type paren = rest.find('(');
    if (paren != std::string::npos && !rest.empty() && rest[0] != '<' && rest[0] != '-' &&
        rest[0] != '+')
        parsed.call = rest.substr(0, paren);
    return parsed;
}

// The main thread's file calls in a strace log, from the first that names Folder; the first
// line's process is the main thread.
std::vector<FileCall> PassCalls(const std::string& Log, const std::string& Folder) {
    std::vector<FileCall> calls;
    std::map<std::string, int> seen;
    std::string mainThread;
    bool inPass = false;
    std::istringstream lines(Log);
    for (std::string line; std::getline(lines, line);) {
        const LogLine parsed = Parse(line);
        if (mainThread.empty())
            mainThread = parsed.thread;
        if (parsed.thread != mainThread || parsed.call.empty())
            continue;
        const int ordinal = ++seen[parsed.call];
        inPass = inPass || line.find(Folder) != std::string::npos;
        if (inPass)
            calls.push_back({parsed.call, ordinal});
    }
    return calls;
}

// The call the main thread was killed on, as the log of a killed pass shows it.
std::string KilledOn(const std::string& Log) {
    std::string last, mainThread;
    std::istringstream lines(Log);
    for (std::string line; std::getline(lines, line);) {
        const LogLine parsed = Parse(line);
        if (mainThread.empty())
            mainThread = parsed.thread;
        if (parsed.thread == mainThread && !parsed.call.empty())
            last = parsed.call;
    }
    return last;
}

// The folder Relative of the storage gone, or emptied where it is the storage's own.
void Dropped(const TestStorage& Storage, const std::string& Relative) {
    if (Relative != ".") {
        std::filesystem::remove_all(Storage / Relative);
        return;
    }
    for (const std::string& name : AllNamesIn(Storage.Path()))
        std::filesystem::remove_all(Storage / name);
}

// A fresh folder of the storage with the pass's files: A kept, B its copy, C unique; on a full
// card, which takes no new folder, the card's own folder, emptied first.
std::string FreshFolder(const TestStorage& Storage, int Run) {
    const std::string relative = IsFull(Storage.Which()) ? "." : "run-" + std::to_string(Run);
    if (relative == ".")
        Dropped(Storage, relative);
    else
        mkdir((Storage / relative).c_str(), 0755);
    Storage.Write(relative + "/A", "same");
    Storage.Write(relative + "/B", "same");
    Storage.Write(relative + "/C", "unique");
    return relative;
}

// After a pass killed in Relative: the next passes put back what it left and tell it, and then
// no content is lost and nothing stays hidden. What went wrong, empty when nothing did; Aside
// counts the files the killed pass had left aside.
std::string Recovered(const TestStorage& Storage, const std::string& Relative, int& Aside) {
    const std::string folder = Storage / Relative;
    const std::set<std::string> setAside = FilesSetAside(folder);
    Aside += static_cast<int>(setAside.size());
    std::set<std::string> told;
    for (int scans = 0; scans < 2 && !HiddenNamesIn(folder).empty(); ++scans) {
        for (const RecoveredFile& file : ScanInNameOrder(folder).Recovered)
            if (file.LeftAlone || !file.Error.Failed())
                told.insert(file.Was);
        // Where locks may not reach other machines, a subfolder waits until it has been quiet
        // for minutes: time passes at the storage.
        for (const std::string& hidden : HiddenNamesIn(folder))
            Storage.Age(Relative + "/" + hidden, 600);
    }
    std::ostringstream faults;
    for (const std::string& file : setAside)
        if (told.count(file) == 0 && told.count(file.substr(0, file.find('/'))) == 0)
            faults << " " << file << " was not told;";
    for (const std::string& name : HiddenNamesIn(folder)) {
        faults << " " << name << " stays hidden";
        if (std::filesystem::is_directory(folder + "/" + name))
            faults << ", holding " << ::testing::PrintToString(AllNamesIn(folder + "/" + name));
        faults << ";";
    }
    const std::set<std::string> visible = VisibleContentsIn(folder);
    const std::set<std::string> held = {"same", "unique", ReadWholeFile(folder + "/A")};
    for (const std::string& content : held)
        if (visible.count(content) == 0)
            faults << " \"" << content << "\" lost;";
    // A file of the pass's own under a user's name: a copy cut short. A name holder a pass killed
    // before its rename left is empty, holds nothing, and is taken over only once it has been
    // quiet for minutes by the storage's clock (docs/removal.md), which no test waits for.
    for (const auto& [name, content] : VisibleFilesIn(folder))
        if (held.count(content) == 0 && !content.empty())
            faults << " " << name << " holds \"" << content << "\", which no file held;";
    return faults.str();
}

class KilledPass : public ::testing::TestWithParam<TestStorage::Kind> {};

// strace kills the pass on entering each of its file calls in turn, from its first look at the
// folder to its end, with and without a copy that must go back.
TEST_P(KilledPass, AtAnyFileCallLosesNothingAndTheNextPassPutsBackAndTellsEveryLeftover) {
    if (RunCommand({"strace", "-V"}).ExitCode != 0)
        GTEST_SKIP() << "kill test skipped: strace is not installed";
    if (GetParam() == TestStorage::Kind::Fat)
        GTEST_SKIP() << "kill test skipped on fusefat, whose writing is experimental: once a pass "
                        "was killed between writing a file and its fsync, a later unlink spins "
                        "in fusefat for ever. FAT is swept on exfat-fuse and on the tests' "
                        "server behaving as FAT";
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    const TempFolder logs;
    for (const bool keptChanges : {false, true}) {
        // A run to the end says which calls there are.
        const std::string relative = FreshFolder(storage, 0);
        ASSERT_EQ(TracedPass(storage / relative, keptChanges, logs / "calls").ExitCode, 0);
        const std::vector<FileCall> calls =
            PassCalls(ReadWholeFile(logs / "calls"), storage / relative);
        Dropped(storage, relative);
        ASSERT_FALSE(calls.empty());
        int aside = 0;
        for (size_t call = 0; call < calls.size(); ++call) {
            const std::string killed = FreshFolder(storage, static_cast<int>(call) + 1);
            const CommandResult pass =
                TracedPass(storage / killed, keptChanges, logs / "killed", &calls[call]);
            const std::string where =
                "killed on " + calls[call].name + " #" + std::to_string(calls[call].ordinal) +
                ", file call " + std::to_string(call + 1) + " of " + std::to_string(calls.size()) +
                (keptChanges ? ", the kept file changing" : "");
            // A share still busy with a file just closed makes a run try a call again: a run may
            // make fewer calls of a kind than the first, and end before the one to kill.
            if (pass.ExitCode != 0) {
                ASSERT_EQ(pass.ExitCode, 128 + SIGKILL) << where << ": " << pass.Error;
                ASSERT_EQ(KilledOn(ReadWholeFile(logs / "killed")), calls[call].name) << where;
            }
            EXPECT_EQ(Recovered(storage, killed, aside), "") << where;
            Dropped(storage, killed);
        }
        RecordProperty(keptChanges ? "kept_changing" : "plain",
                       std::to_string(calls.size()) + " kills, " + std::to_string(aside) +
                           " files left aside");
    }
}

class SharedStorage : public ::testing::TestWithParam<TestStorage::Kind> {};

// Another machine whose clock runs six minutes ahead scans the folder while a pass here has a
// copy aside: the storage's clock, not its own, tells it that the pass is at work.
TEST_P(SharedStorage, AMachineWhoseClockRunsAheadLeavesALivePassAlone) {
    if (RunCommand({"faketime", "-f", "+0", "true"}).ExitCode != 0)
        GTEST_SKIP() << "clock test skipped: faketime is not installed";
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    if (storage.OtherMachinePath().empty())
        GTEST_SKIP() << "clock test skipped: " << TestStorage::NameOf(GetParam())
                     << " serves one machine";
    storage.Write("A", "same");
    storage.Write("B", "same");
    HookedFolder hooked(storage.Path());
    CommandResult elsewhere;
    hooked.AfterCopyMoved = [&] {
        // The clock library comes ahead of AddressSanitizer's in the process.
        elsewhere = RunCommand({"faketime", "-f", "+6m", VOSTRANE_REMOVAL_PROGRAM, "recover",
                                storage.OtherMachinePath()},
                               {"ASAN_OPTIONS=verify_asan_link_order=0"});
    };
    EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"), RemovalOutcome{RemovalResult::Removed});
    EXPECT_EQ(elsewhere.ExitCode, 0) << elsewhere.Error;
    EXPECT_EQ(elsewhere.Out, hooked.AsideFolderName() + "\t\t0\t1\n");
    EXPECT_EQ(FilesIn(storage.Path()), (Files{{"A", "same"}}));
}

INSTANTIATE_TEST_SUITE_P(Removal, SharedStorage, ::testing::ValuesIn(TestStorage::AllKinds()),
                         KindName);

INSTANTIATE_TEST_SUITE_P(Removal, KilledPass, ::testing::ValuesIn(KindsThatStay()), KindName);

} // namespace
