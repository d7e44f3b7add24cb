/*
 * Tests the removal of duplicate files against real folders on disk. The usual path is to write
 * files, scan them through the harness, change something, run the removal, then compare three
 * results: the log lines, the names left in the folder and the dialogs shown. Order matters: a
 * fault belongs between the scan and the removal, and a hook must be installed before the removal
 * starts. Two other routes exist: PassOverEditedScan drives a pass without a window so that
 * digests can be altered, and one test closes the window of a separate process.
 */
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"
#include "tests/support/Eventually.h"
#include "tests/support/FormHarness.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"
#include "ui/lines/RemovalLog.h"
#include "ui/lines/ShownNames.h"
#include "ui/lines/UserTexts.h"
#include "ui/textpane/TextPane.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

// Ends the failure line of a write-protected copy and brings its own leading space, giving "Échec
// de la suppression de B : fichier en lecture seule".
const QString kReadOnly = QStringLiteral(" : fichier en lecture seule");

// Lists the visible names in Folder, which must exist and be readable. Names starting with a dot
// are left out, which covers "." and ".." as well as hidden files; HiddenNamesIn checks for those
// where it matters. readdir promises no order, so the names are sorted to be comparable with a
// literal list.
std::vector<std::string> EntriesOf(const std::string& Folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(Folder.c_str());
    while (const dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Every distinct content held by a regular file of the folder.
std::set<std::string> ContentsOf(const std::string& Folder) {
    std::set<std::string> contents;
    for (const std::string& name : EntriesOf(Folder)) {
        struct stat status {};
        // lstat does not follow links, so a symbolic link adds no content of its own. If its
        // target disappeared, the content would really be missing from the set.
        if (lstat((Folder + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode))
            contents.insert(ReadWholeFile(Folder + "/" + name));
    }
    return contents;
}

// Builds the log expected for Times attempts in a row on one file. An empty Outcome stands for an
// attempt that reports nothing: Attempts("B", "", 2) gives two lines, while a non-empty Outcome
// gives four, each attempt followed by its outcome.
QStringList Attempts(const QString& Name, const QString& Outcome, int Times) {
    QStringList lines;
    for (int i = 0; i < Times; ++i) {
        lines << QStringLiteral("Suppression de ") + Name;
        if (!Outcome.isEmpty())
            lines << Outcome;
    }
    return lines;
}

// The next removal pass works through a HookedFolder.
void HookRemovalFolder(FormHarness& Harness, LeaseRequest Lease,
                       std::function<void(HookedFolder&)> Hook) {
    // Lease and Hook are copied because the harness calls this function later, after
    // HookRemovalFolder has returned. Whatever a test's own hook captures by reference must still
    // live when harness.Remove() runs.
    Harness.OpenRemovalFolder = [Lease, Hook](const std::string& Path) {
        auto hooked = std::make_unique<HookedFolder>(Path, Lease);
        // The reference stays valid after the return below: moving the unique_ptr hands over
        // ownership but leaves the object at the same address.
        HookedFolder& folder = *hooked;
        hooked->BeforeFinalCheck = [Hook, &folder] { Hook(folder); };
        return hooked;
    };
}

class Removal : public ::testing::Test {
protected:
    void ScanAndRemove() {
        harness.Scan(folder.Path());
        // A scan that reported an error leaves nothing sensible to remove, so the removal is not
        // run. The assertion returns from this helper only; the calling test goes on to its own
        // expectations.
        ASSERT_TRUE(harness.Dialogs.Errors.isEmpty())
            << harness.Dialogs.Errors.join('\n').toStdString();
        harness.Remove();
    }
    // Members are destroyed in reverse order, so the harness and its window go before the folder
    // they work on.
    TempFolder folder;
    FormHarness harness;
};

TEST_F(Removal, RefusedBeforeAnyFolderIsChosen) {
    // The pane gets a known text first, so that the check below can tell a refusal that leaves the
    // log alone from one that clears it.
    harness.Window.LogPane()->setPlainText(QStringLiteral("rien"));
    harness.Remove();
    EXPECT_EQ(
        harness.Dialogs.Information,
        QStringList{QStringLiteral("Erreur ! Veuillez sélectionner un répertoire d'abord !")});
    EXPECT_EQ(harness.Lines(), QStringList{QStringLiteral("rien")});
    EXPECT_TRUE(harness.Window.RemoveButton()->isEnabled());
}

TEST_F(Removal, NoDuplicatesGivesAnEmptyLogAndDone) {
    folder.Write("A", "1");
    folder.Write("B", "2");
    ScanAndRemove();
    // An empty log reads as one empty line, not as an empty list.
    EXPECT_EQ(harness.Lines(), QStringList{QString()});
    EXPECT_EQ(harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")});
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Removal, EverySurplusCopyGoesAndOnlyTheFirstStays) {
    folder.Write("A", "same");
    folder.Write("B", "same");
    folder.Write("C", "same");
    folder.Write("D", "other");
    // Starts false, so the test also fails if the box is never shown. The three conditions are
    // sampled while the box is up, because the buttons are enabled again by the time the removal
    // returns.
    bool boxShownWithButtonsOffAndNormalCursor = false;
    harness.Dialogs.WhileBoxShown = [&] {
        boxShownWithButtonsOffAndNormalCursor = !harness.Window.ScanButton()->isEnabled() &&
                                                !harness.Window.RemoveButton()->isEnabled() &&
                                                QGuiApplication::overrideCursor() == nullptr;
    };
    ScanAndRemove();
    // The copies are gone through once for each file of the group, the kept one included: three
    // files give three rounds over B and C, hence six attempts. A round that finds a copy already
    // gone writes the attempt with no outcome line.
    EXPECT_EQ(harness.Lines(), Attempts("B", "", 1) + Attempts("C", "", 1) + Attempts("B", "", 1) +
                                   Attempts("C", "", 1) + Attempts("B", "", 1) +
                                   Attempts("C", "", 1));
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")});
    EXPECT_TRUE(boxShownWithButtonsOffAndNormalCursor);
    EXPECT_TRUE(harness.Window.ScanButton()->isEnabled());
    EXPECT_TRUE(harness.Window.RemoveButton()->isEnabled());

    // Without a new scan, a second pass writes the same lines and removes nothing more.
    const QStringList firstLines = harness.Lines();
    harness.Remove();
    EXPECT_EQ(harness.Lines(), firstLines);
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"A", "D"}));
}

TEST_F(Removal, TwoIdenticalFilesNameTheSecondTwice) {
    folder.Write("A", "same");
    folder.Write("B", "same");
    ScanAndRemove();
    // The same rule with the smallest group: two files give two rounds over the single copy B.
    EXPECT_EQ(harness.Lines(), Attempts("B", "", 2));
    EXPECT_EQ(EntriesOf(folder.Path()), std::vector<std::string>{"A"});
}

TEST_F(Removal, ReadOnlyDuplicateStaysAndSaysSo) {
    folder.Write("A", "same");
    // On POSIX systems, deleting a name depends on the rights of its folder, not on the mode of
    // the file. A plain unlink would therefore succeed here, so the refusal has to come from a
    // check of the file's own mode.
    chmod(folder.Write("B", "same").c_str(), 0444);
    ScanAndRemove();
    EXPECT_EQ(harness.Lines(),
              Attempts("B", QStringLiteral("Échec de la suppression de B") + kReadOnly, 2));
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"A", "B"}));
}

