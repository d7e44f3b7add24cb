// The progress sent to the task bar entry, and the attention it asks for, recorded without a bus.
#include "tests/support/FormHarness.h"
#include "tests/support/FuseMount.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/TaskbarProgress.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using Updates = std::vector<std::optional<double>>;

// One pass: Shows fractions strictly rising to exactly 1, then one hide that ends it.
void ExpectOnePassRisingToOne(const Updates& Sent, size_t Shows) {
    // A mismatch returns here, so the indexes below stay within Sent. Shows must be at least 1,
    // because the last check reads Sent[Shows - 1]. ASSERT leaves only this helper: the calling
    // test goes on.
    ASSERT_EQ(Sent.size(), Shows + 1);
    EXPECT_EQ(Sent.back(), std::nullopt);
    for (size_t i = 0; i < Shows; ++i) {
        ASSERT_TRUE(Sent[i].has_value()) << "update " << i;
        EXPECT_GE(*Sent[i], 0.0) << "update " << i;
        if (i > 0) {
            // Strictly greater: a fraction sent twice in a row fails, as one that falls back does.
            EXPECT_GT(*Sent[i], *Sent[i - 1]) << "update " << i;
        }
    }
    EXPECT_EQ(Sent[Shows - 1], 1.0);
}

TEST(TaskbarProgress, SendsAFewUpdatesASecondButEveryStartAndEnd) {
    RecordingLauncher launcher;
    qint64 nowMs = 0;
    // The clock is a lambda over nowMs, so the test sets the time by hand and nothing here waits.
    TaskbarProgress progress(launcher, [&] { return nowMs; });
    struct Step {
        qint64 atMs;
        std::optional<double> shown; // nothing: Hide
        bool sent;
        const char* what;
    };
    // All steps run on one TaskbarProgress, so each depends on what the earlier ones left and
    // their order matters. The delay counts from the last update sent, not the last one asked for:
    // 249 is refused and 250 passes because both are measured from 0, although 0.1 and 0.2 were
    // asked for in between. At 900 the delay is long over, but 0.3 is what already shows. At 940
    // only 20 ms have gone since the hide, which starts a new pass.
    const Step steps[] = {
        {0, 0.0, true, "the first of a pass"},
        {100, 0.1, false, "too soon"},
        {249, 0.2, false, "still too soon"},
        {250, 0.3, true, "a quarter of a second on"},
        {900, 0.3, false, "no change"},
        {910, 1.0, true, "the end, however soon"},
        {920, std::nullopt, true, "hidden"},
        {930, std::nullopt, false, "hidden already"},
        {940, 0.5, true, "the first of the next pass, however soon"},
    };
    for (const Step& step : steps) {
        nowMs = step.atMs;
        // The whole list is compared with this copy plus at most one entry, so an extra update or
        // a changed earlier one fails at the step that caused it.
        const Updates before = launcher.Updates;
        if (step.shown)
            progress.Show(*step.shown);
        else
            progress.Hide();
        Updates expected = before;
        if (step.sent)
            expected.push_back(step.shown);
        EXPECT_EQ(launcher.Updates, expected) << step.what;
    }
}

TEST(TaskbarProgress, BeforeExitHidesThenWaitsUntilWhatWasSentHasLeft) {
    struct Case {
        const char* what;
        std::function<void(TaskbarProgress&)> before;
        Updates sent;
        // {2} means a single wait, begun when two updates had gone out: the hide is sent before
        // the wait, never after it. {} means no wait at all.
        std::vector<size_t> waits; // updates sent at each wait
    } cases[] = {
        {"nothing ever sent: no wait", [](TaskbarProgress&) {}, {}, {}},
        {"shown", [](TaskbarProgress& p) { p.Show(0.28); }, {0.28, std::nullopt}, {2}},
        {"hidden at the end of a pass a moment ago",
         [](TaskbarProgress& p) {
             // The pass has hidden itself, so HideBeforeExit() has no second hide to send, but it
             // must still wait for the one just sent.
             p.Show(1.0);
             p.Hide();
         },
         {1.0, std::nullopt},
         {2}},
        {"waited for already",
         [](TaskbarProgress& p) {
             // The first call sends the hide and waits for it. The second, made by the loop below,
             // finds nothing new and adds neither an update nor a wait.
             p.Show(0.5);
             p.HideBeforeExit();
         },
         {0.5, std::nullopt},
         {2}},
    };
    for (const Case& c : cases) {
        RecordingLauncher launcher;
        TaskbarProgress progress(launcher);
        c.before(progress);
        progress.HideBeforeExit();
        EXPECT_EQ(launcher.Updates, c.sent) << c.what;
        EXPECT_EQ(launcher.WaitsUntilSent, c.waits) << c.what;
    }
}

