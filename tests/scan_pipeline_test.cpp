// The scan's pipeline against the one-file engine: same digests, in listing order, whatever the
// plan; errors where they belong; bounded open files.
#include "core/DigestMemory.h"
#include "core/scan/FolderScan.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPipeline.h"
#include "platform/FileErrors.h"
#include "platform/FileProblem.h"
#include "tests/support/StreamDigest.h"

#include "tests/support/FuseMount.h"
#include "tests/support/MadeScan.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives the same answer for whatever descriptor it is asked about, so the plan a FolderScan makes
// in these tests does not depend on the kind of disk under the temporary folder.
struct FixedProbe : StorageProbe {
    bool IsRotational(int) override { return false; }
};

// What ScanAll keeps of one name the pipeline gave. An entry with an error is the last of its
// scan, since ScanAll stops there.
struct Entry {
    std::string name;
    std::string digest; // or "PATH: CODE" of the error
};

// The expected text of a digest, computed by DigestOfFile and not by the pipeline under test.
std::string DigestOf(const std::string& Path) {
    return DigestText(DigestOfFile(Path));
}

// The folder, open for the scope.
class OpenFolder {
public:
    // O_DIRECTORY makes the open fail for anything but a folder. A failure is not reported here:
    // it leaves -1, which a caller finds through Fd().
    explicit OpenFolder(const std::string& Path)
        : m_fd(open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    // Also runs when the open failed: close(-1) then only returns an error.
    ~OpenFolder() { close(m_fd); }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// The descriptors this process holds open now.
int OpenDescriptors() {
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(fds))
        count += entry->d_name[0] == '.' ? 0 : 1;
    closedir(fds);
    return count - 1; // the listing's own
}

// PeakOpen: the most descriptors the scan held beyond those before it, seen as each result
// came; Left: those it left open once it ended.
std::vector<Entry> ScanAll(const std::string& Folder, const ScanPlan& Plan, int* PeakOpen = nullptr,
                           int* Left = nullptr) {
    // The lister, the folder and the memory are declared ahead of the pipeline that is handed
    // them, so they outlive it.
    SortedLister listing;
    const OpenFolder folder(Folder);
    std::vector<Entry> entries;
    DigestMemory memory;
    // Taken once the folder is open, so its descriptor is in every count and cancels out of both
    // PeakOpen and Left.
    const int before = OpenDescriptors();
    int peak = 0;
    {
        // Has a scope of its own because its destructor must have run before Left is counted.
        ScanPipeline pipeline(listing, folder.Fd(), Folder, Plan, memory);
        std::string name;
        while (pipeline.NextName(name)) {
            // The name goes in before its digest is asked for, so a file that fails still has its
            // entry, and the catch block fills in the error.
            entries.push_back({name, ""});
            try {
                entries.back().digest = DigestText(pipeline.DigestOfCurrent());
            } catch (const FileError& error) {
                entries.back().digest = error.Path() + ": " + ProblemCode(error.Problem());
                // The failing file ends the results: with "b" unreadable among "a", "b" and "c0",
                // the entries are "a" and "b".
                break;
            }
            // Sampled only between results, after a digest that succeeded, so a shorter rise in
            // between can go unseen. Each sample lists /proc/self/fd, which is why it is skipped
            // unless asked for.
            if (PeakOpen)
                peak = std::max(peak, OpenDescriptors() - before);
        }
    }
    if (PeakOpen)
        *PeakOpen = peak;
    if (Left)
        *Left = OpenDescriptors() - before;
    return entries;
}

// Four plans for each lane kind this processor supports, so at most twelve. Kinds it lacks are
// left out, since their instructions could not run here.
std::vector<ScanPlan> Plans() {
    std::vector<ScanPlan> plans;
    for (LaneKind kind : {LaneKind::Portable, LaneKind::Avx2, LaneKind::Avx512})
        if (LaneKindSupported(kind)) {
            const int lanes = Md5Lanes(kind).Count();
            plans.push_back({2, lanes, kind, 1, 2, false, false});
            // Three lanes whatever the kind offers, with the fewest and the most readers both 1.
            plans.push_back({3, 3, kind, 1, 1, true, false});
            // One worker, and the fewest and the most readers both 3, which leaves their number no
            // room to change.
            plans.push_back({1, lanes, kind, 3, 3, false, false});
            plans.push_back({2, lanes, kind, 1, 2, true, true});
        }
    return plans;
}

// Names the plan in a failure's message: three workers of three lanes with one reader start with
// "3x3" and end with "readers 1-1", plus " in memory" if set. StartWithFewest is not shown, but
// the plans of one kind in Plans() still differ in their text.
std::string Describe(const ScanPlan& Plan) {
    return std::to_string(Plan.Workers) + "x" + std::to_string(Plan.LanesPerWorker) + " " +
           LaneKindName(Plan.Kind) + " readers " + std::to_string(Plan.FewestReaders) + "-" +
           std::to_string(Plan.MostReaders) + (Plan.FilesAlwaysCached ? " in memory" : "");
}

TEST(ScanPipeline, EveryPlanGivesTheOneFileDigestsInListingOrder) {
    TempFolder folder;
    // A fixed seed gives the same bytes at every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Sizes around the block and read boundaries, and files that need several reads.
    const std::vector<size_t> sizes = {0,      1,       55,   56,     63,
                                       64,     65,      4096, 262143, 262144,
                                       262145, 1 << 20, 0,    3,      (1 << 20) + 77,
                                       777777, 120,     119};
    std::vector<Entry> expected;
    // MD5 ends a message with one marker byte and an 8-byte length: 55 + 1 + 8 = 64 just fills a
    // block, while 56 bytes need another one. 119 and 120 are the same pair one block further on.
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string bytes(sizes[i], '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        // Padded to two digits so that sorting by name keeps the order of the sizes: "f9" would
        // come after "f10", but "f09" comes before it.
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i);
        folder.Write(name, bytes);
        expected.push_back({name, DigestOf(folder / name)});
    }
    for (const ScanPlan& plan : Plans()) {
        int peakOpen = 0, left = 0;
        const std::vector<Entry> entries = ScanAll(folder.Path(), plan, &peakOpen, &left);
        // Must hold before the loop indexes entries: a scan that stopped at an error has fewer of
        // them.
        ASSERT_EQ(entries.size(), expected.size()) << Describe(plan);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(entries[i].name, expected[i].name) << Describe(plan);
            EXPECT_EQ(entries[i].digest, expected[i].digest) << Describe(plan) << " " << i;
        }
        // Each lane's file, and the listing's own descriptor of the folder.
        EXPECT_LE(peakOpen, plan.Workers * plan.LanesPerWorker + 1) << Describe(plan);
        // Once the pipeline is destroyed, every descriptor it opened must be closed again.
        EXPECT_EQ(left, 0) << Describe(plan);
    }
}

