// The moments between the comparison and the unlink, each reached through the folder's hooks:
// whatever happens there, the copy that goes is the file that was compared, and the kept file
// still holds that content under its name.
#include "core/recovery/AsideNames.h"
#include "core/removal/DuplicateRemover.h"
#include "platform/FileSystems.h"
#include "platform/StorageRules.h"

#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/TempFolder.h"

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using Files = std::map<std::string, std::string>;

// Opens without O_CREAT or O_TRUNC, so the same file keeps its identity and only its bytes change.
// "sama" over "same" also leaves the size at 4; shorter content would leave the old tail behind. A
// failed ASSERT only leaves this helper, not the test that called it.
void RewriteInPlace(const std::string& Path, const std::string& Content) {
    const int fd = open(Path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, Content.data(), Content.size(), 0), static_cast<ssize_t>(Content.size()));
    close(fd);
}

// RENAME_EXCHANGE swaps the two names in one atomic step, so neither is missing at any instant.
// Both must already exist.
void Exchange(const std::string& Left, const std::string& Right) {
    ASSERT_EQ(renameat2(AT_FDCWD, Left.c_str(), AT_FDCWD, Right.c_str(), RENAME_EXCHANGE), 0);
}

// Picks the hook that runs a row's change. By BeforeNameChecks the bytes have already been
// compared a second time, so a change made there has to be noticed by something other than that
// comparison.
enum class When { AfterCopyMoved, BeforeNameChecks };

struct Moment {
    const char* what;
    LeaseRequest lease;
    // Handed as is to the hooked folder. One row sets it to false; the others leave it empty.
    std::optional<bool> leasesProve;
    When when;
    // Aside: where the copy waits, in the pass's subfolder.
    std::function<void(TempFolder&, const std::string& Aside)> change;
    // Compared whole, so a row also fixes the error and the name given to a copy that could not go
    // back to its own.
    RemovalOutcome expected;
    Files expectedFiles; // every file of the folder afterwards, hidden ones too
};

void PrintTo(const Moment& Tested, std::ostream* Out) {
    *Out << Tested.what;
}

class AttemptMoment : public ::testing::TestWithParam<Moment> {};

TEST_P(AttemptMoment, TheCopyGoesOnlyIfNothingChanged) {
    const Moment& tested = GetParam();
    TempFolder folder;
    SameAB(folder);
    HookedFolder hooked(folder.Path(), tested.lease);
    if (tested.leasesProve)
        hooked.Rules().LeasesProve = *tested.leasesProve;
    std::function<void()>& hook =
        tested.when == When::AfterCopyMoved ? hooked.AfterCopyMoved : hooked.BeforeNameChecks;
    bool ran = false;
    hook = [&] {
        ran = true;
        tested.change(folder, folder / hooked.Moves.front().second);
    };
    EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"), tested.expected);
    EXPECT_TRUE(ran);
    EXPECT_EQ(FilesIn(folder.Path()), tested.expectedFiles);
    const std::string subfolder =
        hooked.Moves.front().second.substr(0, hooked.Moves.front().second.find('/'));
    EXPECT_EQ(AllNamesIn(folder / subfolder), std::vector<std::string>{TokenName()})
        << "nothing but the pass's token stays aside";
}

// For the rows where what waited aside returns to the free name B. Rows where B is taken spell out
// the other name themselves.
const RemovalOutcome kChanged{RemovalResult::ChangedDuringCheck};
const RemovalOutcome kRemoved{RemovalResult::Removed};

void Unchanged(TempFolder&, const std::string&) {}

