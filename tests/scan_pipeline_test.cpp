// The scan's pipeline against the one-file engine: same digests, in listing order, whatever the
// plan; errors where they belong; bounded open files.
#include "FileErrors.h"
#include "FolderListing.h"
#include "ScanPipeline.h"

#include "TempFolder.h"
#include "WriterProcess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The real listing, in name order.
class SortedNames : public FolderListing {
public:
    int FindFirst(const std::string& Path, int Attr, TSearchRec& F) override {
        TSearchRec real;
        for (int result = ::FindFirst(Path, Attr, real); result == 0; result = ::FindNext(real))
            m_names.push_back(real.Name);
        std::sort(m_names.begin(), m_names.end());
        return FindNext(F);
    }
    int FindNext(TSearchRec& F) override {
        if (m_next == m_names.size())
            return ENOENT;
        F.Name = m_names[m_next++];
        return 0;
    }
    void FindClose(TSearchRec&) override {}

private:
    std::vector<std::string> m_names;
    size_t m_next = 0;
};

struct Entry {
    std::string name;
    std::string digest; // or the error's message
};

std::vector<Entry> ScanAll(const std::string& Folder, const ScanPlan& Plan, int* PeakOpen = nullptr,
                           int* KeepAlives = nullptr) {
    SortedNames listing;
    int keepAlives = 0;
    std::vector<Entry> entries;
    {
        ScanPipeline pipeline(listing, Folder, Plan, [&] { ++keepAlives; });
        if (pipeline.FirstResult() != 0)
            return entries;
        std::string name;
        while (pipeline.NextName(name)) {
            entries.push_back({name, ""});
            try {
                entries.back().digest = MD5DigestToStr(pipeline.DigestOfCurrent());
            } catch (const EFileStreamError& error) {
                entries.back().digest = error.what();
                break;
            }
        }
        if (PeakOpen)
            *PeakOpen = pipeline.PeakOpenFiles();
    }
    if (KeepAlives)
        *KeepAlives = keepAlives;
    return entries;
}

std::vector<ScanPlan> Plans() {
    std::vector<ScanPlan> plans;
    for (TMD5LaneKind kind : {TMD5LaneKind::Portable, TMD5LaneKind::AVX2, TMD5LaneKind::AVX512})
        if (MD5LaneKindSupported(kind)) {
            const int lanes = TMD5Lanes(kind).Count();
            plans.push_back({2, lanes, false, kind});
            plans.push_back({3, 3, false, kind});
            plans.push_back({1, lanes, true, kind});
        }
    return plans;
}

std::string Describe(const ScanPlan& Plan) {
    return std::to_string(Plan.Workers) + "x" + std::to_string(Plan.LanesPerWorker) +
           (Plan.OneFileAtATime ? " one-at-a-time " : " ") + MD5LaneKindName(Plan.Kind);
}

TEST(ScanPipeline, EveryPlanGivesTheOneFileDigestsInListingOrder) {
    TempFolder folder;
    std::mt19937 random(7);
    // Sizes around the block and read boundaries, and files that need several reads.
    const std::vector<size_t> sizes = {0,      1,       55,   56,     63,
                                       64,     65,      4096, 262143, 262144,
                                       262145, 1 << 20, 0,    3,      (1 << 20) + 77,
                                       777777, 120,     119};
    std::vector<Entry> expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string bytes(sizes[i], '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i);
        folder.Write(name, bytes);
        expected.push_back({name, MD5DigestToStr(MD5File(folder / name))});
    }
    for (const ScanPlan& plan : Plans()) {
        int peakOpen = 0;
        const std::vector<Entry> entries = ScanAll(folder.Path(), plan, &peakOpen);
        ASSERT_EQ(entries.size(), expected.size()) << Describe(plan);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(entries[i].name, expected[i].name) << Describe(plan);
            EXPECT_EQ(entries[i].digest, expected[i].digest) << Describe(plan) << " " << i;
        }
        if (plan.OneFileAtATime)
            EXPECT_EQ(peakOpen, 1) << Describe(plan);
        else
            EXPECT_LE(peakOpen, plan.Workers * plan.LanesPerWorker) << Describe(plan);
    }
}

TEST(ScanPipeline, AFileThatCannotBeOpenedStopsTheResultsAtItsPlace) {
    TempFolder folder;
    folder.Write("a", "1");
    const std::string busy = folder.Write("b", "2");
    for (int i = 0; i < 40; ++i)
        folder.Write("c" + std::to_string(i), std::string(i * 1000, 'x'));
    WriterProcess writer(busy);
    ASSERT_EQ(writer.WaitForOpen(), 0);
    for (const ScanPlan& plan : Plans()) {
        const std::vector<Entry> entries = ScanAll(folder.Path(), plan);
        ASSERT_EQ(entries.size(), 2u) << Describe(plan);
        EXPECT_EQ(entries[0].digest, MD5DigestToStr(MD5File(folder / "a")));
        EXPECT_EQ(entries[1].digest, "Impossible d'ouvrir le fichier \"" + busy +
                                         "\". Le fichier est utilisé par un autre processus");
    }
}