// Long files digest alone in their worker: one holding a long file hands every other it opens
// on, and gives its own back part way for a longer one. Whoever ends a file, its digest is the
// file's, in listing order.
TEST(ScanPipeline, LongFilesHandedOnOrGivenBackPartWayGiveTheirOwnDigests) {
    TempFolder folder;
    std::mt19937 random(3);
    // One byte over the limit, exactly at it and one byte under it, mixed with short files and an
    // empty one, so that workers meet long and short files in turn.
    const std::vector<int64_t> sizes = {kLongFile + 1, 5000,  kLongFile, 3 * kLongFile + 77, 0,
                                        kLongFile - 1, 300000};
    std::vector<Entry> expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string bytes(static_cast<size_t>(sizes[i]), '\0');
        // One random byte in every 512 is enough to tell the files apart; the rest stay zero,
        // which keeps filling several long files quick.
        for (size_t b = 0; b < bytes.size(); b += 512)
            bytes[b] = static_cast<char>(random());
        const std::string name = "f" + std::to_string(i);
        folder.Write(name, bytes);
        expected.push_back({name, DigestOf(folder / name)});
    }
    const LaneKind kind = BestLaneKind();
    const int lanes = Md5Lanes(kind).Count();
    std::vector<ScanPlan> plans;
    // One and two workers use all the lanes of the kind, three use two lanes each, which is room
    // for 6 of the 7 files at once. Only the plan of two workers treats the files as cached.
    for (const int workers : {1, 2, 3}) {
        // Fields not set below keep the defaults of ScanPlan.
        ScanPlan plan;
        plan.Workers = workers;
        plan.LanesPerWorker = workers == 3 ? 2 : lanes;
        plan.Kind = kind;
        plan.MostReaders = 2;
        plan.FilesAlwaysCached = workers == 2;
        plans.push_back(plan);
    }
    for (const ScanPlan& plan : plans) {
        const std::vector<Entry> entries = ScanAll(folder.Path(), plan);
        ASSERT_EQ(entries.size(), expected.size()) << Describe(plan);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(entries[i].digest, expected[i].digest) << Describe(plan) << " " << i;
    }
}