// Faults made after the scan and before the pass. In each, no content is lost.
struct Fault {
    const char* what;
    std::function<void(TempFolder&)> setUp;     // before the scan
    std::function<void(TempFolder&)> afterScan; // the fault
    // The complete log after the pass, in order, with the repeated rounds included.
    QStringList expectedLines;
    // The visible names left after the pass, sorted as EntriesOf returns them.
    std::vector<std::string> expectedEntries;
};

// Drops the path that TempFolder::Write returns, which keeps the fault lambdas below to one short
// call per file.
void Write(TempFolder& Folder, const char* Name, const char* Content) {
    Folder.Write(Name, Content);
}

// GoogleTest finds this overload through the argument's type and prints the case by its
// description instead of dumping the bytes of the struct.
void PrintTo(const Fault& Case, std::ostream* Out) {
    *Out << Case.what;
}

class RemovalFault : public Removal, public ::testing::WithParamInterface<Fault> {};

TEST_P(RemovalFault, KeepsEveryContentAndSaysWhatHappened) {
    const Fault& fault = GetParam();
    fault.setUp(folder);
    harness.Scan(folder.Path());
    fault.afterScan(folder);
    // Taken after the fault, so that a content the fault itself overwrote does not count as lost
    // by the removal.
    const std::set<std::string> before = ContentsOf(folder.Path());
    harness.Remove();

    EXPECT_EQ(harness.Lines(), fault.expectedLines);
    EXPECT_EQ(EntriesOf(folder.Path()), fault.expectedEntries);
    const std::set<std::string> after = ContentsOf(folder.Path());
    // std::includes needs sorted ranges, which std::set provides. Since the sets hold distinct
    // contents, removing one of two equal files passes, while removing the last holder of a
    // content fails.
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    EXPECT_EQ(harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")});
}

const QString kDifferent = QStringLiteral("Conservé : B (contenu différent de A)");

// Each case makes the scan's verdict unreliable in its own way: a file rewritten, replaced or
// removed, or two names that lead to one file. The expected lines name both the copy that stays
// and the reason, and they repeat because the copy is attempted again in each round.
INSTANTIATE_TEST_SUITE_P(
    AfterTheScan, RemovalFault,
    ::testing::Values(
        Fault{"duplicate rewritten",
              SameAB,
              [](TempFolder& f) { Write(f, "B", "changed"); },
              Attempts("B", kDifferent, 2),
              {"A", "B"}},
        Fault{"duplicate replaced by another file of the same size",
              SameAB,
              [](TempFolder& f) {
                  // "samf" is as long as "same", so sizes alone cannot show the change; the bytes
                  // have to be compared.
                  Write(f, "new", "samf");
                  rename((f / "new").c_str(), (f / "B").c_str());
              },
              Attempts("B", kDifferent, 2),
              {"A", "B"}},
        Fault{"kept file removed",
              SameAB,
              [](TempFolder& f) { unlink((f / "A").c_str()); },
              Attempts("B",
                       QStringLiteral("Conservé : B (A : Le fichier spécifié est introuvable)"), 2),
              {"B"}},
        Fault{"kept file rewritten",
              SameAB,
              [](TempFolder& f) { Write(f, "A", "sama"); },
              Attempts("B", kDifferent, 2),
              {"A", "B"}},
        Fault{"stale digests that cross two groups",
              [](TempFolder& f) {
                  // The scan pairs K1 with X1 and K2 with X2. A round goes through both groups
                  // before the next one begins, hence the expected order X1, X2, X1, X2.
                  Write(f, "K1", "one");
                  Write(f, "K2", "two");
                  Write(f, "X1", "one");
                  Write(f, "X2", "two");
              },
              [](TempFolder& f) {
                  // Swapping the two kept contents leaves each X file with an equal somewhere in
                  // the folder, but not in the file it was paired with. Only the comparison with
                  // its own kept file counts, so both stay.
                  Write(f, "K1", "two");
                  Write(f, "K2", "one");
              },
              Attempts("X1", QStringLiteral("Conservé : X1 (contenu différent de K1)"), 1) +
                  Attempts("X2", QStringLiteral("Conservé : X2 (contenu différent de K2)"), 1) +
                  Attempts("X1", QStringLiteral("Conservé : X1 (contenu différent de K1)"), 1) +
                  Attempts("X2", QStringLiteral("Conservé : X2 (contenu différent de K2)"), 1),
              {"K1", "K2", "X1", "X2"}},
        Fault{"kept entry is a link to a later entry",
              [](TempFolder& f) {
                  Write(f, "B", "same");
                  // A sorts before B, so the link is the entry to keep and the real file is the
                  // copy. Removing B would leave A pointing at nothing and lose the only content.
                  // The target is relative and so resolves inside the temporary folder.
                  ASSERT_EQ(symlink("B", (f / "A").c_str()), 0);
              },
              [](TempFolder&) {},
              Attempts("B", QStringLiteral("Conservé : B (même fichier que A)"), 2),
              {"A", "B"}},
        Fault{"hard link",
              [](TempFolder& f) {
                  Write(f, "A", "same");
                  // Both names lead to one file, so comparing bytes would find them equal. The
                  // identity of the file has to be checked as well for the log to say that it is
                  // the same one.
                  ASSERT_EQ(link((f / "A").c_str(), (f / "B").c_str()), 0);
              },
              [](TempFolder&) {},
              Attempts("B", QStringLiteral("Conservé : B (même fichier que A)"), 2),
              {"A", "B"}},
        Fault{"group of three with one copy rewritten",
              [](TempFolder& f) {
                  SameAB(f);
                  // Each copy is judged separately: B still equals A and goes, while the rewritten
                  // C stays, and its refusal is repeated in all three rounds.
                  Write(f, "C", "same");
              },
              [](TempFolder& f) { Write(f, "C", "diff"); },
              Attempts("B", "", 1) +
                  Attempts("C", QStringLiteral("Conservé : C (contenu différent de A)"), 1) +
                  Attempts("B", "", 1) +
                  Attempts("C", QStringLiteral("Conservé : C (contenu différent de A)"), 1) +
                  Attempts("B", "", 1) +
                  Attempts("C", QStringLiteral("Conservé : C (contenu différent de A)"), 1),
              {"A", "C"}}),
    CaseName());

TEST_F(Removal, DuplicateHeldOpenForWritingStays) {
    SameAB(folder);
    harness.Scan(folder.Path());
    WriterProcess writer(folder / "B");
    // Waits until the other process really has B open; otherwise the removal could get there first
    // and find the file free.
    ASSERT_EQ(writer.WaitForOpen(), 0);
    harness.Remove();
    EXPECT_EQ(
        harness.Lines(),
        Attempts("B",
                 QStringLiteral("Conservé : B (Le fichier est utilisé par un autre processus)"),
                 2));
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Removal, NameSwappedAfterTheComparisonIsKept) {
    SameAB(folder);
    harness.Scan(folder.Path());
    // Written after the scan, so this file belongs to no group and can only enter the pass by
    // taking B's name.
    folder.Write("other", "diff");
    // The swap comes once B has been compared with A. The first attempt must therefore notice that
    // the name leads to another file, and the second already finds "diff" when it compares, which
    // explains the two different outcomes.
    HookRemovalFolder(harness, LeaseRequest::Try, [&](HookedFolder&) {
        rename((folder / "other").c_str(), (folder / "B").c_str());
    });
    harness.Remove();
    EXPECT_EQ(harness.Lines(),
              Attempts("B", QStringLiteral("Conservé : B (modifié pendant la vérification)"), 1) +
                  Attempts("B", kDifferent, 1));
    EXPECT_EQ(ReadWholeFile(folder / "A"), "same");
    EXPECT_EQ(ReadWholeFile(folder / "B"), "diff");
}

TEST_F(Removal, TheWindowHandlesItsEventsWhileAnAttemptRuns) {
    SameAB(folder);
    harness.Scan(folder.Path());
    // Atomic because the timer sets it on the window's thread while the hook polls it during the
    // attempt.
    std::atomic<bool> timerFired{false};
    bool sawTimer = false;
    // The attempt waits until the window's thread has handled a timer.
    HookRemovalFolder(harness, LeaseRequest::Try, [&](HookedFolder&) {
        sawTimer = Eventually([&] { return timerFired.load(); });
    });
    // The timer can fire only when the window's event loop runs. If the attempt blocked that loop,
    // the hook's wait would run out and sawTimer would stay false.
    QTimer::singleShot(0, &harness.Window, [&] { timerFired = true; });
    harness.Remove();
    EXPECT_TRUE(sawTimer);
    EXPECT_EQ(EntriesOf(folder.Path()), std::vector<std::string>{"A"});
}

// Closed during a removal, the window goes at once and no box waits for an answer; the pass
// ends with the attempt in hand: that copy removed, nothing left hidden, nothing else touched.
TEST(RemovalClosed, TheWindowGoesAtOnceAndThePassEndsWithTheAttemptInHand) {
    const struct Moment {
        const char* name;
        bool whileACopyIsAside;
        // Names expected after the pass. Closing before any attempt leaves all three files;
        // closing while B is aside lets that attempt finish, so B goes and C is never tried.
        std::vector<std::string> left;
    } moments[] = {
        {"while the folder opens", false, {"A", "B", "C"}},
        {"while B is set aside", true, {"A", "C"}},
    };
    for (const Moment& moment : moments) {
        TempFolder folder;
        for (const char* name : {"A", "B", "C"})
            folder.Write(name, "same");
        FormHarness harness;
        // Without this the window would be invisible from the start, and the test of isVisible()
        // after the close would prove nothing.
        harness.Window.show();
        harness.Scan(folder.Path());
        bool closedAtOnce = false;
        const auto close = [&] {
            // Runs the close on the window's thread and holds the calling thread until it is done,
            // so the pass cannot advance in the meantime. The caller has to be on another thread:
            // a blocking queued call to one's own thread deadlocks.
            QMetaObject::invokeMethod(
                &harness.Window,
                [&] {
                    harness.Window.close();
                    closedAtOnce = !harness.Window.isVisible();
                },
                Qt::BlockingQueuedConnection);
        };
        // Picks the moment of the close: either stored as a hook that runs once a copy has been
        // moved aside, or called right here, before the pass has received its folder.
        harness.OpenRemovalFolder = [&](const std::string& Path) {
            auto hooked = std::make_unique<HookedFolder>(Path, LeaseRequest::Skip);
            if (moment.whileACopyIsAside)
                hooked->AfterCopyMoved = close;
            else
                close();
            return hooked;
        };
        harness.Remove();
        EXPECT_TRUE(closedAtOnce) << moment.name;
        EXPECT_TRUE(harness.Dialogs.Information.isEmpty()) << moment.name;
        EXPECT_TRUE(harness.Dialogs.Errors.isEmpty()) << moment.name;
        EXPECT_FALSE(harness.Launcher.Shown()) << moment.name;
        EXPECT_EQ(EntriesOf(folder.Path()), moment.left) << moment.name;
        EXPECT_EQ(HiddenNamesIn(folder.Path()), std::vector<std::string>{}) << moment.name;
    }
}

// Writes "closing" on its standard output right before it closes the window.
pid_t StartCloseDuringRemoval(const std::string& Folder, int& Output) {
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program. The duplicate made on its
    // standard output does not inherit that flag, so it is the one end the program keeps.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(VOSTRANE_CLOSE_DURING_REMOVAL_PROGRAM),
                    const_cast<char*>(Folder.c_str()), nullptr};
    pid_t program = -1;
    // posix_spawn returns an error number, not -1, so anything other than 0 is a failure.
    if (posix_spawn(&program, argv[0], &actions, nullptr, argv, environ) != 0)
        program = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end: while it stayed open, a program that ended without
    // writing would never show as end of file, and LineFrom would wait for its full timeout.
    close(pipeEnds[1]);
    Output = pipeEnds[0];
    return program;
}

