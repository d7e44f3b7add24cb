/*
 * Starts from the number of processors the affinity mask allows and lowers it to the tightest CPU
 * quota met between the process's own cgroup and the root of the cgroup v2 mount. The quota counts
 * only when both the mount and the "0::" line are found; otherwise the affinity count stands.
 * Nothing is kept between calls, so a later call sees changed limits.
 */
#include "platform/UsableProcessors.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

int ProcessorsOfAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails where the kernel's mask is larger than cpu_set_t. The fallback may return 0
    // for "unknown", which UsableProcessors raises to 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// Where the cgroup v2 hierarchy is mounted: /sys/fs/cgroup, or /sys/fs/cgroup/unified beside
// the version 1 controllers.
std::optional<std::string> CgroupTwoMount() {
    std::ifstream mounts("/proc/self/mounts");
    std::string device, mountPoint, type, rest;
    while (mounts >> device >> mountPoint >> type && std::getline(mounts, rest))
        if (type == "cgroup2")
            return mountPoint;
    return std::nullopt;
}

// The process's own cgroup in that hierarchy: the line "0::PATH" of /proc/self/cgroup.
std::optional<std::string> OwnCgroup() {
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);)
        if (line.rfind("0::", 0) == 0)
            return line.substr(3);
    return std::nullopt;
}

} // namespace

std::optional<int> ProcessorsOfQuota(const std::string& CpuMax) {
    std::istringstream text(CpuMax);
    long long quota = 0, period = 0;
    // "max 100000" stops here, since "max" does not read as a number.
    if (!(text >> quota >> period) || quota <= 0 || period <= 0)
        return std::nullopt;
    // Rounded up: "150000 100000" gives (150000 + 99999) / 100000 = 2.
    return static_cast<int>(std::max<long long>(1, (quota + period - 1) / period));
}

std::optional<int> QuotaOfCgroup(const std::string& Mount, const std::string& Cgroup) {
    std::optional<int> tightest;
    std::string path = Cgroup;
    for (;;) {
        std::ifstream file(Mount + path + "/cpu.max");
        std::string text;
        // A level without a readable cpu.max yields no line and is passed over.
        if (std::getline(file, text))
            if (const std::optional<int> quota = ProcessorsOfQuota(text))
                tightest = std::min(tightest.value_or(*quota), *quota);
        const size_t slash = path.find_last_of('/');
        // "/user.slice/app.scope" is followed by "/user.slice", then by the empty path, which
        // reads the mount's own cpu.max and ends the loop.
        if (path.empty() || slash == std::string::npos)
            return tightest;
        path.erase(slash);
    }
}

int UsableProcessors() {
    int processors = ProcessorsOfAffinity();
    const std::optional<std::string> mount = CgroupTwoMount();
    const std::optional<std::string> cgroup = OwnCgroup();
    if (mount && cgroup)
        if (const std::optional<int> quota = QuotaOfCgroup(*mount, *cgroup))
            processors = std::min(processors, *quota);
    return std::max(1, processors);
}
