#include "core/ScanResult.h"
#include "tests/support/FormHarness.h"
#include "tests/support/FuseMount.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"
#include "ui/textpane/TextPane.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// The MD5 of no bytes at all, in the upper-case hexadecimal that the log uses.
const QString kEmptyDigest = QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
const QString kDigestOfA = QStringLiteral("60B725F10C9C85C70D97880DFE8191B3"); // "a\n"
const QString kDigestOfC = QStringLiteral("2CD6EE2C70B0BDE53FBE6CAC3C8B8BB1"); // "c\n"

// The log lines of one group: a heading, an empty line, one line for each name, and a closing
// empty line. That makes three lines plus the number of names, so groups can simply be added
// together to form a whole report.
QStringList Group(const QString& Digest, const QStringList& Names) {
    QStringList lines{QStringLiteral("MD5 : ") + Digest + QStringLiteral(" :"), QString()};
    for (const QString& name : Names)
        lines << QStringLiteral("Fichier : ") + name;
    lines << QString();
    return lines;
}

// A group is printed once for each file in it, not once for each digest. A and B share a digest,
// so their group appears twice, followed by C's group once.
TEST(Scan, ReportsEveryFileUnderEachDigestOfItsGroup) {
    TempFolder folder;
    folder.Write("A", "a\n");
    folder.Write("B", "a\n");
    folder.Write("C", "c\n");
    FormHarness harness;
    harness.Scan(folder.Path());

    const QStringList expected =
        Group(kDigestOfA, {"A", "B"}) + Group(kDigestOfA, {"A", "B"}) + Group(kDigestOfC, {"C"});
    // Checks the expected list itself: two groups of two names and one of a single name give 5 + 5
    // + 4 = 14 lines.
    EXPECT_EQ(expected.size(), 14);
    EXPECT_EQ(harness.Lines(), expected);
    EXPECT_EQ(harness.Names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(harness.Window.ChosenFolder(), folder.Path());
    EXPECT_TRUE(harness.Window.ScanButton()->isEnabled());
    EXPECT_TRUE(harness.Window.RemoveButton()->isEnabled());
    EXPECT_TRUE(harness.Dialogs.Errors.isEmpty());
}

// The repetition follows the size of the group: three copies give the same group three times.
// Files of zero length are grouped like others, under the digest of empty content.
TEST(Scan, GroupShapesForOneFileThreeCopiesAndEmptyFiles) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        QStringList expected;
    };
    const Case cases[] = {
        {"one file", {{"only.jpg", "c\n"}}, Group(kDigestOfC, {"only.jpg"})},
        {"three identical",
         {{"X", "a\n"}, {"Y", "a\n"}, {"Z", "a\n"}},
         Group(kDigestOfA, {"X", "Y", "Z"}) + Group(kDigestOfA, {"X", "Y", "Z"}) +
             Group(kDigestOfA, {"X", "Y", "Z"})},
        {"zero-length files",
         {{"e1", ""}, {"e2", ""}, {"f", "c\n"}},
         Group(kEmptyDigest, {"e1", "e2"}) + Group(kEmptyDigest, {"e1", "e2"}) +
             Group(kDigestOfC, {"f"})},
    };
    for (const Case& c : cases) {
        // A new folder and a new harness for each case, so that no names or log lines carry over
        // from the case before.
        TempFolder folder;
        for (const auto& [name, content] : c.files)
            folder.Write(name, content);
        FormHarness harness;
        harness.Scan(folder.Path());
        EXPECT_EQ(harness.Lines(), c.expected) << c.what;
    }
}