// The error must come at the file's own place in the listing: not before the result of "a", and
// not hidden by later files that other lanes may already have digested.
TEST(ScanPipeline, AFileThatCannotBeOpenedStopsTheResultsAtItsPlace) {
    TempFolder folder;
    folder.Write("a", "1");
    const std::string busy = folder.Write("b", "2");
    // Forty files of 0 to 39000 bytes listed after the busy one, to give the other lanes work
    // beyond the failure.
    for (int i = 0; i < 40; ++i)
        folder.Write("c" + std::to_string(i), std::string(i * 1000, 'x'));
    WriterProcess writer(busy);
    // The scans may start only once the other process has the file open; earlier, "b" might still
    // open normally.
    ASSERT_EQ(writer.WaitForOpen(), 0);
    for (const ScanPlan& plan : Plans()) {
        const std::vector<Entry> entries = ScanAll(folder.Path(), plan);
        // The digest of "a" and the error of "b", with nothing from the forty files after them.
        ASSERT_EQ(entries.size(), 2u) << Describe(plan);
        EXPECT_EQ(entries[0].digest, DigestOf(folder / "a"));
        EXPECT_EQ(entries[1].digest, busy + ": " + ProblemCode(FileProblem::Cause::InUse));
    }
}

TEST(ScanPipeline, AFileOfSizeZeroThatDeliversBytesIsDigestedWhole) {
    // Like the files under /proc: the size says 0, the reads deliver bytes.
    TempFolder folder;
    // The link puts a file of /proc into the listed folder under an ordinary name.
    ASSERT_EQ(symlink("/proc/version", (folder / "version").c_str()), 0);
    const std::vector<Entry> entries =
        ScanAll(folder.Path(), {2, 16, BestLaneKind(), 1, 2, false, false});
    ASSERT_EQ(entries.size(), 1u);
    // Rules out a scan that trusted the size and digested nothing. The empty file is written after
    // the scan, so it is not among the entries counted above.
    EXPECT_NE(entries[0].digest, DigestOf(folder.Write("empty", "")));
    EXPECT_EQ(entries[0].digest, DigestOf("/proc/version"));
}

TEST(ScanPipeline, StoppingEarlyEndsTheThreadsWithoutTheRestOfTheListing) {
    // A listing that would go on for a long time, one entry at a time.
    struct EndlessListing : FolderLister {
        // Ignores the descriptor and makes up its names, the same two in turn. It ends early only
        // when Entry returns false, which is how the pipeline can stop it.
        SystemError List(int, const std::function<bool(const std::string&)>& Entry) override {
            for (int i = 0; i < 100000; ++i) {
                if (!Entry(i % 2 ? "first" : "second"))
                    break;
                // 100000 entries a millisecond apart take at least 100 seconds, so a destructor
                // that waited for the whole listing would be plain to see.
                usleep(1000);
            }
            return {};
        }
    } listing;
    TempFolder folder;
    folder.Write("first", "1");
    folder.Write("second", "2");
    const OpenFolder open(folder.Path());
    DigestMemory memory;
    ScanPipeline pipeline(listing, open.Fd(), folder.Path(),
                          {2, 16, BestLaneKind(), 1, 2, false, false}, memory);
    std::string name;
    ASSERT_TRUE(pipeline.NextName(name));
    // The listing starts at i = 0, which is even, so "second" comes first.
    EXPECT_EQ(name, "second");
    EXPECT_EQ(DigestText(pipeline.DigestOfCurrent()), DigestOf(folder / "second"));
    // Destroyed with most of the listing not taken: the threads stop without it.
}

