#pragma once

#include <sys/statvfs.h>
#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

// The room left on a nearly full card, in clusters of 4096 bytes, counted from what the mount
// was given: what the backing folder held before costs nothing, and gives its clusters back when
// removed. A file's data takes whole clusters; a folder made takes one; a folder's names take
// 32-byte entries (one, and one per 13 bytes of name, as FAT's long names do), 128 to a
// cluster, and a folder grows by a cluster when a new name does not fit. What needs a cluster
// when none is left is refused; an empty file costs nothing while its folder has entries left.
class Room {
public:
    static constexpr long long kCluster = 4096;

    explicit Room(long long Bytes) : m_left(Bytes / kCluster), m_total(m_left) {}

    // Held across each of the calls below and the file call it allows, so that two calls
    // cannot spend one cluster.
    std::mutex& Lock() { return m_mutex; }

    // The cluster Folder (relative to Backing) needs for the new entry Name, spent; false when
    // the room is short.
    bool TakeName(int Backing, const std::string& Folder, const std::string& Name);
    bool TakeFolder();
    // The clusters a file growing or shrinking from OldSize to NewSize takes or gives back.
    bool Resize(off_t OldSize, off_t NewSize);
    // The clusters the entry Relative holds, asked before it is removed, and given back once
    // it is.
    struct Held {
        ino_t folder = 0; // a folder's inode, 0 for a file
        long long clusters = 0;
    };
    Held HeldBy(int Backing, const std::string& Relative);
    void GiveBack(const Held& Clusters);
    // Spends everything left, as the camera filling the card would (asked by a signal).
    void AskToFill() { m_fillAsked = true; }
    void Describe(struct statvfs* Status);

private:
    long long ClustersOf(int Backing, const std::string& Folder);
    void FillIfAsked();

    std::mutex m_mutex;
    long long m_left;
    long long m_total;
    std::map<ino_t, long long> m_folderClusters;
    std::atomic<bool> m_fillAsked{false};
};
