#include "core/DigestMemory.h"

#include <functional>

namespace {

bool SameTime(const timespec& Left, const timespec& Right) {
    return Left.tv_sec == Right.tv_sec && Left.tv_nsec == Right.tv_nsec;
}

} // namespace

size_t DigestMemory::FileKeyHash::operator()(const FileKey& Key) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(Key.inode) * 0x9E3779B97F4A7C15u ^
                                 static_cast<uint64_t>(Key.device));
}

bool DigestMemory::SettledBefore(const struct stat& Status, const timespec& ReadStart) {
    const timespec& changed = Status.st_ctim;
    const time_t settled = ReadStart.tv_sec - kSettledSeconds;
    return changed.tv_sec < settled ||
           (changed.tv_sec == settled && changed.tv_nsec <= ReadStart.tv_nsec);
}

DigestMemory::Read DigestMemory::Of(const struct stat& Status, const Md5Digest& Digest) {
    return {{Status.st_dev, Status.st_ino},
            {Status.st_size, Status.st_mtim, Status.st_ctim, Digest}};
}

void DigestMemory::Remember(const std::vector<Read>& Digests) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.reserve(m_kept.size() + Digests.size());
    for (const Read& read : Digests)
        m_kept[read.key] = read.kept;
}

bool DigestMemory::Empty() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept.empty();
}

std::optional<Md5Digest> DigestMemory::Recall(const struct stat& Status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto kept = m_kept.find({Status.st_dev, Status.st_ino});
    if (kept == m_kept.end())
        return std::nullopt;
    const Kept& was = kept->second;
    if (was.size != Status.st_size || !SameTime(was.modified, Status.st_mtim) ||
        !SameTime(was.changed, Status.st_ctim)) {
        m_kept.erase(kept);
        return std::nullopt;
    }
    return was.digest;
}
