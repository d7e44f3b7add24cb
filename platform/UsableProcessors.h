#pragma once

#include <optional>
#include <string>

// How many processors this process may keep busy: those its affinity mask lets it run on
// (taskset, a container's cpuset), and no more than its cgroup's CPU quota gives it time for
// (cgroup v2 cpu.max: a container's or a systemd slice's limit); one at least.
int UsableProcessors();

// The processors' worth of time one cpu.max allows ("QUOTA PERIOD" in microseconds, rounded
// up); nothing for "max" (no quota) or what cannot be read as a quota.
std::optional<int> ProcessorsOfQuota(const std::string& CpuMax);

// The tightest quota of the cgroup Cgroup (a path such as "/user.slice/app.scope") and of every
// cgroup above it, under the cgroup v2 hierarchy mounted at Mount; nothing where none sets one.
std::optional<int> QuotaOfCgroup(const std::string& Mount, const std::string& Cgroup);
