// Where the removal and the recovery still lose, hide or mistell: a full card whose refused
// renames drop their source and which refuses links (FAT through fusefat), a pass killed while it
// copies a copy's bytes back, and names that only look like the program's own.
#include "core/recovery/AsideNames.h"
#include "core/recovery/LeftoverRecovery.h"
#include "core/removal/DuplicateRemover.h"
#include "platform/StorageRules.h"

#include "tests/support/Command.h"
#include "tests/support/FuseMount.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStorage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Files = std::map<std::string, std::string>;

// fusefat's faults, as the tests' server plays them; the times as SFTP gives them, so that the
// storage's clock can be turned back on a hidden file (its change time follows).
const std::vector<std::string> kLikeFusefat = {
    "--stamp-rename-times", "--refuse-rename-flags",         "--refuse-links",
    "--refuse-non-ascii",   "--refused-rename-drops-source", "--renames-empty-folders",
    "--sftp-times"};

void WriteFile(const std::string& Path, const std::string& Content) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << Path;
    EXPECT_EQ(write(fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
    close(fd);
}

// Minutes pass at the storage for every hidden entry of Folder.
void AgeHidden(const std::string& Folder) {
    const timespec then = {time(nullptr) - 600, 0};
    const timespec times[2] = {then, then};
    for (const std::string& hidden : HiddenNamesIn(Folder))
        utimensat(AT_FDCWD, (Folder + "/" + hidden).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// What the next scans find once time passed at the storage.
void RecoverTwice(const std::string& Folder) {
    for (int scans = 0; scans < 2; ++scans) {
        AgeHidden(Folder);
        const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        RecoverLeftovers(fd);
        close(fd);
    }
}

// Kills the pass at its When-th write of a copy's bytes back (where links are refused, the way
// back), A's content changed after the move so that B must go back; then the next two scans run
// once minutes have passed at the storage.
void KillCopyBackThenScanTwice(TestStorage& Storage, int When) {
    const CommandResult pass = RunCommand(
        {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
         "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(When), VOSTRANE_REMOVAL_PROGRAM,
         "remove", Storage.Path(), "--kept-changes-after-move", "A:1", "B:1", "C:2"},
        {"ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(pass.ExitCode, 128 + SIGKILL) << pass.Error;
    for (int scans = 0; scans < 2; ++scans) {
        for (const std::string& hidden : HiddenNamesIn(Storage.Path()))
            Storage.Age(hidden, 600);
        ScanInNameOrder(Storage.Path());
    }
}

// A full card as fusefat serves it: the copy is set aside alone (no room for a subfolder), the
// kept file is rewritten, so the copy, now the only file with its content, must go back. Links
// are refused and a rename may drop its source, so it goes back by a copy of its bytes, for which
// a full card has no room: it stays hidden at every scan.
TEST(FullCardAsThroughFusefat, ACopyThatMustGoBackComesBackAtTheNextScan) {
    const TempFolder work;
    const std::string backing = work / "backing", card = work / "card";
    mkdir(backing.c_str(), 0755);
    mkdir(card.c_str(), 0755);
    std::vector<std::string> options = kLikeFusefat;
    options.insert(options.end(), {"--room", "0"});
    FuseMount mount(backing, card, options);
    SKIP_UNLESS_MOUNTED(mount);
    // What the backing folder holds costs no room: the camera filled the card.
    WriteFile(backing + "/A", "same");
    WriteFile(backing + "/B", "same");
    RemovalOutcome outcome{RemovalResult::Removed};
    {
        HookedFolder folder(card, LeaseRequest::Skip);
        folder.AfterCopyMoved = [&] { WriteFile(backing + "/A", "changed"); };
        outcome = DuplicateRemover(folder).Attempt("B", "A");
    }
    EXPECT_EQ(outcome.Result, RemovalResult::ChangedDuringCheck);
    RecoverTwice(card);
    EXPECT_EQ(VisibleContentsIn(card), (std::set<std::string>{"changed", "same"}))
        << "the pass said " << ::testing::PrintToString(outcome);
    EXPECT_TRUE(NothingStaysHiddenIn(card)) << HiddenListing(card);
}

// The pass is killed as it writes the copy's bytes back under its own name (the way back where a
// rename may drop its source and links are refused). The next scan puts the copy back; the name
// holder the pass made under the copy's name holds nothing and is taken over only once it has
// been quiet for minutes by the storage's clock, since until then it may be another process's at
// work: the copy may come back beside it, numbered.
TEST(KilledCopyBack, PutsTheCopyBackBesideAtMostAnEmptyNameHolder) {
    if (RunCommand({"strace", "-V"}).ExitCode != 0)
        GTEST_SKIP() << "kill test skipped: strace is not installed";
    TestStorage storage(TestStorage::Kind::ServerLikeFusefat);
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "same");
    storage.Write("B", "same");
    storage.Write("C", "unique");
    KillCopyBackThenScanTwice(storage, 1);
    if (HasFatalFailure())
        return;
    Files visible = VisibleFilesIn(storage.Path());
    for (auto file = visible.begin(); file != visible.end();)
        file = file->second.empty() ? visible.erase(file) : std::next(file);
    ASSERT_EQ(visible.size(), 3u) << ::testing::PrintToString(VisibleFilesIn(storage.Path()));
    EXPECT_EQ(visible["A"], "changed");
    EXPECT_EQ(visible["C"], "unique");
    EXPECT_EQ(VisibleContentsIn(storage.Path()),
              (std::set<std::string>{"", "changed", "same", "unique"}));
    EXPECT_TRUE(NothingStaysHiddenIn(storage.Path())) << HiddenListing(storage.Path());
}

// The same kill once the first mebibyte of a longer copy is written back: the file under the copy's
// name holds a part of it and no longer carries the program's mark. The next scans must not leave
// that part under the user's name beside the whole copy under another.
TEST(KilledCopyBack, LeavesNoPartOfTheCopyUnderItsName) {
    if (RunCommand({"strace", "-V"}).ExitCode != 0)
        GTEST_SKIP() << "kill test skipped: strace is not installed";
    TestStorage storage(TestStorage::Kind::ServerLikeFusefat);
    SKIP_UNLESS_READY(storage);
    std::string photo(3 << 20, '\0');
    for (size_t at = 0; at < photo.size(); ++at)
        photo[at] = static_cast<char>(at * 7919 % 251);
    storage.Write("A", photo);
    storage.Write("B", photo);
    storage.Write("C", "unique");
    KillCopyBackThenScanTwice(storage, 2);
    if (HasFatalFailure())
        return;
    const Files visible = VisibleFilesIn(storage.Path());
    EXPECT_EQ(visible.size(), 3u);
    for (const auto& [name, content] : visible)
        EXPECT_TRUE(content == photo || content == "changed" || content == "unique")
            << name << " holds " << content.size() << " bytes that no file held";
    EXPECT_TRUE(ContentsIn(storage.Path()) == (std::set<std::string>{photo, "changed", "unique"}))
        << HiddenListing(storage.Path());
}

// A hidden file of the user's that bears the name of one of the program's trials. A scan that
// puts back a file hidden in the folder itself (an earlier version's) tries names there first,
// and a trial whose name is taken is removed, whatever it holds.
TEST(ReservedNames, AHiddenFileNamedLikeATrialKeepsWhatItHolds) {
    const TempFolder work;
    const std::string backing = work / "backing", share = work / "share";
    mkdir(backing.c_str(), 0755);
    mkdir(share.c_str(), 0755);
    FuseMount mount(backing, share, {"--refuse-rename-flags", "--sftp-times"});
    SKIP_UNLESS_MOUNTED(mount);
    WriteFile(share + "/" + TrialName("é"), "precious");
    WriteFile(share + "/.vostrane-doublon-vérifié-99999999-B", "old copy");
    RecoverTwice(share);
    EXPECT_EQ(FilesIn(share),
              (Files{{TrialName("é"), "precious"}, {"vostrane-récupéré-99999999-B", "old copy"}}));
}

// A hidden folder of the user's whose name begins as a pass's subfolder's does, holding files
// named as the marks a pass makes: a scan takes it for a leftover, moves its files out, and
// removes the "marks" whatever they hold.
TEST(ReservedNames, AHiddenFolderNamedLikeAPasssSubfolderKeepsWhatItHolds) {
    const TempFolder folder;
    const std::string notes = folder / ".vostrane-en-cours-notes";
    ASSERT_EQ(mkdir(notes.c_str(), 0755), 0);
    WriteFile(notes + "/" + AtWorkMarkName(), "mine");
    WriteFile(notes + "/" + TrialName("plan"), "mine too");
    RecoverTwice(folder.Path());
    std::set<std::string> contents = ContentsIn(folder.Path());
    if (Exists(notes))
        contents.merge(ContentsIn(notes));
    EXPECT_EQ(contents, (std::set<std::string>{"mine", "mine too"}));
}

// A copy of the user's whose name is one the program gives its own marks inside a pass's
// subfolder (a taken token, the at-work mark, a trial) goes aside under that name. The pass is
// killed once the kept file has changed, so the copy holds the last of its content: the next scans
// must put it back, not take it for a mark (a taken token is unlinked, the others stay hidden).
class CopyNamedLikeAMark : public ::testing::TestWithParam<std::string> {};

TEST_P(CopyNamedLikeAMark, ComesBackAfterAKill) {
    if (RunCommand({"strace", "-V"}).ExitCode != 0)
        GTEST_SKIP() << "kill test skipped: strace is not installed";
    const TempFolder folder;
    const std::string copy = GetParam();
    WriteFile(folder / "A", "same");
    WriteFile(folder / copy, "same");
    WriteFile(folder / "C", "unique");
    // The first write-back of the files once the copy is aside, the kept file rewritten by then.
    const CommandResult pass =
        RunCommand({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                    "inject=fdatasync:signal=SIGKILL:when=1", VOSTRANE_REMOVAL_PROGRAM, "remove",
                    folder.Path(), "--kept-changes-after-move", "A:1", copy + ":1", "C:2"},
                   {"ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(pass.ExitCode, 128 + SIGKILL) << pass.Error;
    RecoverTwice(folder.Path());
    EXPECT_EQ(ContentsIn(folder.Path()), (std::set<std::string>{"changed", "same", "unique"}))
        << HiddenListing(folder.Path());
    EXPECT_TRUE(HiddenNamesIn(folder.Path()) == std::vector<std::string>{copy})
        << HiddenListing(folder.Path());
}

INSTANTIATE_TEST_SUITE_P(ReservedNames, CopyNamedLikeAMark,
                         ::testing::Values(TakenTokenName(), AtWorkMarkName(), TrialName("notes")),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                             return std::string(Info.index == 0   ? "TakenToken"
                                                : Info.index == 1 ? "AtWorkMark"
                                                                  : "Trial");
                         });

// An empty file of the user's that bears the program's mark by chance (a device without a clock
// stamps its files from 1980-01-01), under the name a copy left aside goes back to: it is the
// user's, not a name holder a stopped pass made, and must stay.
TEST(ReservedNames, AnEmptyFileOfTheUsersWithTheProgramsTimeStays) {
    const TempFolder folder;
    const std::string leftover = folder / PassFolderName();
    ASSERT_EQ(mkdir(leftover.c_str(), 0700), 0);
    WriteFile(leftover + "/" + TokenName(), "");
    WriteFile(leftover + "/B", "old copy");
    WriteFile(folder / "B", "");
    const timespec mark[2] = {{315532802, 0}, {315532802, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / "B").c_str(), mark, 0), 0);
    RecoverTwice(folder.Path());
    EXPECT_EQ(FilesIn(folder.Path()), (Files{{"B", ""}, {"B (conservé 1)", "old copy"}}));
}

// smbnetfs answers every call by name with EIO for three seconds after another process asked it
// for a name longer than the server's folder takes, while calls on open files go on. The folder
// still answers: the pass must not stop saying that its storage no longer does.
TEST(ShareOutage, AFewSecondsOfErrorsOnNamesAreNotTakenForAStorageGone) {
    const TempFolder work;
    const std::string backing = work / "backing", share = work / "share";
    mkdir(backing.c_str(), 0755);
    mkdir(share.c_str(), 0755);
    FuseMount mount(backing, share,
                    {"--busy-open-renames", "--refuse-rename-flags", "--refuse-links",
                     "--replace-by-removal", "--client-inodes", "--longest-name", "255:3000"});
    SKIP_UNLESS_MOUNTED(mount);
    WriteFile(backing + "/A", "same");
    WriteFile(backing + "/B", "same");
    RemovalOutcome outcome{RemovalResult::Removed};
    {
        HookedFolder folder(share, LeaseRequest::Skip);
        folder.AfterCopyMoved = [&] {
            // A file manager elsewhere on this machine looks up a long name.
            struct stat ignored {};
            stat((share + "/" + std::string(300, 'x')).c_str(), &ignored);
        };
        outcome = DuplicateRemover(folder).Attempt("B", "A");
    }
    EXPECT_NE(outcome.Result, RemovalResult::StorageGone) << ::testing::PrintToString(outcome);
    sleep(4);
    RecoverTwice(share);
    EXPECT_EQ(VisibleContentsIn(share), std::set<std::string>{"same"});
    EXPECT_TRUE(NothingStaysHiddenIn(share)) << HiddenListing(share);
}

class ForgottenNodes : public ::testing::TestWithParam<TestStorage::Kind> {};

// The kernel forgets, under memory pressure, the nodes of files nothing holds open: a FUSE client
// without numbers of its own then gives the pass's token a new number at its next lookup. No
// other machine took the pass's subfolder: the pass must not say one did.
TEST_P(ForgottenNodes, AreNotTakenForAnotherMachinesRecovery) {
    const int dropCaches = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (dropCaches < 0)
        GTEST_SKIP() << "dropping the kernel's caches takes root";
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    storage.Write("A", "same");
    storage.Write("B", "same");
    RemovalOutcome outcome{RemovalResult::Removed};
    {
        HookedFolder folder(storage.Path(), LeaseRequest::Skip);
        folder.AfterCopyMoved = [&] { EXPECT_EQ(write(dropCaches, "2", 1), 1); };
        outcome = DuplicateRemover(folder).Attempt("B", "A");
    }
    close(dropCaches);
    EXPECT_EQ(outcome, RemovalOutcome{RemovalResult::Removed});
    EXPECT_EQ(VisibleContentsIn(storage.Path()), std::set<std::string>{"same"});
}

// The same between two copies of one pass: the token the pass made at its first move gets a new
// number, and the pass stops, saying that another analysis took its subfolder.
TEST_P(ForgottenNodes, BetweenTwoCopiesAreNotTakenForAnotherMachinesRecovery) {
    const int dropCaches = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (dropCaches < 0)
        GTEST_SKIP() << "dropping the kernel's caches takes root";
    TestStorage storage(GetParam());
    SKIP_UNLESS_READY(storage);
    for (const char* name : {"A", "B", "C", "D"})
        storage.Write(name, "same");
    std::vector<RemovalOutcome> outcomes;
    {
        RemovalFolder folder(storage.Path(), LeaseRequest::Skip);
        DuplicateRemover remover(folder);
        outcomes.push_back(remover.Attempt("B", "A"));
        EXPECT_EQ(write(dropCaches, "2", 1), 1);
        outcomes.push_back(remover.Attempt("C", "A"));
        outcomes.push_back(remover.Attempt("D", "A"));
    }
    close(dropCaches);
    for (const RemovalOutcome& outcome : outcomes)
        EXPECT_EQ(outcome, RemovalOutcome{RemovalResult::Removed});
    EXPECT_EQ(VisibleContentsIn(storage.Path()), std::set<std::string>{"same"});
}

INSTANTIATE_TEST_SUITE_P(Removal, ForgottenNodes,
                         ::testing::Values(TestStorage::Kind::Sshfs, TestStorage::Kind::Smb,
                                           TestStorage::Kind::Exfat,
                                           TestStorage::Kind::ServerLikeSmbnetfs,
                                           TestStorage::Kind::ServerWithoutRenameFlags),
                         [](const ::testing::TestParamInfo<TestStorage::Kind>& Info) {
                             return TestStorage::NameOf(Info.param);
                         });

} // namespace
