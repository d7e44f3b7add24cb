#include "core/scan/ScanPlan.h"

#include "platform/FileSystems.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The block device's own queue, or for a partition its disk's; "" when there is none (virtual
// and network file systems).
bool ReadRotationalFlag(const std::string& DeviceFolder, char& Flag) {
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream file(DeviceFolder + queue);
        if (file >> Flag)
            return true;
    }
    return false;
}

// Files open at once across the workers: a small share of the descriptors the process may
// hold, and few enough that their read buffers stay a few tens of MiB on any machine.
int OpenFileBudget() {
    constexpr int kMostFiles = 128;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostFiles;
    return std::max<int>(1, std::min<rlim_t>(kMostFiles, limit.rlim_cur / 8));
}

} // namespace

bool StorageProbe::KeepsFilesInMemory(int FolderFd) {
    return ::KeepsFilesInMemory(FolderFd);
}

bool StorageProbe::IsRotational(int FolderFd) {
    struct stat status {};
    if (fstat(FolderFd, &status) != 0)
        return false;
    const std::string device = "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" +
                               std::to_string(minor(status.st_dev));
    char flag = '0';
    return ReadRotationalFlag(device, flag) && flag == '1';
}

ScanPlan PlanScan(int FolderFd, StorageProbe& Storage) {
    const LaneKind kind = BestLaneKind();
    const int lanes = Md5Lanes(kind).Count();
    const int budget = OpenFileBudget();
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int workers = std::min(cores, budget);
    return {workers,
            std::max(1, std::min(lanes, budget / workers)),
            kind,
            1,
            std::max(4, cores),
            Storage.IsRotational(FolderFd),
            Storage.KeepsFilesInMemory(FolderFd)};
}