// The line the program writes, or what it wrote before it ended or a minute passed.
std::string LineFrom(int Output) {
    std::string line;
    pollfd readable{Output, POLLIN, 0};
    char byte = 0;
    // Reading one byte at a time stops exactly at the newline. poll also returns 1 when the other
    // end is closed; read then returns 0 and ends the loop.
    while (line.find('\n') == std::string::npos && poll(&readable, 1, 60 * 1000) == 1 &&
           read(Output, &byte, 1) == 1)
        line += byte;
    return line;
}

// The real window removing 20,000 copies from a local folder, closed a thousand attempts in: the
// process ends within a second, with every content under a visible name and no subfolder left.
// The bound is the close's own promise (the attempt in hand, then the end), not a measure of
// speed: the process ends some tens of milliseconds after the close here, so that a loaded
// machine stays well within it. The copies left show that the pass stopped, not that it ended.
TEST(RemovalClosed, ALongRemovalEndsWithinASecondOfTheCloseHidingNothing) {
    constexpr int kCopies = 20000;
    TempFolder folder;
    for (int i = 0; i < kCopies; ++i) {
        // The number makes each content unique to one pair, a0 with b0, a1 with b1 and so on, so
        // 20,000 distinct contents must survive whatever the pass managed to remove.
        const std::string content = "contenu " + std::to_string(i);
        folder.Write("a" + std::to_string(i), content);
        folder.Write("b" + std::to_string(i), content);
    }
    int output = -1;
    const pid_t program = StartCloseDuringRemoval(folder.Path(), output);
    ASSERT_GT(program, 0);
    const std::string said = LineFrom(output);
    // The clock starts when the announcement arrives, just before the window closes, so the time
    // spent filling the folder, scanning and removing is not counted.
    const auto closed = std::chrono::steady_clock::now();
    close(output);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the program still runs, which allows a limit of 60
    // seconds instead of a test that could hang. The 5 ms pause is also the precision of the
    // measured time.
    while (waitpid(program, &status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() - closed < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto ended = std::chrono::steady_clock::now() - closed;
    // Once waitpid has collected the process, its id no longer exists and kill fails; signal 0
    // only asks. Success means the wait ran out, so the program is killed and collected. status is
    // still 0 in that case, and the time limit below is what fails the test.
    if (kill(program, 0) == 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    ASSERT_EQ(said, "closing\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_LE(ended, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count() << " ms";

    const std::map<std::string, std::string> left = VisibleFilesIn(folder.Path());
    // Counts distinct contents, not files: one visible holder for each pair is enough, whichever
    // of the two it is.
    EXPECT_EQ(VisibleContentsIn(folder.Path()).size(), size_t{kCopies});
    EXPECT_EQ(HiddenNamesIn(folder.Path()), std::vector<std::string>{});
    // Stopped midway: copies were removed, and copies are left.
    EXPECT_GT(left.size(), size_t{kCopies});
    EXPECT_LT(left.size(), size_t{2 * kCopies});
}

TEST_F(Removal, WithoutALeaseAChangeAfterTheComparisonIsSeen) {
    SameAB(folder);
    harness.Scan(folder.Path());
    // Skipping the lease means no notice of a writer arrives, so the change to A has to be found
    // by checking the files again. B then holds the last "same" and must stay.
    HookRemovalFolder(harness, LeaseRequest::Skip,
                      [&](HookedFolder&) { folder.Write("A", "sam"); });
    harness.Remove();
    EXPECT_EQ(harness.Lines(),
              Attempts("B", QStringLiteral("Conservé : B (modifié pendant la vérification)"), 1) +
                  Attempts("B", kDifferent, 1));
    EXPECT_EQ(ReadWholeFile(folder / "B"), "same");
}

TEST_F(Removal, WriterArrivingDuringTheCheckBreaksTheLeaseAndTheCopyStays) {
    SameAB(folder);
    harness.Scan(folder.Path());
    // Declared outside the hook so that the process started there outlives the attempt and can be
    // questioned after the removal.
    std::unique_ptr<WriterProcess> writer;
    HookRemovalFolder(harness, LeaseRequest::Try, [&](HookedFolder& hooked) {
        // Its open waits on our lease; the break is what the check must see.
        writer = std::make_unique<WriterProcess>(folder / "B");
        ReadOnlyFile& copy = *hooked.Opened.front();
        // The attempt goes on only once the break is visible; otherwise the final check might run
        // before the writer had reached its open. A failed assertion leaves the lambda, not the
        // test.
        ASSERT_TRUE(Eventually([&] { return !copy.Untouched(); }));
    });
    harness.Remove();
    // One attempt with an outcome takes two lines, so only the first attempt is compared; what the
    // second one says is left open.
    EXPECT_EQ(harness.Lines().mid(0, 2),
              Attempts("B", QStringLiteral("Conservé : B (modifié pendant la vérification)"), 1));
    EXPECT_EQ(ReadWholeFile(folder / "B"), "same");
    // Proves that the hook ran at all, and protects the call below from a null pointer.
    ASSERT_TRUE(writer);
    // The writer's open succeeds in the end: the attempt did not leave it blocked on the lease.
    EXPECT_EQ(writer->WaitForOpen(), 0);
}

// Scans Folder, lets Edit change the digests the scan found, runs a removal pass over that scan
// and returns its log as the window shows it.
QStringList PassOverEditedScan(const std::string& Folder,
                               const std::function<void(std::vector<Md5Digest>&)>& Edit) {
    // Shared because ShownNames takes a shared pointer to the scan, while the pass and the
    // observer refer to the same object. Names are in sorted order, so a test can address a digest
    // by position: 0 for A, 1 for B.
    auto scan = std::make_shared<ScanResult>(ScanInNameOrder(Folder));
    Edit(scan->Digests);
    // The groups were computed from the old digests. They must be rebuilt after Edit, before the
    // pass is created, or the edit would not change which files count as copies.
    scan->Groups = DigestGroups(scan->Digests);
    RemovalFolder removalFolder(Folder);
    RemovalPass pass(*scan, removalFolder);
    // Turns the pass's notifications into log lines. The log is told only how many attempts were
    // made and which outcomes to add; the attempt lines are not passed in as text.
    struct ToLog : RemovalObserver {
        RemovalLog log;
        const ScanResult& scan;
        ToLog(std::shared_ptr<const ScanResult> Scan)
            : log(std::make_shared<ShownNames>(Scan)), scan(*Scan) {}
        void Attempted(int64_t Index, const RemovalOrder::Attempt& Attempt,
                       const RemovalOutcome& Outcome) override {
            // Index counts from zero, so attempt 0 means one attempt made. The count is raised
            // before the outcome is added, which puts the outcome below the line of its own
            // attempt.
            log.AttemptsMade(Index + 1);
            const QString line =
                RemovalOutcomeLine(Outcome, scan.Names[Attempt.Copy], scan.Names[Attempt.Kept]);
            if (!line.isEmpty())
                log.AddOutcome(line);
        }
        // An attempt that is skipped still counts and still shows its line, with no outcome under
        // it.
        void Skipped(int64_t Index) override { log.AttemptsMade(Index + 1); }
    } toLog(scan);
    pass.Run(toLog);
    QStringList lines;
    for (int64_t line = 0; line < toLog.log.LineCount(); ++line)
        lines << toLog.log.Line(line);
    return lines;
}

TEST_F(Removal, DifferentFilesGivenTheSameDigestStay) {
    folder.Write("A", "one");
    folder.Write("B", "two");
    // Gives B the digest of A, as a collision would. Both files are three bytes long, so only a
    // comparison of their contents can save B.
    const QStringList lines = PassOverEditedScan(
        folder.Path(), [](std::vector<Md5Digest>& Digests) { Digests[1] = Digests[0]; });
    EXPECT_EQ(lines, Attempts("B", kDifferent, 2));
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Removal, LargeDuplicateIsComparedAndRemoved) {
    // 9 MiB, with a last byte unlike the rest, so the files have to be read through to the end to
    // be found equal.
    std::string big(9 << 20, 'x');
    big.back() = 'y';
    folder.Write("A", big);
    folder.Write("B", big);
    std::string almost = big;
    // The byte at offset 5 MiB differs, while the size and both ends match B's. A comparison
    // limited to the size, the beginning or the end would take C for a copy and delete it.
    almost[5 << 20] = 'z';
    folder.Write("C", almost);
    // C passes for a copy of A, though one byte in its middle differs.
    const QStringList lines = PassOverEditedScan(
        folder.Path(), [](std::vector<Md5Digest>& Digests) { Digests[2] = Digests[0]; });
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Conservé : C (contenu différent de A)")));
}

TEST_F(Removal, CopyWhoseNameIsTakenDuringTheCheckStaysUnderAVisibleName) {
    SameAB(folder);
    harness.Scan(folder.Path());
    harness.OpenRemovalFolder = [this](const std::string& Path) {
        auto hooked = std::make_unique<HookedFolder>(Path);
        // The kept file moved onto the copy's name while the copy is aside.
        hooked->AfterCopyMoved = [this] { rename((folder / "A").c_str(), (folder / "B").c_str()); };
        return hooked;
    };
    harness.Remove();
    // The second attempt is not made: what now stands under B, no scan saw.
    EXPECT_EQ(harness.Lines(),
              Attempts("B",
                       QStringLiteral("Conservé : B (modifié pendant la vérification), renommé "
                                      "B (conservé 1) car son nom a été repris entre-temps"),
                       1) +
                  Attempts("B", "", 1));
    // B is now the former A, and the copy that was set aside sits beside it under its new name.
    // Putting it back under B would have overwritten the kept file.
    EXPECT_EQ(EntriesOf(folder.Path()), (std::vector<std::string>{"B", "B (conservé 1)"}));
    EXPECT_EQ(ContentsOf(folder.Path()), std::set<std::string>{"same"});
}

// The folder of the pass is no longer the folder of the scan: nothing is attempted, the log
// keeps the scan's report, and the error box says what happened to which folder.
struct FolderChange {
    const char* what;
    // Scanned: the folder that was scanned; Root: its parent.
    std::function<void(const std::string& Root, const std::string& Scanned)> change;
    const char* message; // %1: the scanned folder's path
    std::map<std::string, std::vector<std::string>> expectedEntries; // by folder under Root
};

// A new folder holding two identical files A and B.
void MakeTwoIdenticalFiles(const std::string& Folder) {
    // mkdir fails if the name exists, so this also checks that a test has moved the old folder out
    // of the way first.
    ASSERT_EQ(mkdir(Folder.c_str(), 0755), 0);
    for (const char* name : {"A", "B"}) {
        std::FILE* file = std::fopen((Folder + "/" + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("same", file);
        std::fclose(file);
    }
}

void PrintTo(const FolderChange& Case, std::ostream* Out) {
    *Out << Case.what;
}

// Does not derive from Removal: the scanned folder has to be a child of the temporary one, so that
// it can be renamed or replaced while its parent stays in place.
class RemovalFolderChange : public ::testing::TestWithParam<FolderChange> {};

TEST_P(RemovalFolderChange, RemovesNothingAndSaysSo) {
    const FolderChange& tested = GetParam();
    TempFolder root;
    const std::string scanned = root / "photos";
    MakeTwoIdenticalFiles(scanned);
    FormHarness harness;
    harness.Scan(scanned);
    // Saved before the change, to be compared after the refused removal: a pass that cleared the
    // log or added to it would show.
    const QStringList report = harness.Lines();
    tested.change(root.Path(), scanned);
    harness.Remove();

    EXPECT_EQ(harness.Dialogs.Errors,
              QStringList{QString::fromUtf8(tested.message).arg(QString::fromStdString(scanned))});
    EXPECT_TRUE(harness.Dialogs.Information.isEmpty());
    EXPECT_EQ(harness.Lines(), report);
    // The files are looked up wherever the change has put them, so a deletion in the moved folder
    // or in its replacement would be noticed.
    for (const auto& [name, entries] : tested.expectedEntries)
        EXPECT_EQ(EntriesOf(root / name), entries) << name;
    EXPECT_TRUE(harness.Window.ScanButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheScan, RemovalFolderChange,
    ::testing::Values(
        FolderChange{"folder renamed away",
                     [](const std::string& Root, const std::string& Scanned) {
                         ASSERT_EQ(rename(Scanned.c_str(), (Root + "/renamed").c_str()), 0);
                     },
                     "Le dossier \"%1\" n'existe plus : il a été supprimé, renommé ou déplacé "
                     "depuis l'analyse. Aucun fichier n'a été supprimé.",
                     {{"renamed", {"A", "B"}}}},
        FolderChange{"folder replaced by a link to another folder",
                     [](const std::string& Root, const std::string& Scanned) {
                         ASSERT_EQ(rename(Scanned.c_str(), (Root + "/old").c_str()), 0);
                         // The replacement holds the same names and contents as the scanned
                         // folder, so only the identity of the folder can reveal the change.
                         MakeTwoIdenticalFiles(Root + "/other");
                         ASSERT_EQ(symlink("other", Scanned.c_str()), 0);
                     },
                     "Le dossier \"%1\" n'est plus celui qui a été analysé : il a été remplacé "
                     "depuis l'analyse. Aucun fichier n'a été supprimé, relancez l'analyse.",
                     {{"old", {"A", "B"}}, {"other", {"A", "B"}}}},
        FolderChange{"folder replaced by another folder of the same name",
                     [](const std::string& Root, const std::string& Scanned) {
                         // The old folder is renamed rather than deleted, so both exist at once
                         // and the new one cannot receive the old one's inode number.
                         ASSERT_EQ(rename(Scanned.c_str(), (Root + "/old").c_str()), 0);
                         MakeTwoIdenticalFiles(Scanned);
                     },
                     "Le dossier \"%1\" n'est plus celui qui a été analysé : il a été remplacé "
                     "depuis l'analyse. Aucun fichier n'a été supprimé, relancez l'analyse.",
                     {{"old", {"A", "B"}}, {"photos", {"A", "B"}}}}),
    CaseName());

} // namespace
