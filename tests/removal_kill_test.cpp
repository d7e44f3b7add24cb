// A removal killed at any instruction while an editor keeps saving the copy: the next pass puts
// back what the killed one had set aside, so that afterwards no version the editor kept is lost
// or left where nobody looks.
#include "core/removal/DuplicateRemover.h"
#include "core/removal/RemovalFolder.h"

#include "tests/support/Adversary.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 40;
constexpr auto kEditorTime = std::chrono::milliseconds(200);

// Another process that attempts B (keeping A) over and over, each attempt a pass of its own,
// until it is killed.
pid_t StartRemoving(const std::string& Folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        RunOnProcessor(0);
        for (;;) {
            RemovalFolder folder(Folder);
            DuplicateRemover(folder).Attempt("B", "A");
        }
    }
    return pid;
}

TEST(RemovalKilled, AtRandomMomentsWhileTheCopyIsSavedLosesNothingAndHidesNothing) {
    std::mt19937 random(20261215);
    int lost = 0, hidden = 0, putBack = 0;
    for (int run = 0; run < kRuns; ++run) {
        TempFolder folder;
        const std::string same = "version-equal-000000";
        folder.Write("A", same);
        folder.Write("B", same);
        const auto deadline = Clock::now() + kEditorTime;
        // The editor's temporary file is visible: what matters is what the removal hides.
        Adversary editor([&](std::vector<std::string>& Live) {
            RunOnProcessor(1);
            const std::set<std::string> live =
                SaveVersions(folder / "B", folder / "B.saving", same, deadline);
            Live.assign(live.begin(), live.end());
        });
        const pid_t remover = StartRemoving(folder.Path());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
        kill(remover, SIGKILL);
        waitpid(remover, nullptr, 0);
        const std::vector<std::string> live = editor.Finish();

        // The next pass starts with the recovery.
        putBack += static_cast<int>(ScanInNameOrder(folder.Path()).Recovered.size());

        std::set<std::string> visible;
        for (const auto& [name, content] : FilesIn(folder.Path())) {
            if (name[0] == '.')
                ++hidden;
            else
                visible.insert(content);
        }
        for (const std::string& name : AllNamesIn(folder.Path()))
            hidden += name[0] == '.' ? 1 : 0;
        for (const std::string& version : live)
            lost += visible.count(version) == 0 ? 1 : 0;
        EXPECT_EQ(ReadWholeFile(folder / "A"), same);
    }
    EXPECT_EQ(lost, 0) << "versions lost or hidden in " << kRuns << " runs";
    EXPECT_EQ(hidden, 0) << "hidden entries left; " << putBack << " files put back";
}

} // namespace
