/*
 * Decides whether a change to the backing folder fits, by keeping one count of free clusters and a
 * map of folder sizes by inode. The calls that take room apply a pending fill first, then check
 * the count, then deduct. Nothing here changes the backing folder, so the caller makes the change
 * itself under the lock.
 */
#include "tests/fuse/Room.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr long long kEntriesPerCluster = Room::kCluster / 32;

// The division rounds up: 13 bytes of name give 1 + 25 / 13 = 2 entries, 14 give 3.
long long EntriesOf(const std::string& Name) {
    return 1 + static_cast<long long>(Name.size() + 12) / 13;
}

long long ClustersFor(off_t Size) {
    return (static_cast<long long>(Size) + Room::kCluster - 1) / Room::kCluster;
}

long long EntriesIn(int Backing, const std::string& Folder) {
    const int fd = openat(Backing, Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    long long entries = 0;
    while (const dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries += EntriesOf(entry->d_name);
    closedir(listing);
    return entries;
}

} // namespace

// A remembered count is not worked out again, so a folder keeps its clusters when names leave it.
long long Room::ClustersOf(int Backing, const std::string& Folder) {
    struct stat status {};
    if (fstatat(Backing, Folder.c_str(), &status, 0) != 0)
        return 1;
    const auto known = m_folderClusters.find(status.st_ino);
    if (known != m_folderClusters.end())
        return known->second;
    // A folder met for the first time holds the clusters its names need.
    const long long needed =
        (EntriesIn(Backing, Folder) + kEntriesPerCluster - 1) / kEntriesPerCluster;
    return m_folderClusters[status.st_ino] = std::max(1LL, needed);
}

// The exchange clears the request as it reads it, so one request empties the room once and
// clusters given back later can be spent.
void Room::FillIfAsked() {
    if (m_fillAsked.exchange(false))
        m_left = 0;
}

bool Room::TakeName(int Backing, const std::string& Folder, const std::string& Name) {
    FillIfAsked();
    const long long clusters = ClustersOf(Backing, Folder);
    // With 127 entries used of 128, an 8-byte name needs 2, and 129 calls for another cluster.
    if (EntriesIn(Backing, Folder) + EntriesOf(Name) <= clusters * kEntriesPerCluster)
        return true;
    if (m_left < 1)
        return false;
    struct stat status {};
    fstatat(Backing, Folder.c_str(), &status, 0);
    --m_left;
    m_folderClusters[status.st_ino] = clusters + 1;
    return true;
}

bool Room::TakeFolder() {
    FillIfAsked();
    if (m_left < 1)
        return false;
    --m_left;
    return true;
}

bool Room::Resize(off_t OldSize, off_t NewSize) {
    FillIfAsked();
    const long long more = ClustersFor(NewSize) - ClustersFor(OldSize);
    // Shrinking makes this negative, so it passes even with nothing left: 5000 to 4000 bytes gives
    // one cluster back.
    if (more > m_left)
        return false;
    m_left -= more;
    return true;
}

Room::Held Room::HeldBy(int Backing, const std::string& Relative) {
    struct stat status {};
    if (fstatat(Backing, Relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    // A file's clusters go with its last name.
    if (S_ISREG(status.st_mode))
        return {0, status.st_nlink == 1 ? ClustersFor(status.st_size) : 0};
    if (!S_ISDIR(status.st_mode))
        return {};
    const auto known = m_folderClusters.find(status.st_ino);
    return {status.st_ino, known != m_folderClusters.end() ? known->second : 1};
}

void Room::GiveBack(const Held& Clusters) {
    m_left += Clusters.clusters;
    // An inode number may be reused, and a new folder must not inherit the old count.
    if (Clusters.folder != 0)
        m_folderClusters.erase(Clusters.folder);
}

void Room::Describe(struct statvfs* Status) {
    FillIfAsked();
    Status->f_bsize = Status->f_frsize = static_cast<unsigned long>(kCluster);
    // Removing what was there before can raise the room above its starting total; the larger keeps
    // free blocks within the total.
    Status->f_blocks = static_cast<fsblkcnt_t>(std::max(m_total, m_left));
    Status->f_bfree = Status->f_bavail = static_cast<fsblkcnt_t>(m_left);
}