// Lowers the soft limit on open files for the scope, so that only Spare descriptors are free.
class TightOpenFileLimit {
public:
    explicit TightOpenFileLimit(int Spare) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // Only the soft limit changes. The hard limit stays as it was, so the destructor may raise
        // the soft one again without privileges.
        rlimit tight = m_saved;
        tight.rlim_cur = LimitLeaving(Spare);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~TightOpenFileLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    // New descriptors take the lowest free numbers: the limit goes just past the Spare-th one.
    static rlim_t LimitLeaving(int Spare) {
        // open[n] is true when descriptor n is in use; numbers past its end are free.
        std::vector<bool> open;
        DIR* fds = opendir("/proc/self/fd");
        while (const dirent* entry = readdir(fds)) {
            // Skips "." and "..", and the descriptor of this very listing, which is closed before
            // the limit is set and so counts as free.
            if (entry->d_name[0] == '.' || dirfd(fds) == std::atoi(entry->d_name))
                continue;
            const size_t fd = std::strtoul(entry->d_name, nullptr, 10);
            // The entries may come in any order, so the vector only ever grows and keeps the marks
            // already made.
            open.resize(std::max(open.size(), fd + 1));
            open[fd] = true;
        }
        closedir(fds);
        // With 0, 1, 2 and 5 open and Spare 3, the free numbers are 3, 4 and 6. The loop leaves fd
        // at 7, and a limit of 7 allows the numbers 0 to 6.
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
        // Numbers from 100 to 147 all have three digits, so the names sort in the order they are
        // written.
        const std::string name = "g" + std::to_string(100 + i);
        folder.Write(name, bytes);
        expected.push_back({name, DigestOf(folder / name)});
    }
    struct SolidState : StorageProbe {
        bool IsRotational(int) override { return false; }
    } probe;
    // The temporary OpenFolder closes at the end of this statement, so it holds no descriptor when
    // the tight limit is worked out.
    const ScanPlan plan = PlanScan(OpenFolder(folder.Path()).Fd(), probe);
    // A first scan with descriptors to spare, and the error's type seen once: the sanitizers'
    // first look at a type needs a pipe, which the tight limit may leave no room for.
    ASSERT_EQ(ScanAll(folder.Path(), plan).size(), expected.size());
    FileOpenError(folder.Path(), SystemError{ENOENT}).what();
    std::vector<Entry> entries;
    {
        // Of the 8 free descriptors ScanAll takes one for the folder, which leaves 7 for the
        // pipeline. The limit is lifted before the checks below run.
        const TightOpenFileLimit limit(8);
        entries = ScanAll(folder.Path(), plan);
    }
    // If the scan stopped early, the last entry holds the path and code of the error, which makes
    // the most useful message.
    ASSERT_EQ(entries.size(), expected.size()) << (entries.empty() ? "" : entries.back().digest);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entries[i].digest, expected[i].digest) << expected[i].name;
}

TEST(ScanPlan, TheRotationalFlagIsOnlyTheFirstGuessOfHowManyReadTheDevice) {
    struct Probe : StorageProbe {
        bool rotational;
        bool IsRotational(int) override { return rotational; }
    } probe;
    for (bool rotational : {true, false}) {
        probe.rotational = rotational;
        // The probe ignores the descriptor, so the current folder serves for both cases.
        const ScanPlan plan = PlanScan(AT_FDCWD, probe);
        // The flag decides only where the scan starts. The bounds below are the same for both
        // answers, so even a rotational disk may get two readers or more.
        EXPECT_EQ(plan.StartWithFewest, rotational);
        EXPECT_EQ(plan.FewestReaders, 1);
        EXPECT_GE(plan.MostReaders, 2);
        EXPECT_GE(plan.Workers, 1);
        EXPECT_GE(plan.LanesPerWorker, 1);
        EXPECT_LE(plan.LanesPerWorker, Md5Lanes(plan.Kind).Count());
        EXPECT_EQ(plan.Kind, BestLaneKind());
    }
}