INSTANTIATE_TEST_SUITE_P(
    BeforeTheUnlink, AttemptMoment,
    ::testing::Values(Moment{"nothing changes", LeaseRequest::Try, std::nullopt,
                             When::AfterCopyMoved, Unchanged, kRemoved, Files{{"A", "same"}}},
                      Moment{"nothing changes without a lease", LeaseRequest::Skip, std::nullopt,
                             When::AfterCopyMoved, Unchanged, kRemoved, Files{{"A", "same"}}},
                      Moment{"nothing changes under untrusted leases", LeaseRequest::Try, false,
                             When::AfterCopyMoved, Unchanged, kRemoved, Files{{"A", "same"}}},
                      Moment{"copy swapped while aside", LeaseRequest::Try, std::nullopt,
                             When::AfterCopyMoved,
                             [](TempFolder& f, const std::string& Aside) {
                                 f.Write("other", "diff");
                                 Exchange(f / "other", Aside);
                             },
                             kChanged, Files{{"A", "same"}, {"B", "diff"}, {"other", "same"}}},
                      Moment{"copy swapped just before the name checks", LeaseRequest::Skip,
                             std::nullopt, When::BeforeNameChecks,
                             [](TempFolder& f, const std::string& Aside) {
                                 f.Write("other", "same");
                                 Exchange(f / "other", Aside);
                             },
                             kChanged, Files{{"A", "same"}, {"B", "same"}, {"other", "same"}}},
                      Moment{"kept file moved away", LeaseRequest::Try, std::nullopt,
                             When::AfterCopyMoved,
                             [](TempFolder& f, const std::string&) {
                                 rename((f / "A").c_str(), (f / "moved").c_str());
                             },
                             kChanged, Files{{"B", "same"}, {"moved", "same"}}},
                      Moment{"kept file replaced by an equal file just before the name checks",
                             LeaseRequest::Try, std::nullopt, When::BeforeNameChecks,
                             [](TempFolder& f, const std::string&) {
                                 f.Write("new", "same");
                                 rename((f / "new").c_str(), (f / "A").c_str());
                             },
                             kChanged, Files{{"A", "same"}, {"B", "same"}}},
                      Moment{"kept file moved onto the copy's name", LeaseRequest::Try,
                             std::nullopt, When::AfterCopyMoved,
                             [](TempFolder& f, const std::string&) {
                                 rename((f / "A").c_str(), (f / "B").c_str());
                             },
                             RemovalOutcome{RemovalResult::ChangedDuringCheck,
                                            {},
                                            UnderAnotherName{"B (conservé 1)"}},
                             Files{{"B", "same"}, {"B (conservé 1)", "same"}}},
                      Moment{"copy's name taken by a new file", LeaseRequest::Try,
                             std::nullopt, When::BeforeNameChecks,
                             [](TempFolder& f, const std::string&) {
                                 f.Write("B", "diff");
                                 rename((f / "A").c_str(), (f / "moved").c_str());
                             },
                             RemovalOutcome{RemovalResult::ChangedDuringCheck,
                                            {},
                                            UnderAnotherName{"B (conservé 1)"}},
                             Files{{"B", "diff"}, {"B (conservé 1)", "same"}, {"moved", "same"}}},
                      Moment{"kept file rewritten in place without a lease", LeaseRequest::Skip,
                             std::nullopt, When::AfterCopyMoved,
                             [](TempFolder& f, const std::string&) {
                                 RewriteInPlace(f / "A", "sama");
                             },
                             kChanged, Files{{"A", "sama"}, {"B", "same"}}},
                      Moment{"copy rewritten in place without a lease", LeaseRequest::Skip,
                             std::nullopt, When::AfterCopyMoved,
                             [](TempFolder&, const std::string& Aside) {
                                 RewriteInPlace(Aside, "samf");
                             },
                             kChanged, Files{{"A", "same"}, {"B", "samf"}}}),
    CaseName());

// Another process that maps a file shared and writable, and writes through the mapping when
// told, as an editor working on a mapped file does.
class MappingWriter {
public:
    // Path must name a file that is not empty, since a mapping of length zero fails. The pipes are
    // made before the fork so that both processes hold them: one carries content to the child, the
    // other brings back one byte for each finished step.
    explicit MappingWriter(const std::string& Path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_commands) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            // If the child kept this write end open, its own read would never reach end of file
            // and the destructor would wait forever.
            close(m_commands[1]);
            const int fd = open(Path.c_str(), O_RDWR);
            struct stat status {};
            fstat(fd, &status);
            // MAP_SHARED makes the stores land in the file itself, where other processes see them,
            // without any write call on the descriptor.
            char* bytes = static_cast<char*>(
                mmap(nullptr, status.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            // Its page is dirty from now on: later writes make no fault of their own.
            bytes[0] = bytes[0];
            (void)!write(ready[1], "r", 1);
            // A command must arrive in a single read and fit in the mapped file, since it is
            // copied with no length check against the mapping. The tests send 4 bytes over a file
            // of 4.
            char content[64];
            for (ssize_t got; (got = read(m_commands[0], content, sizeof content)) > 0;) {
                std::memcpy(bytes, content, static_cast<size_t>(got));
                (void)!write(ready[1], "w", 1);
            }
            // Leaves without running the exit handlers or flushing the buffered output that the
            // child inherited from the test process.
            _exit(0);
        }
        // With its own copy of this end closed, the parent's read returns at end of file if the
        // child dies, instead of blocking.
        close(ready[1]);
        close(m_commands[0]);
        m_ready = ready[0];
        // Returns once the child has mapped the file and dirtied its page, so an attempt started
        // afterwards meets a mapping that is already writable.
        Wait();
    }
    ~MappingWriter() {
        // Closing the command pipe is what ends the child's loop, so it must come before waitpid,
        // which would otherwise never return.
        close(m_commands[1]);
        close(m_ready);
        waitpid(m_pid, nullptr, 0);
    }
    // Writes Content at the start of the mapping and waits until it is written.
    void Write(const std::string& Content) {
        // On failure the ASSERT returns before the wait, which would block because no answer is
        // coming.
        ASSERT_EQ(write(m_commands[1], Content.data(), Content.size()),
                  static_cast<ssize_t>(Content.size()));
        Wait();
    }

private:
    void Wait() {
        char done = 0;
        (void)!read(m_ready, &done, 1);
    }
    pid_t m_pid = -1;
    int m_ready = -1;
    // The child reads from [0] and the parent writes to [1].
    int m_commands[2] = {-1, -1};
};

