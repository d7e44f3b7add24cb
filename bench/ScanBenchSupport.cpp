/*
 * Runs the two sides the benchmarks compare over a folder: md5sum in child processes and the
 * core's scan in this one. PlainFilesOf lists the names that TimeMd5sum then cuts into batches,
 * each short enough for one command line. Spawned starts a child and waits for it, so batches
 * follow one another and their times add up. TimeCoreScan needs no list, since the scan reads the
 * folder itself.
 */
#include "bench/ScanBenchSupport.h"

#include "bench/BenchSupport.h"
#include "core/scan/FolderLister.h"
#include "core/scan/FolderScan.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPlan.h"
#include "platform/FolderEntries.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Bytes of arguments one md5sum is given: half the limit, the rest for the environment.
size_t ArgumentBudget() {
    // sysconf gives -1 when it sets no limit or fails; 128 KiB then stands in. A limit of 2 MiB
    // leaves a budget of 1 MiB.
    const long limit = sysconf(_SC_ARG_MAX);
    return static_cast<size_t>(limit > 0 ? limit : 128 * 1024) / 2;
}

// Argv must end with a null pointer. Argv[0] is looked up in PATH when it holds no slash. A child
// ended by a signal counts as failed, like one with a non-zero exit status.
bool Spawned(const std::vector<char*>& Argv, const posix_spawn_file_actions_t* Actions) {
    pid_t child = 0;
    int status = 0;
    return posix_spawnp(&child, Argv[0], Actions, nullptr, Argv.data(), environ) == 0 &&
           waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

NameList PlainFilesOf(const std::string& Folder) {
    NameList names;
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (fd < 0)
        return names;
    {
        // The block ends the life of entries before the descriptor it was given is closed.
        FolderEntries entries(fd);
        for (std::string name; entries.Next(name);)
            names.Append(name);
    }
    close(fd);
    return names;
}

double TimeMd5sum(const std::string& Folder, const NameList& Names) {
    // posix_spawn: no copy of this process's page tables in the measured time.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes folder, not this process, so the bare names resolve there and stay short.
    posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const size_t budget = ArgumentBudget();
    std::vector<std::string> batch;
    double seconds = 0;
    size_t next = 0;
    // With no names the loop never runs and the time is 0; md5sum without a file would wait on
    // standard input.
    while (next < Names.size()) {
        batch.clear();
        size_t bytes = 0;
        for (; next < Names.size(); ++next) {
            // A name costs its bytes, its terminator and its pointer: 14 + 1 + 8 = 23 for a name
            // of 14 bytes on a 64-bit machine. A budget of 1 MiB then takes 45,590 such names.
            const size_t cost = Names.View(next).size() + 1 + sizeof(char*);
            // A batch takes its first name whatever its cost, otherwise a name above the budget
            // would keep the outer loop turning forever.
            if (!batch.empty() && bytes + cost > budget)
                break;
            batch.emplace_back(Names.View(next));
            bytes += cost;
        }
        std::vector<char*> argv{const_cast<char*>("md5sum"), const_cast<char*>("--")};
        // The pointers lead into the strings of batch, which must not change until the child has
        // been started.
        for (std::string& name : batch)
            argv.push_back(name.data());
        argv.push_back(nullptr);
        // The clock starts after the batch is built: only the process counts.
        const double start = Now();
        if (!Spawned(argv, &actions)) {
            std::fprintf(stderr, "md5sum failed\n");
            std::exit(1);
        }
        seconds += Now() - start;
    }
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

bool RunProgram(const std::vector<std::string>& Arguments) {
    // argv wants writable characters, which the caller's const strings do not give.
    std::vector<std::string> copies = Arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return Spawned(argv, nullptr);
}

double TimeCoreScan(const std::string& Folder) {
    struct Silent : ScanObserver {
        void Reading(size_t, const NameList&) override {}
    } silent;
    FolderLister lister;
    StorageProbe storage;
    const double start = Now();
    // The result is a temporary freed within this statement, so its release is part of the
    // measured time.
    FolderScan(lister, storage).Run(Folder, silent);
    return Now() - start;
}