TEST(ScanPlan, FilesOnAFileSystemInMemoryAreReadWithoutAsking) {
    // The real probe, unlike the fixed ones of the other tests.
    StorageProbe probe;
    struct Case {
        const char* folder;
        bool inMemory;
    } cases[] = {{"/dev/shm", true}, {"/proc", false}};
    for (const Case& c : cases) {
        const OpenFolder folder(c.folder);
        // A system without this folder skips the case instead of failing it.
        if (folder.Fd() < 0)
            continue;
        EXPECT_EQ(PlanScan(folder.Fd(), probe).FilesAlwaysCached, c.inMemory) << c.folder;
    }
    const TempFolder temporary;
    struct statfs status {};
    ASSERT_EQ(statfs(temporary.Path().c_str(), &status), 0);
    // The temporary folder may itself be in memory, where true would be the right answer, so the
    // check is made only elsewhere.
    if (status.f_type != TMPFS_MAGIC) {
        EXPECT_FALSE(PlanScan(OpenFolder(temporary.Path()).Fd(), probe).FilesAlwaysCached);
    }
}

// Records what the scan tells as it goes.
struct RecordedReading : ScanObserver {
    std::vector<std::string> names;
    std::vector<size_t> indices;
    void Reading(size_t Index, const NameList& Names) override {
        indices.push_back(Index);
        // The list ends with the name being read: at index 2 it holds exactly 3 names, none from
        // further on.
        EXPECT_EQ(Names.size(), Index + 1);
        // Keeps a string of its own, since the list belongs to the scan.
        names.emplace_back(Names.View(Index));
    }
};

