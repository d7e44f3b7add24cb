/*
 * Chooses how a scan spreads its reading: one worker with one file at a time on a rotational disk,
 * otherwise one worker per hardware thread. The disk is found in sysfs by the folder's device
 * number; where nothing can be read, it counts as not rotational.
 */
#include "ScanPlan.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

// The block device's own queue, or for a partition its disk's; "" when there is none (virtual
// and network file systems).
bool ReadRotationalFlag(const std::string& DeviceFolder, char& Flag) {
    // The device's sysfs entry is a link, so ".." leads from a partition's real folder to its
    // disk's.
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream file(DeviceFolder + queue);
        if (file >> Flag)
            return true;
    }
    return false;
}

} // namespace

bool StorageProbe::IsRotational(const std::string& Folder) {
    struct stat status {};
    if (stat(Folder.empty() ? "/" : Folder.c_str(), &status) != 0)
        return false;
    const std::string device = "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" +
                               std::to_string(minor(status.st_dev));
    char flag = '0';
    return ReadRotationalFlag(device, flag) && flag == '1';
}

ScanPlan PlanScan(const std::string& Folder, StorageProbe& Storage) {
    const TMD5LaneKind kind = MD5BestLaneKind();
    if (Storage.IsRotational(Folder))
        return {1, true, kind};
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency gives 0 when the number is unknown; one worker then runs.
    return {cores > 0 ? cores : 1, false, kind};
}