// "sama" has the length of "same", so the size gives nothing away, and no lease is asked for. The
// attempt must still notice the edit and put the copy back, leaving both the old content and the
// edited one.
TEST(AttemptWithoutLease, KeptFileEditedThroughAMappingAfterTheSecondComparisonIsSeen) {
    TempFolder folder;
    SameAB(folder);
    MappingWriter editor(folder / "A");
    HookedFolder hooked(folder.Path(), LeaseRequest::Skip);
    // The bytes are compared again and found equal; then the editor changes the kept file.
    hooked.BeforeNameChecks = [&] { editor.Write("sama"); };
    EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"), kChanged);
    EXPECT_EQ(ReadWholeFile(folder / "B"), "same");
    EXPECT_EQ(ReadWholeFile(folder / "A"), "sama");
}

TEST(AttemptMove, FailureIsReportedWithItsReasonAndNothingMoves) {
    struct Refusing : RemovalFolder {
        using RemovalFolder::RemovalFolder;
        SetAsideResult SetAside(const std::string&, const struct stat&) override {
            return {{EACCES}};
        }
    };
    TempFolder folder;
    SameAB(folder);
    Refusing refusing(folder.Path());
    EXPECT_EQ(DuplicateRemover(refusing).Attempt("B", "A"),
              (RemovalOutcome{RemovalResult::MoveFailed, SystemError{EACCES}}));
    EXPECT_EQ(FilesIn(folder.Path()), (Files{{"A", "same"}, {"B", "same"}}));
}

TEST(AttemptMove, UnlinkRefusedPutsTheCopyBack) {
    struct Refusing : HookedFolder {
        using HookedFolder::HookedFolder;
        SystemError RemoveAside(const AsidePlace&) override { return {EBUSY}; }
    };
    TempFolder folder;
    SameAB(folder);
    Refusing refusing(folder.Path());
    EXPECT_EQ(DuplicateRemover(refusing).Attempt("B", "A"),
              (RemovalOutcome{RemovalResult::UnlinkFailed, SystemError{EBUSY}}));
    ASSERT_EQ(refusing.Moves.size(), 2u);
    EXPECT_EQ(refusing.Moves[1], std::make_pair(refusing.Moves[0].second, std::string("B")));
    EXPECT_EQ(FilesIn(folder.Path()), (Files{{"A", "same"}, {"B", "same"}}));
}

// The unlink fails with an error that comes with a connection in trouble (EIO), and the look at
// the subfolder that follows fails too: nothing says another machine took it, so the copy goes
// back to the folder as for any failed unlink.
TEST(AttemptUnlink, FailureWithTheSubfolderOutOfSightStillPutsTheCopyBack) {
    struct Troubled : HookedFolder {
        using HookedFolder::HookedFolder;
        bool unlinkFailed = false;
        SystemError RemoveAside(const AsidePlace&) override {
            unlinkFailed = true;
            return {EIO};
        }
        AsideHold Hold() override {
            if (unlinkFailed) {
                unlinkFailed = false;
                return {AsideHold::State::Unreachable, {EIO}};
            }
            return HookedFolder::Hold();
        }
    };
    TempFolder folder;
    SameAB(folder);
    Troubled troubled(folder.Path());
    EXPECT_EQ(DuplicateRemover(troubled).Attempt("B", "A"),
              (RemovalOutcome{RemovalResult::UnlinkFailed, SystemError{EIO}}));
    EXPECT_EQ(FilesIn(folder.Path()), (Files{{"A", "same"}, {"B", "same"}}));
}

