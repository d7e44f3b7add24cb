/*
 * Compares two open files in lockstep, one block from each per round, and stops at the first
 * failed read, difference or end of data. Both blocks are halves of a single allocation, so one
 * buffers object serves one comparison at a time.
 */
#include "core/removal/ContentComparison.h"

#include "platform/FileErrors.h"
#include "platform/ReadOnlyFile.h"

#include <cstring>
#include <variant>

namespace {

constexpr int64_t kChunk = 256 * 1024;

// Fills Buffer as far as the file allows: the bytes read, fewer than a chunk only at the end of
// the data, or the problem that stopped the read.
std::variant<int64_t, FileProblem> ReadChunk(ReadOnlyFile& File, char* Buffer) {
    int64_t filled = 0;
    try {
        while (filled < kChunk) {
            const int64_t got = File.ReadDirect(Buffer + filled, kChunk - filled);
            if (got == 0)
                break;
            // Short reads are added up until the chunk is full or the data ends; otherwise two
            // equal files read in different portions would seem to differ.
            filled += got;
        }
    } catch (const FileError& error) {
        return error.Problem();
    }
    return filled;
}

} // namespace

char* ComparisonBuffers::Copy() {
    Allocate();
    return m_bytes.get();
}

char* ComparisonBuffers::Kept() {
    Allocate();
    return m_bytes.get() + kChunk;
}

void ComparisonBuffers::Allocate() {
    // Left as they come: every byte compared is read first.
    if (!m_bytes)
        m_bytes.reset(new char[2 * kChunk]);
}

std::optional<RemovalOutcome> CompareContent(ReadOnlyFile& Copy, ReadOnlyFile& Kept, int64_t Size,
                                             ComparisonBuffers& Buffers,
                                             RemovalResult IfDifferent) {
    for (int64_t compared = 0;;) {
        const auto copyRead = ReadChunk(Copy, Buffers.Copy());
        if (const auto* problem = std::get_if<FileProblem>(&copyRead))
            return RemovalOutcome{RemovalResult::CopyUnreadable, *problem};
        const auto keptRead = ReadChunk(Kept, Buffers.Kept());
        if (const auto* problem = std::get_if<FileProblem>(&keptRead))
            return RemovalOutcome{RemovalResult::KeptUnreadable, *problem};
        const int64_t copyGot = std::get<int64_t>(copyRead);
        compared += copyGot;
        // The counts are compared first, so memcmp sees only bytes that both reads filled.
        if (copyGot != std::get<int64_t>(keptRead) || compared > Size ||
            std::memcmp(Buffers.Copy(), Buffers.Kept(), static_cast<size_t>(copyGot)) != 0)
            return RemovalOutcome{IfDifferent};
        // A partial chunk marks the end: 600000 bytes come as 262144, 262144 and 75712. An exact
        // multiple such as 524288 needs a third, empty read.
        if (copyGot < kChunk)
            return compared == Size ? std::nullopt
                                    : std::optional<RemovalOutcome>(RemovalOutcome{IfDifferent});
    }
}
