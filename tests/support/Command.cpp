/*
 * Runs a command to its end and returns its standard output, standard error and exit code.
 * RunCommand connects two pipes to the child, Drain empties them until both close, and only then
 * is the child waited for, so a full pipe cannot block it.
 */
#include "tests/support/Command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {

// Reads both pipes to their ends, whichever fills first.
void Drain(int Out, int Error, CommandResult& Result) {
    pollfd fds[2] = {{Out, POLLIN, 0}, {Error, POLLIN, 0}};
    std::string* into[2] = {&Result.Out, &Result.Error};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            return;
        for (int i = 0; i < 2; ++i) {
            // An entry without events is skipped, because reading it could block while the other
            // pipe fills up.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<size_t>(got));
            } else {
                // poll ignores negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

// Arguments must hold at least the program's name, which is looked up in PATH.
CommandResult RunCommand(const std::vector<std::string>& Arguments,
                         const std::vector<std::string>& Environment) {
    CommandResult result;
    int out[2], error[2];
    // The child's spare copies of the pipe ends close on exec; the duplicates made as 1 and 2 stay
    // open.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    std::vector<char*> argv;
    for (const std::string& argument : Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The given variables come before the inherited ones, so getenv, which takes the first match,
    // finds them.
    std::vector<std::string> variables(Environment);
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    // The pointers are taken only once variables is complete, since its growth would move the
    // strings.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // A process group of its own: what it starts may signal its whole group on its way out.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go before Drain, which would otherwise wait for ever for the
    // pipes to end.
    close(out[1]);
    close(error[1]);
    if (spawned == 0)
        Drain(out[0], error[0], result);
    close(out[0]);
    close(error[0]);
    if (spawned != 0) {
        // posix_spawnp returns the error number itself, so errno is not consulted.
        result.Error = std::strerror(spawned);
        return result;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