TEST(TaskbarScan, RisesWithTheBytesDigestedThenThroughTheReportToOne) {
    TempFolder folder;
    folder.Write("A", "a\n");
    folder.Write("B", "a\n");
    folder.Write("C", "c\n");
    FormHarness harness;
    harness.Scan(folder.Path());
    const Updates& sent = harness.Launcher.Updates;
    ASSERT_GE(sent.size(), 5u);
    // Every update but the last is a fraction, hence size - 1 shows.
    ExpectOnePassRisingToOne(sent, sent.size() - 1);
    // Nine tenths once every byte is digested, then a step as each entry of the report is
    // written.
    EXPECT_EQ(sent[sent.size() - 5], 0.9);
    // The three files make three steps of 0.1 / 3 above 0.9. Counted from the end, the list reads
    // 0.9, 0.9333, 0.9667, 1.0, hide. The two middle values are compared with a tolerance because
    // their rounding depends on how the sum is made.
    EXPECT_NEAR(*sent[sent.size() - 4], 0.9 + 0.1 / 3, 1e-12);
    EXPECT_NEAR(*sent[sent.size() - 3], 0.9 + 0.2 / 3, 1e-12);
}

// Records each fraction sent with the lines the log shows at that moment.
class LauncherBesideTheLog : public LauncherEntry {
public:
    struct Update {
        double fraction;
        int64_t lines;
    };
    // Must be set before the first fraction arrives, since ShowProgress() reads through it
    // unchecked. It cannot be given at construction: the form that owns the log is built after the
    // launcher.
    const TextPane* Log = nullptr;
    std::vector<Update> Updates;

    void ShowProgress(double Fraction) override {
        Updates.push_back({Fraction, Log->document().LineCount()});
    }
    // Hides are not recorded, so the last of Updates is the last fraction shown.
    void HideProgress() override {}
    void WaitUntilSent() override {}
};

TEST(TaskbarScan, MovesWhileEachLargeFileIsRead) {
    // Two large files and a small one between them, on a disk of 50 MB/s: a count of files
    // would stand still while each large one is read, then jump.
    TempFolder backing, mountPoint;
    // Declared after both folders, so it is destroyed before them. The test writes its files into
    // the backing folder and scans them through the mount point.
    FuseMount disk(backing.Path(), mountPoint.Path(), {"--disk", "0:20000"});
    SKIP_UNLESS_MOUNTED(disk);
    backing.Write("a-large", std::string(16 << 20, 'a'));
    backing.Write("b-small", "b");
    backing.Write("c-large", std::string(48 << 20, 'c'));
    LauncherBesideTheLog launcher;
    qint64 clockMs = 0; // a second further on at each look: every update is sent
    TaskbarProgress progress(launcher, [&clockMs] { return clockMs += 1000; });
    ScriptedDialogs dialogs;
    SortedListing listing;
    FixedStorage storage;
    // No way to open a removal folder is given: this form only scans.
    MainWindow form({&dialogs, &listing, &storage, nullptr, &progress});
    launcher.Log = form.LogPane();
    dialogs.FolderAnswers.push_back(mountPoint.Path());
    form.ScanFolder();
    WaitForPassEnd(form);
    ASSERT_TRUE(dialogs.Errors.isEmpty());

    // While the log ends with the line of each large file, the fraction goes on rising.
    for (const int64_t lines : {1, 3}) {
        std::vector<double> whileRead;
        // From 0.9 on the digesting is over and the report is being written, so those updates say
        // nothing about a file being read.
        for (const LauncherBesideTheLog::Update& update : launcher.Updates)
            if (update.lines == lines && update.fraction < 0.9)
                whileRead.push_back(update.fraction);
        EXPECT_GE(whileRead.size(), 3u) << lines;
        for (size_t i = 1; i < whileRead.size(); ++i)
            EXPECT_GT(whileRead[i], whileRead[i - 1]) << lines;
    }
    EXPECT_EQ(launcher.Updates.back().fraction, 1.0);
}

