#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs Command in a process of its own session if this process ends while the guard stands
// (killed by a signal or a timeout): a test that never reached its destructors still leaves
// nothing mounted or running. Destroyed, it only ends.
class ExitGuard {
public:
    explicit ExitGuard(std::vector<std::string> Command);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

private:
    int m_pipe = -1; // the write end of the guard's standard input
    pid_t m_guard = -1;
};
