#include "core/scan/ScanPlan.h"

#include "platform/FileSystems.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>

namespace {

// The flag of the block device's own queue, or for a partition its disk's; false when there is
// none (virtual and network file systems).
bool ReadRotationalFlag(const std::string& DeviceFolder, char& Flag) {
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream file(DeviceFolder + queue);
        if (file >> Flag)
            return true;
    }
    return false;
}

} // namespace

bool StorageProbe::FilesAlwaysCached(int FolderFd) {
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
