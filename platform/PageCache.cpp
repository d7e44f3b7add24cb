#include "platform/PageCache.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {

#ifdef __NR_cachestat
constexpr long kCachestat = __NR_cachestat;
#else
// The system's headers predate the call; its number is the same on every architecture.
constexpr long kCachestat = 451;
#endif

// The kernel's struct cachestat_range and struct cachestat.
struct CachestatRange {
    uint64_t offset;
    uint64_t length;
};
struct Cachestat {
    uint64_t cached;
    uint64_t dirty;
    uint64_t writeback;
    uint64_t evicted;
    uint64_t recentlyEvicted;
};

} // namespace

std::optional<bool> InPageCache(int Fd, int64_t Offset, int64_t Length) {
    if (Length <= 0)
        return true;
    const int64_t page = sysconf(_SC_PAGESIZE);
    const CachestatRange range{static_cast<uint64_t>(Offset), static_cast<uint64_t>(Length)};
    Cachestat status{};
    if (syscall(kCachestat, Fd, &range, &status, 0) != 0)
        return std::nullopt;
    const int64_t pages = (Offset + Length + page - 1) / page - Offset / page;
    return static_cast<int64_t>(status.cached) >= pages;
}