// Hands the turn between a scheduler and two attempts running on threads of their own, so that
// the attempts' steps can be interleaved in a chosen order.
class Turns {
public:
    // Differs from 0 and 1, the numbers of the two attempts.
    static constexpr int kScheduler = -1;
    void Wait(int Who) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition covers a turn given before the wait began as well as a wake-up meant for
        // another thread.
        m_changed.wait(lock, [&] { return m_turn == Who; });
    }
    void Give(int Who) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_turn = Who;
        }
        // Scheduler and attempts share one condition variable, so waking a single thread could
        // pick one whose turn it is not and leave the right one asleep.
        m_changed.notify_all();
    }
    // Gives Who the turn and waits until it hands it back.
    void Step(int Who) {
        // Who must give the turn back to the scheduler at its next pause or at its end; stepping a
        // thread that has finished would block forever.
        Give(Who);
        Wait(kScheduler);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_turn = kScheduler;
};

// Two passes over one folder, each keeping the file the other removes. Each attempt pauses at
// its four moments; Schedule says which attempt runs its next stretch, for every order of the
// two attempts' five stretches.
TEST(TwoPasses, InEveryInterleavingAtMostOneRemovesAndTheContentStays) {
    // Four pauses cut an attempt into five stretches.
    const int kStretches = 5;
    int orders = 0;
    // Bit n of the mask names the attempt that runs at step n, and five of the ten bits must be
    // set so that each gets five stretches. Mask 31 runs attempt 1 through its stretches first,
    // 992 runs attempt 0 first, and 341 alternates starting with 1.
    for (unsigned mask = 0; mask < (1u << (2 * kStretches)); ++mask) {
        if (__builtin_popcount(mask) != kStretches)
            continue;
        ++orders;
        TempFolder folder;
        SameAB(folder);
        Turns turns;
        RemovalOutcome outcomes[2] = {{RemovalResult::AlreadyGone}, {RemovalResult::AlreadyGone}};
        bool done[2] = {false, false};
        auto pass = [&](int Who, const char* Name, const char* Kept) {
            // Waits before creating its folder object, so that this work belongs to the first
            // stretch too.
            turns.Wait(Who);
            HookedFolder hooked(folder.Path());
            const auto pause = [&turns, Who] {
                turns.Give(Turns::kScheduler);
                turns.Wait(Who);
            };
            hooked.BeforeFinalCheck = pause;
            hooked.AfterCopyMoved = pause;
            hooked.BeforeNameChecks = pause;
            hooked.BeforeUnlink = pause;
            outcomes[Who] = DuplicateRemover(hooked).Attempt(Name, Kept);
            // Set before the turn is handed back, so the scheduler, woken through the mutex in
            // Turns, sees both the flag and the outcome.
            done[Who] = true;
            turns.Give(Turns::kScheduler);
        };
        std::thread first(pass, 0, "B", "A");
        std::thread second(pass, 1, "A", "B");
        for (int step = 0; step < 2 * kStretches; ++step) {
            const int who = (mask >> step) & 1;
            // An attempt that gives up early reaches fewer pauses. Its remaining steps are
            // skipped, since nobody would hand the turn back.
            if (!done[who])
                turns.Step(who);
        }
        // Finishes an attempt that paused more often than planned; without this the joins below
        // would block.
        for (int who = 0; who < 2; ++who)
            while (!done[who])
                turns.Step(who);
        first.join();
        second.join();

        const bool bothRemoved = outcomes[0].Result == RemovalResult::Removed &&
                                 outcomes[1].Result == RemovalResult::Removed;
        EXPECT_FALSE(bothRemoved) << "order " << mask;
        const Files files = FilesIn(folder.Path());
        // Neither attempt is required to succeed. What counts is that a file remains, that its
        // content is intact and that no hidden name is left.
        EXPECT_FALSE(files.empty()) << "order " << mask;
        for (const auto& [name, content] : files)
            EXPECT_EQ(content, "same") << "order " << mask;
        for (const std::string& name : AllNamesIn(folder.Path()))
            EXPECT_NE(name[0], '.') << "order " << mask << ": left under " << name;
    }
    // The number of ways to choose 5 steps out of 10, which confirms that the mask filter tried
    // every order.
    EXPECT_EQ(orders, 252);
}