TEST(ScanPipeline, AFileOfSizeZeroThatDeliversBytesIsDigestedWhole) {
    // Like the files under /proc: the size says 0, the reads deliver bytes.
    TempFolder folder;
    ASSERT_EQ(symlink("/proc/version", (folder / "version").c_str()), 0);
    const std::vector<Entry> entries = ScanAll(folder.Path(), {2, 16, false, MD5BestLaneKind()});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].digest, MD5DigestToStr(MD5File(folder.Write("empty", ""))));
    EXPECT_EQ(entries[0].digest, MD5DigestToStr(MD5File("/proc/version")));
}

TEST(ScanPipeline, WaitingKeepsTheCallerAliveAndStoppingEarlyEnds) {
    // A listing that gives its second entry only once the caller has been kept alive a few times.
    struct SlowListing : FolderListing {
        std::atomic<int>* keepAlives;
        int FindFirst(const std::string&, int, TSearchRec& F) override {
            F.Name = "first";
            return 0;
        }
        int FindNext(TSearchRec& F) override {
            while (*keepAlives < 3)
                usleep(1000);
            F.Name = "second";
            return ++m_calls < 1000 ? 0 : ENOENT;
        }
        void FindClose(TSearchRec&) override {}
        int m_calls = 0;
    };
    TempFolder folder;
    folder.Write("first", "1");
    folder.Write("second", "2");
    std::atomic<int> keepAlives{0};
    SlowListing listing;
    listing.keepAlives = &keepAlives;
    ScanPipeline pipeline(listing, folder.Path(), {2, 16, false, MD5BestLaneKind()},
                          [&] { ++keepAlives; });
    std::string name;
    ASSERT_TRUE(pipeline.NextName(name));
    EXPECT_EQ(name, "first");
    pipeline.DigestOfCurrent();
    ASSERT_TRUE(pipeline.NextName(name));
    EXPECT_EQ(name, "second");
    EXPECT_GE(keepAlives, 3);
    // Destroyed with most of the listing not taken: the threads stop without it.
}

// Lowers the soft limit on open files for the scope, so that only Spare descriptors are free.
class TightOpenFileLimit {
public:
    explicit TightOpenFileLimit(int Spare) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit tight = m_saved;
        tight.rlim_cur = LimitLeaving(Spare);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~TightOpenFileLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    // New descriptors take the lowest free numbers: the limit goes just past the Spare-th one.
    static rlim_t LimitLeaving(int Spare) {
        std::vector<bool> open;
        DIR* fds = opendir("/proc/self/fd");
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] == '.' || dirfd(fds) == std::atoi(entry->d_name))
                continue;
            const size_t fd = std::strtoul(entry->d_name, nullptr, 10);
            open.resize(std::max(open.size(), fd + 1));
            open[fd] = true;
        }
        closedir(fds);
        rlim_t fd = 0;
        for (int free = 0; free < Spare; ++fd)
            free += fd < open.size() && open[fd] ? 0 : 1;
        return fd;
    }
    rlimit m_saved{};
};

TEST(ScanPipeline, FewerFreeDescriptorsThanLanesStillDigestEveryFile) {
    // Files of several reads keep their lanes' descriptors open; the plan's workers times lanes
    // must not turn into "too many open files" for files that open fine one at a time.
    TempFolder folder;
    std::mt19937 random(11);
    std::vector<Entry> expected;
    for (int i = 0; i < 48; ++i) {
        std::string bytes(600 * 1024, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        const std::string name = "g" + std::to_string(100 + i);
        folder.Write(name, bytes);
        expected.push_back({name, MD5DigestToStr(MD5File(folder / name))});
    }
    struct SolidState : StorageProbe {
        bool IsRotational(const std::string&) override { return false; }
    } probe;
    const ScanPlan plan = PlanScan(folder.Path(), probe);
    // A first scan with descriptors to spare, and the error's type seen once: the sanitizers'
    // first look at a type needs a pipe, which the tight limit may leave no room for.
    ASSERT_EQ(ScanAll(folder.Path(), plan).size(), expected.size());
    EFOpenError(folder.Path(), ENOENT).what();
    std::vector<Entry> entries;
    {
        const TightOpenFileLimit limit(8);
        entries = ScanAll(folder.Path(), plan);
    }
    ASSERT_EQ(entries.size(), expected.size()) << (entries.empty() ? "" : entries.back().digest);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entries[i].digest, expected[i].digest) << expected[i].name;
}

TEST(ScanPlan, ASpinningDiskIsReadOneFileAtATime) {
    struct Probe : StorageProbe {
        bool rotational;
        bool IsRotational(const std::string&) override { return rotational; }
    } probe;
    probe.rotational = true;
    const ScanPlan spinning = PlanScan("/", probe);
    EXPECT_TRUE(spinning.OneFileAtATime);
    EXPECT_EQ(spinning.Workers, 1);
    probe.rotational = false;
    const ScanPlan solid = PlanScan("/", probe);
    EXPECT_FALSE(solid.OneFileAtATime);
    EXPECT_GE(solid.Workers, 1);
    EXPECT_GE(solid.LanesPerWorker, 1);
    EXPECT_LE(solid.LanesPerWorker, TMD5Lanes(solid.Kind).Count());
    EXPECT_EQ(solid.Kind, MD5BestLaneKind());
}

} // namespace
