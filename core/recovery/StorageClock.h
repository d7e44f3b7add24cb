#pragma once

#include <ctime>
#include <optional>

// The storage's own clock, as it stamps a fresh entry: the machines that share a folder need not
// agree on the time, and a pass's marks carry the storage's. Read once, by an empty file made and
// removed in the folder, which takes no room that a full card lacks, or, where the folder takes no
// new entry, in a subfolder of the pass's.
class StorageClock {
public:
    explicit StorageClock(int FolderFd) : m_folderFd(FolderFd) {}

    enum class Since {
        Lately,  // in the last few minutes
        Long,    // longer ago
        Unknown, // the storage's time could not be read
    };
    // When a change at When happened; SubfolderFd is where to read the time when the folder
    // itself takes no new entry. On a read-only storage, nothing can be at work: Long.
    Since Changed(time_t When, int SubfolderFd);

private:
    std::optional<time_t> Now(int SubfolderFd);

    int m_folderFd;
    bool m_readOnly = false;
    std::optional<time_t> m_now;
};
