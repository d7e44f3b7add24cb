// Two machines on one share, as two mounts of the tests' own server over one folder: locks taken
// through one are not seen through the other. A pass held in one call keeps its subfolder
// marked; a pass whose subfolder another machine took for an interrupted pass's (its own
// machine slept) stops, with every file visible.
#include "core/recovery/LeftoverRecovery.h"
#include "core/removal/AsideFolderTakenError.h"
#include "core/removal/DuplicateRemover.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"

#include "tests/support/FuseMount.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/OutcomePrinter.h"
#include "tests/support/PassRecord.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Files = std::map<std::string, std::string>;

struct SharedFolder {
    TempFolder root;
    std::string server = root / "server";
    std::string here = root / "here";
    std::string elsewhere = root / "elsewhere";
    std::unique_ptr<FuseMount> hereMount, elsewhereMount;

    explicit SharedFolder(const std::vector<std::string>& Options = {}) {
        for (const std::string& folder : {server, here, elsewhere})
            mkdir(folder.c_str(), 0755);
        hereMount = std::make_unique<FuseMount>(server, here, Options);
        elsewhereMount = std::make_unique<FuseMount>(server, elsewhere, Options);
    }
    bool Mounted() const { return hereMount->Mounted() && elsewhereMount->Mounted(); }
    void Write(const std::string& Name, const std::string& Content) const {
        const int fd = open((here + "/" + Name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
        close(fd);
    }
    // Minutes pass at the storage for the entry Name.
    void Age(const std::string& Name) const {
        const timespec then = {time(nullptr) - 600, 0};
        const timespec times[2] = {then, then};
        ASSERT_EQ(utimensat(AT_FDCWD, (server + "/" + Name).c_str(), times, 0), 0);
    }
    // The other machine's recovery, as a scan or a removal there starts with it.
    std::vector<RecoveredFile> RecoverElsewhere() const {
        const int fd = open(elsewhere.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::vector<RecoveredFile> recovered = RecoverLeftovers(fd);
        close(fd);
        return recovered;
    }
};

#define SKIP_UNLESS_BOTH_MOUNTED(Shared)                                                           \
    if (!(Shared).Mounted())                                                                       \
    GTEST_SKIP() << (Shared).hereMount->WhyNot()

TEST(SharedFolder, APassHeldInOneCallKeepsItsSubfolderMarked) {
    SharedFolder shared;
    SKIP_UNLESS_BOTH_MOUNTED(shared);
    shared.Write("A", "same");
    shared.Write("B", "same");
    HookedFolder hooked(shared.here, LeaseRequest::Try, std::chrono::milliseconds(20));
    std::vector<RecoveredFile> elsewhere;
    hooked.AfterCopyMoved = [&] {
        // The pass is held here as in a comparison that a server stalls: minutes go by at the
        // storage, and the pass's own thread does nothing.
        const std::string subfolder = hooked.AsideFolderName();
        shared.Age(subfolder);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        elsewhere = shared.RecoverElsewhere();
    };
    EXPECT_EQ(DuplicateRemover(hooked).Attempt("B", "A"), RemovalOutcome{RemovalResult::Removed});
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_TRUE(elsewhere[0].LeftAlone);
    EXPECT_EQ(FilesIn(shared.server), (Files{{"A", "same"}}));
}

// Where the client numbers files by its own nodes (sshfs, smbnetfs), a file renamed onto a name
// on the server, as a sync client saves a new version, keeps that name's number here, and the
// copy's descriptor still reads the old file. A new version of the copy, of the same size, saved so
// after the comparison and before the move, was never compared: it stays.
TEST(SharedFolder, ANewVersionSavedOnTheServerUnderTheCopysNameStays) {
    SharedFolder shared({"--client-inodes"});
    SKIP_UNLESS_BOTH_MOUNTED(shared);
    const std::string same(64 * 1024, 's');
    std::string newVersion = same;
    newVersion.replace(0, 10, "rated 5 * ");
    shared.Write("A", same);
    shared.Write("B", same);
    // Yesterday's photos: the new version's times differ from the copy's.
    shared.Age("A");
    shared.Age("B");
    RemovalOutcome outcome{RemovalResult::Removed};
    {
        HookedFolder hooked(shared.here);
        hooked.BeforeFinalCheck = [&] { SaveAsNewFile(shared.server, "B", newVersion); };
        outcome = DuplicateRemover(hooked).Attempt("B", "A");
    }
    EXPECT_NE(std::string(ResultName(outcome.Result)), "Removed");
    EXPECT_TRUE(FilesIn(shared.server) == (Files{{"A", same}, {"B", newVersion}}))
        << "the new version is " << (ContentsIn(shared.server).count(newVersion) ? "kept" : "lost")
        << ", in " << ::testing::PrintToString(AllNamesIn(shared.server));
}

// The pass's machine slept for minutes: another machine's recovery took its subfolder, with a
// copy inside it (put back there) once it was moved or right before its unlink, or between two
// attempts. The pass notices before its next move or its unlink, or when the unlink fails,
// removes nothing more, and says so.
TEST(SharedFolder, APassWhoseSubfolderWasTakenStopsAndHidesNothing) {
    enum class Taken { AfterTheMove, BeforeTheUnlink, BetweenTwoAttempts };
    for (const Taken when :
         {Taken::AfterTheMove, Taken::BeforeTheUnlink, Taken::BetweenTwoAttempts}) {
        const bool copyInside = when != Taken::BetweenTwoAttempts;
        SharedFolder shared;
        SKIP_UNLESS_BOTH_MOUNTED(shared);
        for (const char* name : {"A", "B", "C"})
            shared.Write(name, "same");
        const ScanResult scan = ScanInNameOrder(shared.here);
        ASSERT_TRUE(scan.Complete());
        std::vector<RecoveredFile> elsewhere;
        PassRecord outcomes;
        outcomes.scan = &scan;
        bool stopped = false;
        {
            HookedFolder hooked(shared.here);
            auto takenElsewhere = [&] {
                shared.Age(hooked.AsideFolderName());
                elsewhere = shared.RecoverElsewhere();
            };
            if (when == Taken::AfterTheMove)
                hooked.AfterCopyMoved = takenElsewhere;
            else if (when == Taken::BeforeTheUnlink)
                hooked.BeforeUnlink = takenElsewhere;
            else
                outcomes.afterFirst = takenElsewhere;
            RemovalPass pass(scan, hooked);
            try {
                pass.Run(outcomes);
            } catch (const AsideFolderTakenError& error) {
                stopped = true;
                EXPECT_EQ(error.Subfolder(), hooked.AsideFolderName());
            }
        }
        const char* how = when == Taken::AfterTheMove      ? "once the copy was moved"
                          : when == Taken::BeforeTheUnlink ? "right before the unlink"
                                                           : "between two attempts";
        EXPECT_TRUE(stopped) << how;
        ASSERT_FALSE(outcomes.outcomes.empty()) << how;
        EXPECT_EQ(outcomes.outcomes.back().second.Result, RemovalResult::AsideFolderTaken) << how;
        EXPECT_EQ(HiddenNamesIn(shared.server), std::vector<std::string>{}) << how;
        if (copyInside) {
            ASSERT_EQ(outcomes.outcomes.size(), 1u) << ::testing::PrintToString(outcomes.outcomes);
            ASSERT_EQ(elsewhere.size(), 1u);
            EXPECT_EQ(elsewhere[0].Now, "B");
            EXPECT_EQ(FilesIn(shared.server), (Files{{"A", "same"}, {"B", "same"}, {"C", "same"}}));
        } else {
            ASSERT_EQ(outcomes.outcomes.size(), 2u);
            EXPECT_EQ(outcomes.outcomes[0].second, RemovalOutcome{RemovalResult::Removed});
            EXPECT_EQ(FilesIn(shared.server), (Files{{"A", "same"}, {"C", "same"}}));
        }
    }
}

} // namespace
