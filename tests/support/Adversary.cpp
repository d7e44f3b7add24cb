/*
 * Gives tests a second process that works on the same files at the same time. Adversary forks,
 * runs the given body in the child and carries its report back through a pipe; Finish collects it,
 * and the destructor cleans up when Finish was not called. SaveVersions is a loop that keeps
 * replacing a file, and the processor helpers make the processes overlap.
 */
#include "tests/support/Adversary.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

bool WriteNew(const std::string& Path, const std::string& Content) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A write that stops short counts as a failure, though the partial file stays in place.
    const bool written =
        write(fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
    close(fd);
    return written;
}

void Spin(std::chrono::microseconds Time) {
    const auto end = Clock::now() + Time;
    while (Clock::now() < end) {
    }
}

void RunOnProcessor(int Index) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return;
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        // Index wraps round the allowed processors, counted in order. With 2, 5 and 7 allowed,
        // Index 4 gives 4 % 3 = 1, which is processor 5.
        if (seen++ == Index % CPU_COUNT(&allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

SideBySide::SideBySide() {
    // The old mask must be saved before the process is narrowed to one processor, or there would
    // be nothing to go back to.
    m_restore = sched_getaffinity(0, sizeof m_allowed, &m_allowed) == 0;
    RunOnProcessor(0);
}

SideBySide::~SideBySide() {
    if (m_restore)
        sched_setaffinity(0, sizeof m_allowed, &m_allowed);
}

// Body runs in a copy of the test's memory, so only the lines in Report reach the parent, and only
// once Body has returned.
Adversary::Adversary(const std::function<void(std::vector<std::string>& Report)>& Body) {
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
        close(channel[0]);
        std::vector<std::string> report;
        Body(report);
        for (const std::string& line : report) {
            const std::string framed = line + "\n";
            (void)!write(channel[1], framed.data(), framed.size());
        }
        // Leaves without the exit handlers and buffered output inherited from the test process.
        _exit(0);
    }
    // While the parent held this end open, reading in Finish would never come to an end.
    close(channel[1]);
    m_report = channel[0];
}

Adversary::~Adversary() {
    // Closed before the wait, so that a child still writing fails instead of blocking on a full
    // pipe.
    if (m_report >= 0)
        close(m_report);
    if (m_pid > 0)
        waitpid(m_pid, nullptr, 0);
}

std::vector<std::string> Adversary::Finish() {
    std::string text;
    char buffer[4096];
    // Reads to the end before waiting: a child with more to report than the pipe holds could not
    // exit otherwise.
    for (ssize_t got; (got = read(m_report, buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    close(m_report);
    m_report = -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::set<std::string> SaveVersions(const std::string& Copy, const std::string& Temporary,
                                   const std::string& Same, Clock::time_point Deadline) {
    std::set<std::string> live;
    int version = 0;
    auto writeVersion = [&] {
        // Odd versions are unique and even ones equal Same: version 1 is "version-unique-00001",
        // version 2 is Same.
        ++version;
        char unique[32];
        snprintf(unique, sizeof unique, "version-unique-%05d", version);
        const std::string content = version % 2 == 0 ? Same : std::string(unique);
        if (!WriteNew(Temporary, content))
            _exit(1);
        if (content != Same)
            live.insert(content);
    };
    writeVersion();
    for (long turn = 1; Clock::now() < Deadline; ++turn) {
        if (renameat2(AT_FDCWD, Temporary.c_str(), AT_FDCWD, Copy.c_str(), RENAME_EXCHANGE) != 0) {
            // The copy is gone: the temporary file becomes it, never over a file that appeared.
            if (renameat2(AT_FDCWD, Temporary.c_str(), AT_FDCWD, Copy.c_str(), RENAME_NOREPLACE) !=
                0)
                continue;
            writeVersion();
        } else if (turn % 64 == 0) {
            // After the exchange, Temporary holds what Copy held. It is forgotten before being
            // deleted, since this process discards it itself; erasing Same changes nothing, as it
            // is never in the set.
            live.erase(ReadWholeFile(Temporary));
            unlink(Temporary.c_str());
            writeVersion();
        }
    }
    return live;
}