// Only photo.jpg and readonly.jpg may be listed. The dot file, the subfolder with its content, the
// link to a folder and the FIFO must be left out without an error box.
TEST(Scan, ReadsOnlyPlainFilesOfTheFolderItself) {
    TempFolder folder;
    folder.Write("photo.jpg", "c\n");
    // The mode is changed after the content is written. Mode 0444 still allows reading, so the
    // file belongs in the result.
    chmod(folder.Write("readonly.jpg", "c\n").c_str(), 0444);
    folder.Write(".hidden.jpg", "c\n");
    mkdir((folder / "sub").c_str(), 0755);
    folder.Write("sub/deep.jpg", "c\n");
    // The target is relative, so it resolves from the folder that holds the link and leads to the
    // subfolder made above.
    ASSERT_EQ(symlink("sub", (folder / "link-to-sub").c_str()), 0);
    // A FIFO that is listed or opened would hang the scan.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    FormHarness harness;
    harness.Scan(folder.Path());
    EXPECT_EQ(harness.Names(), (std::vector<std::string>{"photo.jpg", "readonly.jpg"}));
    EXPECT_TRUE(harness.Dialogs.Errors.isEmpty());
}

// The name keeps its raw bytes in the list and is used as such to read the file; only the log
// shows each undecodable byte as a backslash, an x and two hexadecimal digits.
TEST(Scan, NameThatIsNotUtf8IsListedReadAndShownEscaped) {
    TempFolder folder;
    // Each E9 byte is followed by a character that cannot continue a UTF-8 sequence, which makes
    // the name invalid. Neither "t" nor "." is a hexadecimal digit, so the compiler ends each
    // escape where it should.
    const std::string name = "vacances-\xE9t\xE9.jpg";
    folder.Write(name, "c\n");
    FormHarness harness;
    harness.Scan(folder.Path());
    EXPECT_EQ(harness.Names(), std::vector<std::string>{name});
    EXPECT_EQ(harness.Digests(), std::vector<std::string>{kDigestOfC.toStdString()});
    EXPECT_EQ(harness.Lines(), Group(kDigestOfC, {QStringLiteral("vacances-\\xE9t\\xE9.jpg")}));
}