TEST(FolderScan, ResultHoldsNamesDigestsGroupsAndTheFolderListed) {
    TempFolder folder;
    folder.Write("A", "a\n");
    folder.Write("B", "b\n");
    folder.Write("C", "a\n");
    SortedLister listing;
    FixedProbe storage;
    RecordedReading observer;
    const ScanResult result = FolderScan(listing, storage).Run(folder.Path(), observer);
    ASSERT_TRUE(result.Complete());
    EXPECT_EQ(result.Folder, folder.Path());
    EXPECT_EQ(NamesOf(result.Names), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(observer.names, NamesOf(result.Names));
    EXPECT_EQ(observer.indices, (std::vector<size_t>{0, 1, 2}));
    ASSERT_EQ(result.Digests.size(), 3u);
    EXPECT_EQ(DigestText(result.Digests[1]), DigestOf(folder / "B"));
    // Files 0 and 2 have the same bytes. Asking through the later one must give the whole group,
    // the earlier member included.
    EXPECT_EQ(MembersOf(result.Groups.GroupOf(2)), (std::vector<int>{0, 2}));
    struct stat status {};
    ASSERT_EQ(stat(folder.Path().c_str(), &status), 0);
    EXPECT_EQ(result.Identity.Error, SystemError{});
    EXPECT_EQ(result.Identity.Folder.Inode, status.st_ino);
    // The folder is listed once, and it is the one whose inode the identity gives.
    ASSERT_EQ(listing.ListedFolders.size(), 1u);
    EXPECT_EQ(listing.ListedFolders[0].Inode, status.st_ino);
}

TEST(FolderScan, StopsAtAFileThatCannotBeReadWithThePartialResult) {
    TempFolder folder;
    folder.Write("a", "1");
    const std::string busy = folder.Write("b", "2");
    folder.Write("c", "3");
    WriterProcess writer(busy);
    ASSERT_EQ(writer.WaitForOpen(), 0);
    SortedLister listing;
    FixedProbe storage;
    RecordedReading observer;
    const ScanResult result = FolderScan(listing, storage).Run(folder.Path(), observer);
    ASSERT_FALSE(result.Complete());
    // The name of "b" is there although its digest is not: a file that fails leaves one name more
    // than digests, and "c" does not appear.
    EXPECT_EQ(NamesOf(result.Names), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(result.Digests.size(), 1u);
    // Failure carries the exception itself, so rethrowing it gives back its type.
    EXPECT_THROW(std::rethrow_exception(result.Failure), FileOpenError);
}

// Another process exchanges two folders' names again and again while scans of one of the names
// start: each scan must give the identity and the listing of one and the same folder.
TEST(FolderScan, AFolderSwappedWhileTheScanStartsGivesOneFoldersIdentityAndFiles) {
    TempFolder root;
    const std::string photos = root / "photos", other = root / "other";
    mkdir(photos.c_str(), 0755);
    mkdir(other.c_str(), 0755);
    for (int i = 0; i < 20; ++i) {
        root.Write("photos/x" + std::to_string(i), "x");
        root.Write("other/y" + std::to_string(i), "y");
    }
    // Renaming moves the names while each inode stays with its folder, so this number, taken
    // before the swaps begin, tells the folder of the x files whatever its name is later.
    struct stat xFolder {};
    ASSERT_EQ(stat(photos.c_str(), &xFolder), 0);
    const pid_t swapper = fork();
    // The child never leaves this loop, so it does not go on to run tests of its own; only the
    // signal below ends it.
    if (swapper == 0) {
        // RENAME_EXCHANGE swaps both names in one step, so "photos" exists at every moment and a
        // scan cannot find it missing.
        for (;;)
            renameat2(AT_FDCWD, photos.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
    }
    int mixed = 0, xs = 0;
    for (int scan = 0; scan < 150; ++scan) {
        SortedLister listing;
        FixedProbe storage;
        RecordedReading observer;
        const ScanResult result = FolderScan(listing, storage).Run(photos, observer);
        EXPECT_EQ(result.Names.size(), 20u);
        // The identity decides which files are right. A scan that identified one folder and listed
        // the other would add 20 to mixed.
        const char expected = result.Identity.Folder.Inode == xFolder.st_ino ? 'x' : 'y';
        xs += expected == 'x' ? 1 : 0;
        for (const std::string& name : NamesOf(result.Names))
            mixed += name[0] != expected ? 1 : 0;
    }
    // The swapping must be over, and the child reaped, before the temporary folder is cleaned up.
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(mixed, 0) << "names not of the folder identified, " << xs << " scans of x";
}

TEST(FolderScan, AListingThatFailsPartWayEndsTheScanAsAFailureAfterEveryFileItListed) {
    TempFolder backing;
    TempFolder mountPoint;
    std::mt19937 random(11);
    // Up to just under 600000 bytes each, filled with the file's own number, so that files of
    // different content are under way when the listing fails.
    for (int i = 0; i < 200; ++i)
        backing.Write("f" + std::to_string(i),
                      std::string(random() % (600 * 1000), static_cast<char>(i)));
    FuseMount mount(backing.Path(), mountPoint.Path(), {"--fail-listing-after", "60"});
    // Mounting may not be possible on this machine; the test is then skipped.
    SKIP_UNLESS_MOUNTED(mount);
    FolderLister listing; // the file system's own order, as the window lists
    FixedProbe storage;
    RecordedReading observer;
    const ScanResult result = FolderScan(listing, storage).Run(mountPoint.Path(), observer);
    ASSERT_FALSE(result.Complete());
    // An exception of another type is not caught here and fails the test.
    try {
        std::rethrow_exception(result.Failure);
    } catch (const FolderListError& error) {
        EXPECT_EQ(error.Path(), mountPoint.Path());
        EXPECT_EQ(error.Problem(), SystemError{EIO});
    }
    // Every entry listed before the failure was shown and digested; none after it.
    EXPECT_GE(result.Names.size(), 58u);
    // If "." and ".." count among the 60 entries, 58 names are left, hence the range.
    EXPECT_LE(result.Names.size(), 60u);
    EXPECT_EQ(observer.names, NamesOf(result.Names));
    // Unlike a file that fails, a failed listing leaves no name without its digest.
    ASSERT_EQ(result.Digests.size(), result.Names.size());
    // The expected digests come from the backing folder, read without the mount.
    for (size_t i = 0; i < result.Names.size(); ++i)
        EXPECT_EQ(DigestText(result.Digests[i]), DigestOf(backing / result.Names[i])) << i;
}

TEST(FolderScan, FolderThatCannotBeOpenedListsNothing) {
    TempFolder folder;
    SortedLister listing;
    FixedProbe storage;
    RecordedReading observer;
    const ScanResult result = FolderScan(listing, storage).Run(folder / "gone", observer);
    // A folder that does not open is told by Identity.Error alone: there is no Failure and the
    // result counts as complete, so Complete() does not show that anything was listed.
    EXPECT_TRUE(result.Complete());
    EXPECT_TRUE(result.Names.empty());
    EXPECT_EQ(result.Identity.Error, SystemError{ENOENT});
    // The lister must not even be called without an open folder.
    EXPECT_TRUE(listing.ListedFolders.empty());
}

} // namespace
