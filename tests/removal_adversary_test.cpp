// Other processes beside an attempt: what they save, link or swap must outlive it.
#include "core/removal/DuplicateRemover.h"

#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

enum class When { BeforeTheMove, RightAfterTheMove, BeforeTheNameChecks };

struct ReadOnlyMoment {
    const char* what;
    When when;
};

void PrintTo(const ReadOnlyMoment& Tested, std::ostream* Out) {
    *Out << Tested.what;
}

class CopyMadeReadOnly : public ::testing::TestWithParam<ReadOnlyMoment> {};

// A copy made read-only is refused when the attempt starts; made read-only while the attempt
// runs, it must not go either.
TEST_P(CopyMadeReadOnly, DuringTheAttemptStays) {
    TempFolder folder;
    SameAB(folder);
    HookedFolder hooked(folder.Path());
    auto protect = [&] {
        const std::string& current = hooked.Moves.empty() ? "B" : hooked.Moves.front().second;
        ASSERT_EQ(chmod((folder / current).c_str(), 0444), 0);
    };
    switch (GetParam().when) {
    case When::BeforeTheMove:
        hooked.BeforeFinalCheck = protect;
        break;
    case When::RightAfterTheMove:
        hooked.AfterCopyMoved = protect;
        break;
    case When::BeforeTheNameChecks:
        hooked.BeforeNameChecks = protect;
        break;
    }
    const RemovalOutcome outcome = DuplicateRemover(hooked).Attempt("B", "A");
    EXPECT_NE(outcome.Result, RemovalResult::Removed);
    EXPECT_EQ(ReadWholeFile(folder / "B"), "same");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CopyMadeReadOnly,
    ::testing::Values(ReadOnlyMoment{"before_the_move", When::BeforeTheMove},
                      ReadOnlyMoment{"right_after_the_move", When::RightAfterTheMove},
                      ReadOnlyMoment{"before_the_name_checks", When::BeforeTheNameChecks}),
    [](const ::testing::TestParamInfo<ReadOnlyMoment>& info) {
        return std::string(info.param.what);
    });

// The folder is renamed away and a symbolic link to another folder with the same names takes its
// place, over and over: the attempt works in the folder it opened, and only there.
TEST(RemovalAdversary, FolderSwappedForALinkDuringTheAttempt) {
    TempFolder top;
    const std::string scanned = top / "scanned", other = top / "other", away = top / "away";
    ASSERT_EQ(mkdir(scanned.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    for (const auto& [path, content] : {std::pair<std::string, std::string>{scanned + "/A", "same"},
                                        {scanned + "/B", "same"},
                                        {other + "/A", "other A"},
                                        {other + "/B", "other B"}}) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    RemovalFolder removalFolder(scanned);
    const pid_t swapper = fork();
    if (swapper == 0) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < deadline) {
            rename(scanned.c_str(), away.c_str());
            (void)!symlink(other.c_str(), scanned.c_str());
            unlink(scanned.c_str());
            rename(away.c_str(), scanned.c_str());
        }
        _exit(0);
    }
    const RemovalOutcome outcome = DuplicateRemover(removalFolder).Attempt("B", "A");
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(outcome.Result, RemovalResult::Removed);
    EXPECT_EQ(FilesIn(scanned), (std::map<std::string, std::string>{{"A", "same"}}));
    EXPECT_EQ(FilesIn(other),
              (std::map<std::string, std::string>{{"A", "other A"}, {"B", "other B"}}));
}

// A link to a file that says it is empty yet gives bytes never matches a plain file holding them.
TEST(RemovalAdversary, FileClaimingNoSizeNeverMatchesItsBytes) {
    const std::string bytes = ReadWholeFile("/proc/version");
    ASSERT_FALSE(bytes.empty());
    for (const char* link : {"A", "B"}) {
        TempFolder folder;
        const std::string plain = *link == 'A' ? "B" : "A";
        folder.Write(plain, bytes);
        ASSERT_EQ(symlink("/proc/version", (folder / link).c_str()), 0);
        RemovalFolder removalFolder(folder.Path());
        // A kept link vouches for nothing before any byte is read.
        EXPECT_EQ(DuplicateRemover(removalFolder).Attempt("B", "A").Result,
                  *link == 'A' ? RemovalResult::KeptIsLink : RemovalResult::DifferentContent)
            << link;
        EXPECT_EQ(ReadWholeFile(folder / plain), bytes) << link;
    }
}

// Names of NAME_MAX bytes in two-byte characters: a copy whose name was taken while it was
// aside comes back under a shortened name that is still valid UTF-8 and fits.
TEST(RemovalAdversary, LongNameTakenWhileAsideComesBackShortened) {
    std::string stem;
    while (stem.size() < 248)
        stem += "é";
    const std::string kept = stem + "a.jpeg", copy = stem + "bb.jpeg";
    ASSERT_EQ(copy.size(), 255u);
    TempFolder folder;
    folder.Write(kept, "same");
    folder.Write(copy, "same");
    HookedFolder hooked(folder.Path());
    hooked.AfterCopyMoved = [&] {
        folder.Write(copy, "newer");
        // The kept file replaced by rename: a write in place would wait for our own lease.
        folder.Write(".saving", "edited");
        ASSERT_EQ(rename((folder / ".saving").c_str(), (folder / kept).c_str()), 0);
    };
    const RemovalOutcome outcome = DuplicateRemover(hooked).Attempt(copy, kept);
    EXPECT_EQ(outcome.Result, RemovalResult::ChangedDuringCheck);
    const std::string staysAs = StaysAs(outcome);
    EXPECT_LE(staysAs.size(), 255u);
    EXPECT_NE(staysAs.find(" (conservé 1).jpeg"), std::string::npos) << staysAs;
    EXPECT_EQ(ReadWholeFile(folder / staysAs), "same");
    EXPECT_EQ(ReadWholeFile(folder / copy), "newer");
}

} // namespace
