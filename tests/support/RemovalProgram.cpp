// A removal pass, or a recovery alone, as a process of its own, for the tests that kill it at
// any file call or run it with a clock of its own:
//   removal_program recover FOLDER
//     puts back what interrupted passes left, one line each: WAS <tab> NOW <tab> ERROR <tab> ALONE
//   removal_program remove FOLDER [--kept-changes-after-move] NAME:GROUP...
//     a pass over a scan made of NAMEs, equal where their GROUPs are, one line per attempt:
//     COPY <tab> RESULT <tab> STAYS-AS; with --kept-changes-after-move, the first kept file is
//     rewritten once its copy is set aside, so that the copy must go back.
#include "core/recovery/LeftoverRecovery.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"

#include "platform/UniqueFd.h"
#include "tests/support/HookedFolder.h"
#include "tests/support/MadeScan.h"
#include "tests/support/OutcomePrinter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

int Recover(const std::string& Folder) {
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(Folder.c_str());
        return 1;
    }
    for (const RecoveredFile& file : RecoverLeftovers(fd))
        std::printf("%s\t%s\t%d\t%d\n", file.Was.c_str(), file.Now.c_str(), file.Error.Errno,
                    file.LeftAlone ? 1 : 0);
    close(fd);
    return 0;
}

struct Printed : RemovalObserver {
    const ScanResult* scan = nullptr;
    void Attempted(int64_t, const RemovalOrder::Attempt& Attempt,
                   const RemovalOutcome& Outcome) override {
        std::printf("%s\t%s\t%s\n", scan->Names[Attempt.Copy].c_str(), ResultName(Outcome.Result),
                    StaysAs(Outcome).c_str());
        std::fflush(stdout);
    }
    void Skipped(int64_t) override {}
};

int Remove(const std::string& Folder, bool KeptChanges, const std::vector<std::string>& Entries) {
    std::vector<std::pair<std::string, std::string>> namesAndGroups;
    for (const std::string& entry : Entries) {
        const std::string::size_type colon = entry.rfind(':');
        namesAndGroups.emplace_back(entry.substr(0, colon), entry.substr(colon + 1));
    }
    const std::shared_ptr<ScanResult> scan = MadeScan(namesAndGroups);
    scan->Folder = Folder;
    // Held open until the pass ends: a client that numbers folders by its own nodes (sshfs) may
    // number it anew once nothing holds it, and the pass would take it for another folder.
    const UniqueFd folderFd(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    scan->Identity = IdentityOf(folderFd.Get());
    // The kept file is rewritten from this very process, which must then hold no lease on it.
    HookedFolder folder(Folder, KeptChanges ? LeaseRequest::Skip : LeaseRequest::Try);
    if (KeptChanges) {
        const std::string kept = Folder + "/" + namesAndGroups.front().first;
        folder.AfterCopyMoved = [kept] {
            const int file = open(kept.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (file >= 0 && write(file, "changed", 7) == 7)
                fsync(file);
            close(file);
        };
    }
    RemovalPass pass(*scan, folder);
    Printed printed;
    printed.scan = scan.get();
    pass.Run(printed);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "recover") == 0)
        return Recover(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "remove") == 0) {
        int next = 3;
        bool keptChanges = false;
        if (std::strcmp(argv[next], "--kept-changes-after-move") == 0) {
            keptChanges = true;
            ++next;
        }
        return Remove(argv[2], keptChanges, std::vector<std::string>(argv + next, argv + argc));
    }
    std::fprintf(stderr, "usage: removal_program recover FOLDER | remove FOLDER "
                         "[--kept-changes-after-move] NAME:GROUP...\n");
    return 2;
}
