#pragma once

#include <cstddef>
#include <string>

// Told, on the scan's own thread, what a folder scan does as it goes.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // The entry Index, named Name, comes next in listing order and is being read; Listed
    // entries are known so far.
    virtual void Reading(size_t Index, const std::string& Name, size_t Listed) = 0;
};
