#include "tests/support/ExitGuard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ExitGuard::ExitGuard(std::vector<std::string> Command) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ends[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Out of this process's group, which a timeout may kill whole.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // The line "done" dismisses it; the pipe's end without it means this process is gone.
    std::vector<std::string> arguments = {
        "/bin/sh", "-c", "read -r word; [ \"$word\" = done ] || exec \"$@\"", "exit-guard"};
    arguments.insert(arguments.end(), Command.begin(), Command.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_guard, argv[0], &files, &attributes, argv.data(), environ) == 0)
        m_pipe = ends[1];
    else
        close(ends[1]);
    close(ends[0]);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
}

ExitGuard::~ExitGuard() {
    if (m_pipe < 0)
        return;
    const char done[] = "done\n";
    // Were it not told, it would only do again what the test's own end did.
    [[maybe_unused]] const ssize_t told = write(m_pipe, done, sizeof done - 1);
    close(m_pipe);
    waitpid(m_guard, nullptr, 0);
}
