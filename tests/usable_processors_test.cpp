// The processors a scan may keep busy: the affinity mask, and the cgroup's CPU quota.
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanPlan.h"
#include "platform/UsableProcessors.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(UsableProcessors, AQuotaIsWorthItsTimeOverItsPeriodRoundedUp) {
    struct Case {
        const char* cpuMax;
        std::optional<int> processors;
    };
    // A quota of 150000 over a period of 100000 is 1.5 processors, rounded up to 2, and 1000 over
    // 1000000 still gives 1, so a tiny quota never yields zero. "max", a missing period or a
    // negative quota means no limit.
    const Case cases[] = {
        {"max 100000\n", std::nullopt},
        {"100000 100000\n", 1},
        {"150000 100000\n", 2},
        {"50000 100000\n", 1},
        {"900000 100000", 9},
        {"1000 1000000\n", 1},
        {"", std::nullopt},
        {"max", std::nullopt},
        {"-1 100000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessorsOfQuota(c.cpuMax), c.processors) << c.cpuMax;
}

TEST(UsableProcessors, TheTightestQuotaOfTheCgroupAndThoseAboveItHolds) {
    TempFolder mount;
    mkdir((mount / "slice").c_str(), 0755);
    mkdir((mount / "slice/app").c_str(), 0755);
    mkdir((mount / "slice/app/leaf").c_str(), 0755);
    EXPECT_EQ(QuotaOfCgroup(mount.Path(), "/slice/app/leaf"), std::nullopt) << "no cpu.max at all";
    mount.Write("slice/app/leaf/cpu.max", "max 100000\n");
    mount.Write("slice/app/cpu.max", "800000 100000\n");
    mount.Write("slice/cpu.max", "300000 100000\n");
    // The leaf has no limit, its parent allows 8 and the slice 3: the smallest along the path
    // wins.
    EXPECT_EQ(QuotaOfCgroup(mount.Path(), "/slice/app/leaf"), 3);
    EXPECT_EQ(QuotaOfCgroup(mount.Path(), "/slice/app"), 3);
    // 1.5 rounds up to 2, now tighter than the slice's 3.
    mount.Write("slice/app/leaf/cpu.max", "150000 100000\n");
    EXPECT_EQ(QuotaOfCgroup(mount.Path(), "/slice/app/leaf"), 2);
    // The root is the mount folder itself, which has no cpu.max here; quotas below it do not bind
    // it.
    EXPECT_EQ(QuotaOfCgroup(mount.Path(), "/"), std::nullopt);
}

// Runs Body on a thread held to the first Count processors of the process's own mask.
void OnProcessors(int Count, const std::function<void()>& Body) {
    // Affinity set with pid 0 applies to the calling thread, so a short-lived one keeps the test's
    // own mask intact. Joining at once keeps the captured references valid.
    std::thread([&] {
        cpu_set_t own;
        ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
        cpu_set_t held;
        CPU_ZERO(&held);
        // Picks only from the processors already allowed: with a mask of {2, 3, 5} and Count 2, it
        // holds {2, 3}.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < Count; ++cpu)
            if (CPU_ISSET(cpu, &own)) {
                CPU_SET(cpu, &held);
                ++taken;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof held, &held), 0);
        Body();
    }).join();
}

TEST(UsableProcessors, TheAffinityMaskBoundsTheProcessorsAndThePlansWorkers) {
    // Taken before any pinning, as the upper bound for what follows.
    const int all = UsableProcessors();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, static_cast<int>(std::thread::hardware_concurrency()));
    struct Probe : StorageProbe {
        bool IsRotational(int) override { return false; }
    } probe;
    for (int held : {1, 2}) {
        // A machine with one usable processor cannot show a result of 2.
        if (held > all)
            continue;
        OnProcessors(held, [&] {
            EXPECT_EQ(UsableProcessors(), held);
            EXPECT_EQ(PlanScan(AT_FDCWD, probe).Workers, held);
        });
    }
}

} // namespace
