#include "core/scan/ReadPolicy.h"

#include "digest/Md5Lanes.h"
#include "platform/PageCache.h"
#include "platform/UsableProcessors.h"

#include <sys/resource.h>

#include <algorithm>
#include <optional>

namespace {

// Files open at once across the workers: a small share of the descriptors the process may
// hold, and few enough that their read buffers stay a few tens of MiB on any machine.
int OpenFileBudget() {
    constexpr int kMostFiles = 128;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostFiles;
    return std::max<int>(1, std::min<rlim_t>(kMostFiles, limit.rlim_cur / 8));
}

constexpr int kChunksAhead = 4;

} // namespace

// Every processor the process may use digests. The device is read by one reader or by as many
// as those processors, four at least (measured on a virtual disk: four keep it busier than two);
// one first where it says it spins, once there is enough to read to try.
ScanPlan PlanScan(int FolderFd, StorageProbe& Storage) {
    const int budget = OpenFileBudget();
    const int processors = UsableProcessors();
    ScanPlan plan;
    plan.Kind = BestLaneKind();
    plan.Workers = std::min(processors, budget);
    plan.LanesPerWorker = std::max(1, std::min(Md5Lanes(plan.Kind).Count(), budget / plan.Workers));
    plan.FewestReaders = 1;
    plan.MostReaders = std::max(4, processors);
    plan.StartWithFewest = Storage.IsRotational(FolderFd);
    plan.FilesAlwaysCached = Storage.FilesAlwaysCached(FolderFd);
    return plan;
}

Source FirstSource(const ScanPlan& Plan, bool CannotTellByReading, int Fd, int64_t Size) {
    if (Plan.FilesAlwaysCached)
        return Source::Cached;
    if (Size <= kLaneReadSize && !CannotTellByReading)
        return Source::CachedPart;
    const std::optional<bool> cached = InPageCache(Fd, 0, Size);
    if (!cached)
        return CannotTellByReading ? Source::Device : Source::CachedPart;
    if (!*cached)
        return Source::Device;
    return CannotTellByReading ? Source::Cached : Source::CachedPart;
}

Source NextSource(Source Now, ReadMet What, int Fd, int64_t Offset, int64_t Size) {
    switch (What) {
    case ReadMet::MissingBytes:
        if (Now == Source::Asked || Size <= kLaneReadSize)
            return Source::Asked;
        return Source::Device;
    case ReadMet::RefusedRead: {
        const std::optional<bool> cached = InPageCache(Fd, Offset, Size - Offset);
        return cached && *cached ? Source::Cached : Source::Device;
    }
    case ReadMet::NoDeviceReader:
        return Source::Cached;
    }
    return Now;
}

bool ReaderMayTake(bool BeingRead, int ChunksWaiting) {
    return !BeingRead && ChunksWaiting < kChunksAhead;
}
