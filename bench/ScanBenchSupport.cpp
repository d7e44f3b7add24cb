#include "bench/ScanBenchSupport.h"

#include "bench/BenchSupport.h"
#include "platform/FolderEntries.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::vector<std::string> PlainFilesOf(const std::string& Folder) {
    std::vector<std::string> names;
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    {
        FolderEntries entries(fd);
        for (std::string name; entries.Next(name);)
            names.push_back(name);
    }
    close(fd);
    return names;
}

double TimeMd5sum(const std::string& Folder, const std::vector<std::string>& Names) {
    std::vector<char*> argv{const_cast<char*>("md5sum"), const_cast<char*>("--")};
    for (const std::string& name : Names)
        argv.push_back(const_cast<char*>(name.c_str()));
    argv.push_back(nullptr);
    // posix_spawn: no copy of this process's page tables in the measured time.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = Now();
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "md5sum", &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "md5sum failed\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return Now() - start;
}