// Every content held by a regular file under Folder, its pass subfolders included.
std::multiset<std::string> ContentsUnder(const std::string& Folder) {
    // A multiset, so equal contents count once per file. Symbolic links are left out: the type
    // test follows them, and a link to a copy would count as a second one.
    std::multiset<std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            contents.insert(ReadWholeFile(entry.path()));
    return contents;
}

// Two passes in two folders, each keeping a file whose name leads to the other's copy. Once the
// second pass has set its copy aside and checked everything, the first one's kept file becomes a
// link to where that copy waits, in the second pass's subfolder. One copy must stay.
TEST(TwoPasses, KeptFileLeadingIntoTheOtherPassSubfolderNeverLetsBothRemove) {
    TempFolder first, second;
    first.Write("B", "same");
    second.Write("X", "same");
    ASSERT_EQ(symlink((first / "B").c_str(), (second / "K").c_str()), 0);
    HookedFolder secondPass(second.Path());
    RemovalOutcome firstOutcome{RemovalResult::AlreadyGone};
    secondPass.BeforeUnlink = [&] {
        ASSERT_EQ(
            symlink((second / secondPass.Moves.front().second).c_str(), (first / "A").c_str()), 0);
        RemovalFolder firstPass(first.Path());
        firstOutcome = DuplicateRemover(firstPass).Attempt("B", "A");
    };
    const RemovalOutcome secondOutcome = DuplicateRemover(secondPass).Attempt("X", "K");

    EXPECT_FALSE(firstOutcome.Result == RemovalResult::Removed &&
                 secondOutcome.Result == RemovalResult::Removed);
    EXPECT_GE(
        ContentsUnder(first.Path()).count("same") + ContentsUnder(second.Path()).count("same"), 1u);
}

TEST(AsideNames, PassFoldersAreHiddenSayWhatTheyAreAndAreNeverTheSame) {
    const std::string first = PassFolderName(), second = PassFolderName();
    EXPECT_EQ(first[0], '.');
    EXPECT_NE(first.find("en-cours"), std::string::npos);
    EXPECT_NE(first, second);
    EXPECT_LE(first.size(), static_cast<size_t>(NAME_MAX));
    EXPECT_TRUE(IsPassFolderName(first));
    // The prefix alone is not enough: something must follow it.
    EXPECT_FALSE(IsPassFolderName(".vostrane-en-cours-"));
    EXPECT_FALSE(IsPassFolderName("photo.jpg"));
    EXPECT_TRUE(IsEarlierAsideName(".vostrane-doublon-vérifié-12-3-ABC"));
    // Recovery drops the leading dot, which makes the file visible, and keeps the "12-3-ABC"
    // ending.
    EXPECT_EQ(RecoveredName(".vostrane-doublon-vérifié-12-3-ABC"), "vostrane-récupéré-12-3-ABC");
}

TEST(AsideNames, NumberedNamesKeepTheExtensionAndFit) {
    // The number goes before the last extension only, and at the end when there is none. An ending
    // as long as the 25 letters and hyphens of the last case counts as part of the name.
    const std::pair<std::string, std::string> cases[] = {
        {"photo.jpg", "photo (conservé 1).jpg"},
        {"README", "README (conservé 1)"},
        {"archive.tar.gz", "archive.tar (conservé 1).gz"},
        {"notes.une-extension-trop-longue", "notes.une-extension-trop-longue (conservé 1)"},
    };
    for (const auto& [name, kept] : cases)
        EXPECT_EQ(NumberedName(name, 1), kept) << name;

    // 'é' is two bytes: the cut must not fall between them.
    std::string longName;
    // Gives 125 letters, 250 bytes, and 254 with the extension. The numbered tail takes 23 bytes,
    // so at least 18 bytes of the stem must go to stay within 255.
    while (longName.size() < 250)
        longName += "é";
    longName += ".jpg";
    const std::string kept = NumberedName(longName, 123456);
    EXPECT_LE(kept.size(), static_cast<size_t>(NAME_MAX));
    const std::string tail = " (conservé 123456).jpg";
    // Keeps the subtractions below from wrapping around.
    ASSERT_GT(kept.size(), tail.size());
    EXPECT_EQ(kept.substr(kept.size() - tail.size()), tail);
    const std::string stem = kept.substr(0, kept.size() - tail.size());
    // An even size means that only whole letters remain; the next check shows that they are the
    // start of the original name.
    EXPECT_EQ(stem.size() % 2, 0u);
    EXPECT_EQ(longName.compare(0, stem.size(), stem), 0);
}

