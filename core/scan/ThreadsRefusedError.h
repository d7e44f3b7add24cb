#pragma once

#include <stdexcept>

// The system refused the threads a scan cannot go without, its listing and one digest worker (a
// limit on processes or threads, or on memory): nothing was read. Raised, since it ends the scan.
class ThreadsRefusedError : public std::runtime_error {
public:
    ThreadsRefusedError() : std::runtime_error("the system refused the scan's threads") {}
};