TEST(Scan, CancellingRescansTheSameFolderFromEmptyLists) {
    TempFolder folder;
    folder.Write("a", "1");
    folder.Write("b", "2");
    FormHarness harness;
    harness.Scan(folder.Path());
    // With b gone, a rescan that added to the old lists or kept them would still show b or a
    // second digest.
    unlink((folder / "b").c_str());
    harness.ScanAgain(); // the picker is cancelled
    EXPECT_EQ(harness.Window.ChosenFolder(), folder.Path());
    EXPECT_EQ(harness.Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(harness.Digests().size(), 1u);
}

TEST(Scan, CancellingBeforeAnyChoiceListsTheRoot) {
    FormHarness harness;
    // The listing is intercepted: whatever the root holds is not read.
    struct RootRefused : SortedListing {
        SystemError List(int FolderFd, const std::function<bool(const std::string&)>&) override {
            struct stat folder {};
            fstat(FolderFd, &folder);
            ListedFolders.push_back(FileIdentity::Of(folder));
            return {};
        }
    } refusing;
    MainWindow form({&harness.Dialogs, &refusing, &harness.Storage, harness.OpenRemovalFolder});
    form.ScanFolder();
    WaitForPassEnd(form);
    struct stat root {};
    ASSERT_EQ(stat("/", &root), 0);
    EXPECT_EQ(refusing.ListedFolders, std::vector<FileIdentity>{FileIdentity::Of(root)});
    EXPECT_TRUE(form.ChosenFolder().empty());
    EXPECT_TRUE(form.RemoveButton()->isEnabled());
}

// Covers an empty folder, one with nothing but a hidden file and a subfolder, and a path that does
// not exist. In each case the lists are emptied, but the log is left as it was.
TEST(Scan, NothingToListKeepsTheLogAndEnablesButton2) {
    TempFolder empty, hiddenOnly, stale;
    stale.Write("stale", "1");
    hiddenOnly.Write(".a", "1");
    mkdir((hiddenOnly / "sub").c_str(), 0755);
    const std::string cases[] = {empty.Path(), hiddenOnly.Path(), empty / "gone"};
    for (const std::string& path : cases) {
        FormHarness harness;
        // Fills the lists first, so that finding them empty later proves that the second scan
        // cleared them.
        harness.Scan(stale.Path());
        ASSERT_EQ(harness.Names(), std::vector<std::string>{"stale"});
        // Replaces the first scan's report with a text no scan writes, so an untouched log can be
        // told from one written again.
        harness.Window.LogPane()->setPlainText(QStringLiteral("ancien contenu"));
        harness.Scan(path);
        EXPECT_EQ(harness.Lines(), QStringList{QStringLiteral("ancien contenu")}) << path;
        EXPECT_TRUE(harness.Names().empty());
        EXPECT_TRUE(harness.Digests().empty());
        EXPECT_TRUE(harness.Window.RemoveButton()->isEnabled());
    }
}

// The pass stops at the first file it cannot open: a is read, b fails and c is never reached.
TEST(Scan, FileThatCannotBeOpenedStopsTheRunInTheErrorBox) {
    TempFolder folder;
    folder.Write("a", "1");
    const std::string busy = folder.Write("b", "2");
    folder.Write("c", "3");
    WriterProcess writer(busy);
    // The scan may start only once the other process holds b open; otherwise b could be read
    // normally.
    ASSERT_EQ(writer.WaitForOpen(), 0);
    FormHarness harness;
    bool normalCursorInBox = false;
    QStringList logWhileBoxShown;
    harness.Dialogs.WhileBoxShown = [&] {
        normalCursorInBox = QGuiApplication::overrideCursor() == nullptr;
        logWhileBoxShown = harness.Lines();
    };
    // Twice: the numbered lines start again at 1, from empty lists.
    for (int run = 1; run <= 2; ++run) {
        harness.Scan(folder.Path());
        // The harness keeps the errors of earlier runs, so the count equals the run number: one
        // new box for each run.
        EXPECT_EQ(harness.Dialogs.Errors.size(), run);
        EXPECT_EQ(harness.Dialogs.Errors.last(),
                  QString::fromStdString("Impossible d'ouvrir le fichier \"" + busy +
                                         "\". Le fichier est utilisé par un autre processus."));
        // The lines were in the log before the box showed.
        EXPECT_EQ(logWhileBoxShown, (QStringList{QStringLiteral("1 Lecture de a"),
                                                 QStringLiteral("2 Lecture de b")}));
        EXPECT_EQ(harness.Lines(), logWhileBoxShown);
        // The name of b is already in the list when its opening fails, but no digest follows. The
        // lists therefore differ in length, 2 against 1, and removal stays disabled.
        EXPECT_EQ(harness.Names(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(harness.Digests().size(), 1u);
        EXPECT_FALSE(harness.Window.RemoveButton()->isEnabled());
        EXPECT_TRUE(harness.Window.ScanButton()->isEnabled());
        EXPECT_TRUE(normalCursorInBox);
    }
}

TEST(Scan, AListingThatFailsPartWayStopsTheRunInTheErrorBoxAfterItsLines) {
    TempFolder backing;
    TempFolder mounted;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        backing.Write(name, name);
    // Five entries come, "." and ".." maybe among them; the next read of the entries fails.
    FuseMount mount(backing.Path(), mounted.Path(), {"--fail-listing-after", "5"});
    SKIP_UNLESS_MOUNTED(mount);
    FormHarness harness;
    QStringList logWhileBoxShown;
    harness.Dialogs.WhileBoxShown = [&] { logWhileBoxShown = harness.Lines(); };
    harness.Scan(mounted.Path());
    ASSERT_EQ(harness.Dialogs.Errors.size(), 1);
    EXPECT_EQ(harness.Dialogs.Errors.last(),
              QString::fromStdString("Erreur de lecture du dossier \"" + mounted.Path() +
                                     "\". Erreur d'entrée/sortie sur le périphérique."));
    const std::vector<std::string> names = harness.Names();
    ASSERT_GE(names.size(), 3u);
    ASSERT_LT(names.size(), 6u);
    QStringList numbered;
    for (size_t i = 0; i < names.size(); ++i)
        numbered << QString::number(i + 1) + QStringLiteral(" Lecture de ") +
                        QString::fromStdString(names[i]);
    EXPECT_EQ(logWhileBoxShown, numbered);
    EXPECT_EQ(harness.Lines(), numbered);
    EXPECT_EQ(harness.Digests().size(), names.size());
    // A scan that saw part of the folder lets nothing be removed.
    EXPECT_FALSE(harness.Window.RemoveButton()->isEnabled());
    EXPECT_TRUE(harness.Window.ScanButton()->isEnabled());
}

TEST(Scan, SecondClickDuringAPassIsRefused) {
    TempFolder folder;
    folder.Write("a", "1");
    folder.Write("b", "2");
    FormHarness harness;
    // Both flags start true and are combined with "and" at each entry, so a single entry with the
    // wrong state leaves them false to the end.
    bool button1Disabled = true, busyCursor = true;
    harness.Listing.AtEachEntry = [&] {
        button1Disabled = button1Disabled && !harness.Window.ScanButton()->isEnabled();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyCursor = busyCursor && cursor && cursor->shape() == Qt::BusyCursor;
        // A click on a disabled button does nothing in Qt, so the picker count must still be 1
        // after the pass.
        harness.Window.ScanButton()->click();
    };
    harness.Scan(folder.Path());
    EXPECT_TRUE(button1Disabled);
    EXPECT_TRUE(busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(harness.Dialogs.PickerShown, 1);
    EXPECT_EQ(harness.Names().size(), 2u);
    EXPECT_TRUE(harness.Window.ScanButton()->isEnabled());
}

TEST(Scan, CloseDuringAScanClosesAtOnceAndDropsTheRest) {
    TempFolder folder;
    folder.Write("a", "1");
    folder.Write("b", "2");
    FormHarness harness;
    // The window must be visible, or the hook below would return at once and never close it.
    harness.Window.show();
    bool closedAtOnce = false;
    harness.Listing.AtEachEntry = [&] {
        // Later entries find the window already closed; only the first one closes it and records
        // the state.
        if (!harness.Window.isVisible())
            return;
        harness.Window.close();
        // Both halves matter: the window is hidden while the scan is still running, so closing did
        // not wait for it.
        closedAtOnce = !harness.Window.isVisible() && harness.Window.ScanRunning();
    };
    harness.Scan(folder.Path());
    EXPECT_TRUE(closedAtOnce);
    // Nothing the scan still reported reached the window, and no box opened.
    EXPECT_EQ(harness.Window.LastScan(), nullptr);
    EXPECT_TRUE(harness.Dialogs.Errors.isEmpty());
    EXPECT_TRUE(harness.Dialogs.Information.isEmpty());
    EXPECT_FALSE(harness.Launcher.Shown());
}

// The real window's scan waits for a read that never returns (a hung network or FUSE file
// system); closing the window still ends the program at once.
TEST(Scan, CloseDuringAReadThatNeverReturnsEndsTheProgramAtOnce) {
    TempFolder root;
    const std::string backing = root / "backing", mounted = root / "mount";
    mkdir(backing.c_str(), 0755);
    mkdir(mounted.c_str(), 0755);
    root.Write("backing/a", "1");
    root.Write("backing/hang", "2");
    FuseMount mount(backing, mounted, {"--hang", "hang"});
    SKIP_UNLESS_MOUNTED(mount);
    // Without a second argument, the program closes its window once the last log line shows that
    // the scan has come to "hang". It exits with 3 if an error box is asked for, so the status 0
    // expected below rules that out too.
    char* argv[] = {const_cast<char*>(VOSTRANE_CLOSE_DURING_SCAN_PROGRAM),
                    const_cast<char*>(mounted.c_str()), nullptr};
    pid_t program = 0;
    ASSERT_EQ(posix_spawn(&program, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    bool ended = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls without blocking, because a plain waitpid would hang this test along with the program.
    // The comparison is evaluated before the assignment, so ended becomes true only when this
    // child has been collected.
    while (!(ended = waitpid(program, &status, WNOHANG) == program) &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the program still waited for the read 30 s on";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Scan, WhatAnInterruptedRemovalLeftIsPutBackAndSaidInABoxAfterTheReport) {
    TempFolder folder;
    folder.Write("A", "a\n");
    const std::string aside = folder / ".vostrane-en-cours-0123456789abcdef0123456789abcdef";
    mkdir(aside.c_str(), 0700);
    folder.Write(".vostrane-en-cours-0123456789abcdef0123456789abcdef/B", "a\n");
    FormHarness harness;
    QStringList logWhenBoxShown;
    harness.Dialogs.WhileBoxShown = [&] { logWhenBoxShown = harness.Lines(); };
    harness.Scan(folder.Path());
    EXPECT_EQ(harness.Dialogs.Information,
              QStringList{QStringLiteral("Une suppression interrompue avait mis un fichier de "
                                         "côté. Le fichier B a été remis dans le dossier.")});
    const QStringList report = Group(kDigestOfA, {"A", "B"}) + Group(kDigestOfA, {"A", "B"});
    EXPECT_EQ(logWhenBoxShown, report);
    EXPECT_EQ(harness.Lines(), report);
    EXPECT_FALSE(Exists(aside));
}

// The scan remembers digests between passes of one window, and this must not change what it shows.
// B is rewritten with content of the same length and its old times, so neither size nor
// modification time gives the change away.
TEST(Scan, ARescanInTheSameRunShowsWhatAFreshRunShows) {
    TempFolder folder;
    folder.Write("A", "a\n");
    folder.Write("B", "a\n");
    folder.Write("C", "c\n");
    // Files changed just before a read are read again by the next scan whatever their times.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    FormHarness harness;
    harness.Scan(folder.Path());
    // B gets C's bytes in place and its times back.
    RewriteKeepingTimes(folder / "B", "c\n");
    harness.ScanAgain();
    FormHarness fresh;
    fresh.Scan(folder.Path());
    EXPECT_EQ(harness.Lines(), fresh.Lines());
    EXPECT_EQ(harness.Lines(), Group(kDigestOfA, {"A"}) + Group(kDigestOfC, {"B", "C"}) +
                                   Group(kDigestOfC, {"B", "C"}));
    // A and C were not read again.
    EXPECT_EQ(harness.Window.LastScan()->Reading.Remembered, 2u);
    EXPECT_EQ(fresh.Window.LastScan()->Reading.Remembered, 0u);
}

TEST(Scan, LargeFileIsDigestedRight) {
    TempFolder folder;
    // 9 MiB of zeros, with the first byte of each 4096-byte block set to the block's number, cut
    // to 8 bits. Neighbouring blocks thus differ, so a block that is skipped, repeated or swapped
    // with its neighbour changes the digest; the numbers repeat after 256 blocks, or 1 MiB.
    std::string big(9 << 20, '\0');
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>(i >> 12);
    folder.Write("big.raw", big);
    folder.Write("copy.raw", big);
    FormHarness harness;
    harness.Scan(folder.Path());
    ASSERT_EQ(harness.Digests().size(), 2u);
    EXPECT_EQ(harness.Digests()[0], harness.Digests()[1]);
    // Two equal digests could still be wrong in the same way, so one is also compared with a
    // digest computed apart from the scan.
    EXPECT_EQ(harness.Digests()[0], OracleMd5OfBytes(big));
}

} // namespace