// A storage that takes only ASCII names (fusefat) gets names it takes, which the recovery reads
// back exactly: a copy aside under a spelling of its name, numbered names without accents.
TEST(AsideNames, WhereOnlyAsciiIsTakenNamesAreSpelledAndReadBack) {
    const std::pair<std::string, std::string> spelled[] = {
        {"Été.jpg", ".=%C3%89t%C3%A9.jpg"},
        {"photo 100%.jpg", ".=photo%20100%25.jpg"},
        {"plain-name_1.JPG", ".=plain-name_1.JPG"},
        {std::string("\xff\x01", 2), ".=%FF%01"},
    };
    for (const auto& [name, aside] : spelled) {
        EXPECT_EQ(SpelledAsideName(name), aside);
        EXPECT_TRUE(IsAscii(aside)) << aside;
        EXPECT_EQ(OwnNameOf(aside), name);
    }
    // Read back as it is: a name a pass set aside under its own; a spelling no pass wrote gets a
    // visible name, never a hidden one, a path or the folder itself.
    EXPECT_EQ(OwnNameOf("photo.jpg"), "photo.jpg");
    for (const std::string bad : {".=%2F", ".=%zz", ".=", ".=%00", ".=%2E", ".=%2E%2E"}) {
        EXPECT_NE(OwnNameOf(bad), ".") << bad;
        EXPECT_NE(OwnNameOf(bad), "..") << bad;
        EXPECT_EQ(OwnNameOf(bad).find('/'), std::string::npos) << bad;
        EXPECT_EQ(OwnNameOf(bad).find('\0'), std::string::npos) << bad;
        EXPECT_NE(OwnNameOf(bad)[0], '.') << bad;
    }
    // A copy whose name began with "." was spelled to keep it apart from the marks: it comes
    // back under that name.
    EXPECT_EQ(OwnNameOf(".=%2E.jpg"), "..jpg");
    const std::pair<std::string, std::string> ascii[] = {
        {"Été.jpg", "Ete.jpg"}, {"cœur ça.png", "coeur ca.png"}, {"Straße", "Strasse"},
        {"日本.jpg", "__.jpg"}, {"plain.jpg", "plain.jpg"},
    };
    for (const auto& [name, plain] : ascii)
        EXPECT_EQ(AsciiName(name), plain) << name;
    EXPECT_EQ(NumberedName("Ete.jpg", 2, NAME_MAX, true), "Ete (conserve 2).jpg");
}

// On a full card the copy takes a hidden name of the folder that carries its own, when it fits.
TEST(AsideNames, ALoneCopyCarriesItsNameWhenItFits) {
    const std::string lone = LoneAsideName("Été.jpg", NAME_MAX);
    EXPECT_TRUE(IsLoneAsideName(lone));
    EXPECT_TRUE(IsAscii(lone));
    EXPECT_EQ(OwnNameOf(lone), "Été.jpg");
    EXPECT_NE(LoneAsideName("Été.jpg", NAME_MAX), lone);
    EXPECT_EQ(LoneAsideName(std::string(240, 'a'), NAME_MAX), "");
}

// The last value stands for a type the function does not know, which must count as not local, like
// the network, FUSE and overlay ones.
TEST(LocalFileSystems, OnlyThoseWhereEveryWriteAndRenameGoesThroughThisKernel) {
    const std::pair<uint64_t, bool> cases[] = {
        {EXT4_SUPER_MAGIC, true},       {XFS_SUPER_MAGIC, true},
        {BTRFS_SUPER_MAGIC, true},      {TMPFS_MAGIC, true},
        {MSDOS_SUPER_MAGIC, true},      {EXFAT_SUPER_MAGIC, true},
        {FUSE_SUPER_MAGIC, false},      {NFS_SUPER_MAGIC, false},
        {SMB_SUPER_MAGIC, false},       {V9FS_MAGIC, false},
        {CEPH_SUPER_MAGIC, false},      {OVERLAYFS_SUPER_MAGIC, false},
        {0xFF534D42 /* cifs */, false}, {0x12345678, false},
    };
    for (const auto& [type, trusted] : cases)
        EXPECT_EQ(IsLocalFileSystem(type), trusted) << std::hex << type;
}

} // namespace
