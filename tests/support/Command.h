#pragma once

#include <string>
#include <vector>

// What a program run to its end printed and how it ended.
struct CommandResult {
    int ExitCode = -1; // -1 when it could not start, 128 + N when signal N ended it
    std::string Out;
    std::string Error;
};

// Runs Arguments[0], found on PATH, with the rest as its arguments (no shell), and waits for its
// end. Environment: NAME=VALUE pairs added to this process's own.
CommandResult RunCommand(const std::vector<std::string>& Arguments,
                         const std::vector<std::string>& Environment = {});
