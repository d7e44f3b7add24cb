#pragma once

#include "core/removal/RemovalOutcome.h"

#include <cstdint>
#include <memory>
#include <optional>

class ReadOnlyFile;

// The blocks both files of an attempt are read into for comparing, made at the first use and kept
// for the attempts that follow.
class ComparisonBuffers {
public:
    char* Copy();
    char* Kept();

private:
    void Allocate();
    std::unique_ptr<char[]> m_bytes;
};

// Nothing when both files, read on from where they are, hold the same Size bytes and end there;
// otherwise why not: IfDifferent, or the side that could not be read. A file that delivers more
// than its size (one that grows, or a pseudo-file that says 0) is never taken for a copy.
std::optional<RemovalOutcome> CompareContent(ReadOnlyFile& Copy, ReadOnlyFile& Kept, int64_t Size,
                                             ComparisonBuffers& Buffers, RemovalResult IfDifferent);