TEST(TaskbarRemoval, OneStepPerAttemptOrRunOfSkippedAttemptsAndHiddenWhenDoneShows) {
    TempFolder folder;
    for (const char* name : {"X", "Y", "Z"})
        folder.Write(name, "same");
    folder.Write("P", "pair");
    folder.Write("Q", "pair");
    folder.Write("R", "alone");
    FormHarness harness;
    harness.Scan(folder.Path());
    // Drops the updates of the scan, so that only those of the removal are compared.
    harness.Launcher.Updates.clear();
    // Starts false, so the test also fails if no box is ever shown. The state is taken while the
    // box is up, because after Remove() a hide sent too late would look the same.
    bool hiddenWhenDoneShows = false;
    harness.Dialogs.WhileBoxShown = [&] { hiddenWhenDoneShows = !harness.Launcher.Shown(); };
    harness.Remove();

    // Groups of 3 and 2 files: 3 x 2 + 2 x 1 attempts. In listing order P, Q, R, X, Y, Z: Q is
    // removed (1), then skipped (2); Y and Z are removed (3, 4), then skipped four times.
    const Updates expected = {1 / 8.0, 2 / 8.0, 3 / 8.0, 4 / 8.0, 1.0, std::nullopt};
    // The four skipped attempts at the end arrive as one step from 4/8 to 1.0, without 5/8, 6/8
    // and 7/8. R has no duplicate and adds no attempt.
    EXPECT_EQ(harness.Launcher.Updates, expected);
    EXPECT_EQ(harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")});
    EXPECT_TRUE(hiddenWhenDoneShows);
}

TEST(Taskbar, ShowsNothingWhenAPassHasNothingToDo) {
    TempFolder empty, distinct;
    distinct.Write("a", "1");
    distinct.Write("b", "2");
    struct Case {
        const char* what;
        std::function<void(FormHarness&)> pass;
    } cases[] = {
        {"scan of an empty folder", [&](FormHarness& h) { h.Scan(empty.Path()); }},
        {"removal without duplicates",
         [&](FormHarness& h) {
             h.Scan(distinct.Path());
             // The scan of two files shows progress of its own, which must not count against the
             // removal.
             h.Launcher.Updates.clear();
             h.Remove();
         }},
    };
    for (const Case& c : cases) {
        FormHarness harness;
        c.pass(harness);
        // Not even a hide is sent, since nothing was shown.
        EXPECT_EQ(harness.Launcher.Updates, Updates{}) << c.what;
        EXPECT_TRUE(harness.Dialogs.Errors.isEmpty()) << c.what;
    }
}

// A removal folder that fails when the pass comes to the file FailingAt, as a disk taken away
// would.
class FailingFolder : public RemovalFolder {
public:
    FailingFolder(const std::string& Path, std::string FailingAt)
        : RemovalFolder(Path), m_failingAt(std::move(FailingAt)) {}
    // Throws instead of returning a SystemError, so the failure leaves the pass as an exception.
    // Other names go to the real folder.
    SystemError StatEntry(const std::string& Name, struct stat& Status) override {
        if (Name == m_failingAt)
            throw std::runtime_error("Le disque a été retiré");
        return RemovalFolder::StatEntry(Name, Status);
    }

private:
    std::string m_failingAt;
};

TEST(Taskbar, PassStoppedByAnErrorIsHiddenBeforeTheErrorBox) {
    struct Case {
        const char* what;
        std::function<void(TempFolder&, FormHarness&)> pass;
    } cases[] = {
        {"scan stopped by a file held open for writing",
         [](TempFolder& folder, FormHarness& harness) {
             folder.Write("a", "1");
             // Lives to the end of this lambda, so "b" stays open for writing during the whole
             // scan.
             WriterProcess writer(folder.Write("b", "2"));
             // Without this wait the scan could reach "b" before the other process has opened it.
             ASSERT_EQ(writer.WaitForOpen(), 0);
             harness.Scan(folder.Path());
         }},
        {"removal stopped half-way",
         [](TempFolder& folder, FormHarness& harness) {
             for (const char* name : {"a", "b", "c"})
                 folder.Write(name, "same");
             harness.Scan(folder.Path());
             harness.Launcher.Updates.clear();
             // After the first attempt, which shows progress.
             harness.OpenRemovalFolder = [](const std::string& Path) {
                 // Three equal files make 3 x 2 = 6 attempts: removing "b" shows 1/6, then "c"
                 // throws.
                 return std::make_unique<FailingFolder>(Path, "c");
             };
             harness.Remove();
         }},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        FormHarness harness;
        bool hiddenWhenBoxShows = false;
        harness.Dialogs.WhileBoxShown = [&] { hiddenWhenBoxShows = !harness.Launcher.Shown(); };
        c.pass(folder, harness);
        ASSERT_EQ(harness.Dialogs.Errors.size(), 1) << c.what;
        EXPECT_TRUE(hiddenWhenBoxShows) << c.what;
        // Shown first, so that the hide is the error's doing.
        ASSERT_GE(harness.Launcher.Updates.size(), 2u) << c.what;
        EXPECT_TRUE(harness.Launcher.Updates.front().has_value()) << c.what;
    }
}

TEST(Taskbar, ClosingTheProgramHidesAProgressLeftShown) {
    RecordingLauncher launcher;
    TaskbarProgress progress(launcher);
    ScriptedDialogs dialogs;
    SortedListing listing;
    {
        // The form is destroyed at the end of this block, before the updates are checked. The
        // launcher and the progress stand outside because they must outlive it.
        FixedStorage storage;
        MainWindow form({&dialogs, &listing, &storage, nullptr, &progress});
        // Shown directly, without a pass, so no end of pass can be what hides it.
        progress.Show(0.5);
    }
    // The parentheses keep the macro from taking the comma inside the braces as one between its
    // arguments.
    EXPECT_EQ(launcher.Updates, (Updates{0.5, std::nullopt}));
}

TEST(Taskbar, DoneAndErrorBoxesAskForAttentionUnlessTheWindowIsActive) {
    TempFolder folder;
    folder.Write("a", "same");
    folder.Write("b", "same");
    enum class Window { Hidden, BehindAnother, Active };
    struct Case {
        const char* what;
        Window window;
        int attention;
    } cases[] = {
        {"window not shown", Window::Hidden, 1},
        {"window behind another", Window::BehindAnother, 1},
        {"window active", Window::Active, 0},
    };
    // The cases share the folder: the first removes "b", so the later ones scan "a" alone and
    // still expect the same two boxes.
    for (const Case& c : cases) {
        FormHarness harness;
        QWidget other;
        if (c.window != Window::Hidden) {
            QWidget& active =
                c.window == Window::Active ? static_cast<QWidget&>(harness.Window) : other;
            harness.Window.show();
            if (c.window == Window::BehindAnother)
                other.show();
            active.activateWindow();
            // Activation comes from the window system some time after the request, so the scan
            // must not start before it is confirmed.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&active)) << c.what;
        }
        std::vector<int> attentionAtBoxes;
        harness.Dialogs.WhileBoxShown = [&] {
            // The count is never reset within a case, so it is cumulative: {1, 2} when each box
            // asks for attention, {0, 0} when the window is active.
            attentionAtBoxes.push_back(harness.Dialogs.AttentionAsked);
        };
        harness.Scan(folder.Path());
        harness.Remove(); // "Terminé !"
        // Set only now, so that the first scan and the removal succeed and the next scan fails.
        harness.Listing.AtEachEntry = [] { throw std::runtime_error("Lecture impossible"); };
        harness.Scan(folder.Path()); // the error box
        ASSERT_EQ(harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")}) << c.what;
        ASSERT_EQ(harness.Dialogs.Errors.size(), 1) << c.what;
        EXPECT_EQ(attentionAtBoxes, (std::vector<int>{c.attention, 2 * c.attention})) << c.what;
    }
}

} // namespace
