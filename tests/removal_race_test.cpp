// The removal raced by real processes that rename, move and rewrite the files it works on, for
// about a second each. The verdicts do not depend on who wins a race: the adversaries keep a
// record of what they own, and a content goes missing only if the removal took something it
// had not compared, or took the last name of the kept content.
#include "core/removal/DuplicateRemover.h"
#include "platform/FileIdentity.h"

#include "tests/support/Adversary.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// How long each adversary runs: long enough for thousands of attempts.
constexpr auto kRaceTime = std::chrono::milliseconds(1000);

bool SameInode(const std::string& Left, const std::string& Right) {
    struct stat left {
    }, right{};
    return stat(Left.c_str(), &left) == 0 && stat(Right.c_str(), &right) == 0 &&
           FileIdentity::Of(left) == FileIdentity::Of(right);
}

// Attempts B (keeping A) again and again until the deadline, writing B anew when it went.
void RemoveRepeatedly(RemovalFolder& Folder, const std::function<void()>& AfterRemoval) {
    DuplicateRemover remover(Folder);
    const auto deadline = Clock::now() + kRaceTime;
    while (Clock::now() < deadline)
        if (remover.Attempt("B", "A").Result == RemovalResult::Removed)
            AfterRemoval();
}

// A saver keeps saving B as editors and sync clients do (SaveVersions). Every unique version it
// did not discard itself must still be in the folder at the end; one missing was removed without
// having been compared.
TEST(RemovalRace, SaverRenamingOverTheCopyLosesNoVersion) {
    TempFolder folder;
    const std::string same = "version-equal-000000";
    folder.Write("A", same);
    folder.Write("B", same);
    const std::string b = folder / "B", temporary = folder / ".saving";
    const SideBySide sideBySide;
    Adversary saver([&](std::vector<std::string>& Live) {
        RunOnProcessor(1);
        const std::set<std::string> live =
            SaveVersions(b, temporary, same, Clock::now() + kRaceTime);
        Live.assign(live.begin(), live.end());
    });
    RemovalFolder removalFolder(folder.Path());
    RemoveRepeatedly(removalFolder, [] {});
    const std::vector<std::string> live = saver.Finish();

    const std::set<std::string> contents = ContentsIn(folder.Path());
    int lost = 0;
    for (const std::string& version : live)
        lost += contents.count(version) == 0 ? 1 : 0;
    EXPECT_EQ(lost, 0) << "of " << live.size() << " unique versions";
    EXPECT_EQ(ReadWholeFile(folder / "A"), same);
}

// A mover shifts the kept file's names: it moves A onto B's name, replacing the copy, and links
// it back as A; then it makes B a separate copy again. Each step keeps the content, so it can
// only disappear if the removal unlinks the kept file while it is under B's name alone.
TEST(RemovalRace, MoverShiftingTheKeptFileLosesNoContent) {
    TempFolder folder;
    const std::string content = "kept-content";
    folder.Write("A", content);
    folder.Write("B", content);
    const std::string a = folder / "A", b = folder / "B", temporary = folder / ".copying";
    const SideBySide sideBySide;
    Adversary mover([&](std::vector<std::string>&) {
        RunOnProcessor(1);
        const auto deadline = Clock::now() + kRaceTime;
        for (unsigned turn = 0; Clock::now() < deadline; ++turn) {
            // Two distinct files for a moment, for the removal to compare.
            Spin(std::chrono::microseconds(turn % 50));
            if (rename(a.c_str(), b.c_str()) == 0)
                (void)!link(b.c_str(), a.c_str());
            else if (access(b.c_str(), F_OK) == 0)
                (void)!link(b.c_str(), a.c_str());
            if (access(a.c_str(), F_OK) == 0 && (access(b.c_str(), F_OK) != 0 || SameInode(a, b))) {
                // A fresh copy made from A itself: if A is gone, nothing stands in for it.
                const std::string bytes = ReadWholeFile(a);
                if (bytes == content && WriteNew(temporary, bytes))
                    rename(temporary.c_str(), b.c_str());
            }
        }
    });
    RemovalFolder removalFolder(folder.Path());
    RemoveRepeatedly(removalFolder, [] {});
    mover.Finish();

    EXPECT_EQ(ContentsIn(folder.Path()), std::set<std::string>{content});
}

