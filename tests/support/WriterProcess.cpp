/*
 * Forks a child that opens a file for writing and holds it until the parent lets go. The child
 * sends the errno of its open, or 0, through one pipe, then blocks on the other until the
 * destructor closes it.
 */
#include "tests/support/WriterProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

WriterProcess::WriterProcess(const std::string& Path, bool Blocking) {
    int report[2], release[2];
    if (pipe(report) != 0 || pipe(release) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        // Only the two pipe ends stay: an inherited descriptor would hold the parent's lease.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != report[1] && fd != release[0])
                close(fd);
        const int fd = open(Path.c_str(), O_WRONLY | (Blocking ? 0 : O_NONBLOCK));
        const int error = fd < 0 ? errno : 0;
        (void)!write(report[1], &error, sizeof error);
        char ignored;
        (void)!read(release[0], &ignored, 1);
        _exit(0);
    }
    // With the parent's copy closed, a child that dies early ends the pipe, and WaitForOpen throws
    // instead of waiting forever.
    close(report[1]);
    close(release[0]);
    m_report = report[0];
    m_release = release[1];
}

WriterProcess::~WriterProcess() {
    // Must come before waitpid: closing this end is what lets the child's read return and the
    // child exit.
    close(m_release);
    close(m_report);
    waitpid(m_pid, nullptr, 0);
}

int WriterProcess::WaitForOpen() {
    int error = -1;
    if (read(m_report, &error, sizeof error) != sizeof error)
        throw std::runtime_error("writer process gave no report");
    return error;
}