// Two passes as two processes on one folder, whose listings come in opposite orders: the first
// keeps every A_i and removes B_i, the second keeps B_i and removes A_i. They wait for each
// other before each pair, so that they attempt it at the same time; every pair's content must
// survive.
TEST(RemovalRace, TwoInstancesWithOppositeKeptFilesNeverRemoveBoth) {
    constexpr int kPairs = 200;
    int lost = 0, rounds = 0;
    const auto deadline = Clock::now() + kRaceTime;
    while (Clock::now() < deadline) {
        ++rounds;
        TempFolder folder;
        for (int i = 0; i < kPairs; ++i) {
            const std::string content = "pair-" + std::to_string(i);
            folder.Write("A" + std::to_string(i), content);
            folder.Write("B" + std::to_string(i), content);
        }
        // Shared by both processes: the pair each one has reached, so that they attempt every
        // pair at the same time.
        void* shared = mmap(nullptr, sizeof(std::atomic<int>[2]), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        std::atomic<int>* reached = static_cast<std::atomic<int>*>(shared);
        new (&reached[0]) std::atomic<int>(-1);
        new (&reached[1]) std::atomic<int>(-1);
        auto instance = [&](int Me, const char* Removed, const char* Kept) {
            return [&, Me, Removed, Kept](std::vector<std::string>&) {
                RunOnProcessor(Me);
                RemovalFolder removalFolder(folder.Path());
                DuplicateRemover remover(removalFolder);
                for (int i = 0; i < kPairs; ++i) {
                    reached[Me] = i;
                    while (reached[1 - Me] < i) {
                    }
                    remover.Attempt(Removed + std::to_string(i), Kept + std::to_string(i));
                }
            };
        };
        Adversary first(instance(0, "B", "A"));
        Adversary second(instance(1, "A", "B"));
        first.Finish();
        second.Finish();
        munmap(shared, sizeof(std::atomic<int>[2]));
        const std::set<std::string> contents = ContentsIn(folder.Path());
        for (int i = 0; i < kPairs; ++i)
            lost += contents.count("pair-" + std::to_string(i)) == 0 ? 1 : 0;
    }
    EXPECT_EQ(lost, 0) << "pairs lost in " << rounds << " rounds";
}

// A rewriter opens A for writing again and again and rewrites it in place, same size, between
// the content of B and another. The leases are held but not trusted, so the removal compares
// the bytes again after moving the copy aside. Just before each unlink, A must hold the content
// of the copy that goes.
TEST(RemovalRace, InPlaceRewriterUnderUntrustedLeasesNeverLeavesAChangedKeptFile) {
    TempFolder folder;
    const std::string same = "same-size-one", other = "same-size-two";
    folder.Write("A", same);
    folder.Write("B", same);
    const std::string a = folder / "A";
    const SideBySide sideBySide;
    Adversary rewriter([&](std::vector<std::string>&) {
        RunOnProcessor(1);
        const auto deadline = Clock::now() + kRaceTime;
        for (int turn = 0; Clock::now() < deadline; ++turn) {
            const int fd = open(a.c_str(), O_WRONLY);
            if (fd < 0)
                _exit(1);
            const std::string& content = turn % 2 == 0 ? other : same;
            (void)!pwrite(fd, content.data(), content.size(), 0);
            close(fd);
        }
        // Leaves A as it found it, so that a copy compared equal still has its content somewhere.
        const int fd = open(a.c_str(), O_WRONLY);
        (void)!pwrite(fd, same.data(), same.size(), 0);
        close(fd);
    });
    struct Watched : HookedFolder {
        using HookedFolder::HookedFolder;
        std::string keptPath;
        int changedAtUnlink = 0;
        SystemError RemoveAside(const AsidePlace& Place) override {
            if (ReadWholeFile(keptPath) != "same-size-one")
                ++changedAtUnlink;
            return HookedFolder::RemoveAside(Place);
        }
    } watched(folder.Path());
    watched.Rules().LeasesProve = false;
    watched.keptPath = a;
    int removed = 0;
    RemoveRepeatedly(watched, [&] {
        ++removed;
        watched.Opened.clear();
        folder.Write("B", same);
    });
    rewriter.Finish();
    EXPECT_EQ(watched.changedAtUnlink, 0) << "of " << removed << " removals";
}

} // namespace
