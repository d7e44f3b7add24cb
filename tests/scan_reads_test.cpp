// Where the scan takes its bytes from: the page cache, the device readers, or the digests an
// earlier scan of the run read. Whatever the source, the result is that of a fresh run.
#include "core/DigestMemory.h"
#include "core/scan/FolderScan.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPipeline.h"
#include "core/scan/ThreadsRefusedError.h"
#include "platform/FileErrors.h"
#include "platform/FileProblem.h"
#include "platform/PageCache.h"
#include "tests/support/StreamDigest.h"

#include "tests/support/FuseMount.h"
#include "tests/support/MadeScan.h"
#include "tests/support/SortedLister.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriterProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kMiB = 1 << 20;

std::string RandomBytes(size_t Size, unsigned Seed) {
    std::mt19937 random(Seed);
    std::string bytes(Size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Drops the file's bytes in [Offset, end) from the page cache; false where they stay.
bool Evict(const std::string& Path, off_t Offset = 0) {
    const int fd = open(Path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool evicted =
        fsync(fd) == 0 && posix_fadvise(fd, Offset, 0, POSIX_FADV_DONTNEED) == 0 &&
        fstat(fd, &status) == 0 &&
        (status.st_size == Offset || InPageCache(fd, Offset, status.st_size - Offset) == false);
    close(fd);
    return evicted;
}

struct Silent : ScanObserver {
    void Reading(size_t, const NameList&) override {}
};

struct StorageAsItIs : StorageProbe {};

ScanResult ScanOf(const std::string& Folder, DigestMemory* Memory = nullptr) {
    SortedLister listing;
    StorageAsItIs storage;
    Silent silent;
    return Memory ? FolderScan(listing, storage, *Memory).Run(Folder, silent)
                  : FolderScan(listing, storage).Run(Folder, silent);
}

// What a scan found as the report shows it: each name, its digest and its group.
std::vector<std::string> Report(const ScanResult& Scan) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < Scan.Names.size(); ++i) {
        std::string line = Scan.Names[i];
        if (i < Scan.Digests.size()) {
            line += " " + DigestText(Scan.Digests[i]) + " with";
            for (int member : Scan.Groups.GroupOf(static_cast<int>(i)))
                line += " " + std::to_string(member);
        }
        lines.push_back(line);
    }
    return lines;
}

// Waits until files changed before now are settled for the digest memory.
void WaitUntilSettled() {
    std::this_thread::sleep_for(std::chrono::seconds(DigestMemory::kSettledSeconds) +
                                std::chrono::milliseconds(100));
}

TEST(ScanReads, FilesOutOfThePageCacheComeFromTheDeviceReadersWithTheSameDigests) {
    TempFolder folder;
    struct File {
        std::string name;
        size_t size;
        enum { Cached, Evicted, SecondHalfEvicted } state;
    };
    // Around the lanes' read size and the readers' chunk, cached or not.
    const std::vector<File> files = {
        {"a0", 0, File::Evicted},
        {"a1", 1, File::Evicted},
        {"a2", 4096, File::Cached},
        {"a3", 262144, File::Evicted},
        {"a4", 262145, File::Evicted},
        {"a5", kMiB, File::Evicted},
        {"a6", kMiB + 1, File::Cached},
        {"a7", 3 * kMiB + 77, File::Evicted},
        {"a8", 5 * kMiB, File::SecondHalfEvicted},
        {"a9", 777777, File::Cached},
        {"b0", 2 * kMiB - 1, File::Evicted},
        {"b1", 120, File::Evicted},
    };
    std::vector<std::string> expected;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string bytes = RandomBytes(files[i].size, static_cast<unsigned>(i));
        folder.Write(files[i].name, bytes);
        expected.push_back(DigestText(DigestOfBytes(bytes)));
    }

    std::vector<ScanPlan> plans;
    for (LaneKind kind : {LaneKind::Portable, BestLaneKind()}) {
        const int lanes = Md5Lanes(kind).Count();
        plans.push_back({2, lanes, kind, 1, 2, false, false});
        plans.push_back({1, lanes, kind, 1, 1, true, false});
        plans.push_back({3, 2, kind, 3, 3, false, false});
    }
    for (const ScanPlan& plan : plans) {
        const std::string what =
            std::to_string(plan.Workers) + "x" + std::to_string(plan.LanesPerWorker) + " " +
            LaneKindName(plan.Kind) + ", " + std::to_string(plan.MostReaders) + " reader(s)";
        int64_t cached = 0, evicted = 0, evictedSmall = 0;
        for (const File& file : files) {
            const std::string path = folder / file.name;
            if (file.state == File::Cached) {
                ReadWholeFile(path);
                cached += static_cast<int64_t>(file.size);
                continue;
            }
            const off_t from = file.state == File::Evicted ? 0 : static_cast<off_t>(file.size / 2);
            if (!Evict(path, from))
                GTEST_SKIP() << "this machine keeps the test's files in the page cache";
            evicted += static_cast<int64_t>(file.size);
            if (static_cast<int64_t>(file.size) <= kLaneReadSize)
                evictedSmall += static_cast<int64_t>(file.size);
        }
        SortedLister listing;
        DigestMemory memory;
        const int folderFd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::vector<std::string> digests;
        ScanReading reading;
        {
            ScanPipeline pipeline(listing, folderFd, folder.Path(), plan, memory);
            for (std::string name; pipeline.NextName(name);)
                digests.push_back(DigestText(pipeline.DigestOfCurrent()));
            reading = pipeline.Finish();
        }
        close(folderFd);
        EXPECT_EQ(digests, expected) << what;
        // A file that is only partly in memory is read whole by the device readers. A small
        // file's first read asks memory and starts reading it from the disk when it is not
        // there; where the disk answers at once, that read already finds it in memory.
        EXPECT_EQ(reading.FromDevice + reading.FromPageCache, evicted + cached) << what;
        EXPECT_GE(reading.FromDevice, evicted - evictedSmall) << what;
        EXPECT_GE(reading.FromPageCache, cached) << what;
        EXPECT_EQ(reading.Remembered, 0u) << what;
    }
}

// Long files out of the page cache: a worker holding one from the device readers gives it back
// part way for a longer one handed on, and the next worker goes on from the page cache where the
// digest stopped, not where the readers had read to. Listed in name order, one worker must give
// "a" back for "b".
TEST(ScanReads, LongFilesFromTheDeviceGivenBackPartWayGiveTheirOwnDigests) {
    TempFolder folder;
    const std::vector<std::pair<std::string, int64_t>> files = {
        {"a", kLongFile + 1}, {"b", 3 * kLongFile + 77}, {"c", 5000}, {"d", 2 * kLongFile}};
    std::vector<std::string> expected;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string bytes =
            RandomBytes(static_cast<size_t>(files[i].second), static_cast<unsigned>(i));
        folder.Write(files[i].first, bytes);
        expected.push_back(DigestText(DigestOfBytes(bytes)));
    }
    for (const int workers : {1, 2}) {
        ScanPlan plan;
        plan.Workers = workers;
        plan.LanesPerWorker = Md5Lanes(BestLaneKind()).Count();
        plan.Kind = BestLaneKind();
        plan.MostReaders = 2;
        for (const auto& [name, size] : files)
            if (!Evict(folder / name, name == "d" ? static_cast<off_t>(size / 2) : 0))
                GTEST_SKIP() << "this machine keeps the test's files in the page cache";
        SortedLister listing;
        DigestMemory memory;
        const int folderFd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::vector<std::string> digests;
        {
            ScanPipeline pipeline(listing, folderFd, folder.Path(), plan, memory);
            for (std::string name; pipeline.NextName(name);)
                digests.push_back(DigestText(pipeline.DigestOfCurrent()));
            pipeline.Finish();
        }
        close(folderFd);
        EXPECT_EQ(digests, expected) << workers << " worker(s)";
    }
}

// A folder of the tests' own file system with the behaviours Options name, over a folder of
// its own.
struct FuseFolder {
    TempFolder backing;
    TempFolder mountPoint;
    FuseMount mount;

    explicit FuseFolder(const std::vector<std::string>& Options = {})
        : mount(backing.Path(), mountPoint.Path(), Options) {}
    std::string Write(const std::string& Name, const std::string& Content) const {
        backing.Write(Name, Content);
        return mountPoint / Name;
    }
    const std::string& Path() const { return mountPoint.Path(); }
};

TEST(ScanReads, AFileTheDeviceCannotReadStopsTheScanAtItsPlace) {
    FuseFolder folder({"--fail-reads", "b"});
    SKIP_UNLESS_MOUNTED(folder.mount);
    folder.Write("a", RandomBytes(300000, 1));
    const std::string bad = folder.Write("b", RandomBytes(3 * kMiB, 2));
    for (int i = 0; i < 40; ++i)
        folder.Write("c" + std::to_string(i), RandomBytes(i * 1000, i));

    const ScanResult scan = ScanOf(folder.Path());
    ASSERT_FALSE(scan.Complete());
    EXPECT_EQ(NamesOf(scan.Names), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(scan.Digests.size(), 1u);
    EXPECT_EQ(DigestText(scan.Digests[0]), DigestText(DigestOfFile(folder.mountPoint / "a")));
    try {
        std::rethrow_exception(scan.Failure);
    } catch (const FileReadError& error) {
        EXPECT_EQ(error.Path(), bad);
        EXPECT_EQ(error.Problem(), SystemError{EIO});
    }
}

// A video still being copied gives more than the size it had when opened; the digest covers it
// to the end of its data. Read far past that size, it has less than nothing left, and must not
// be taken for a file to give way to: the scan ends, with the digest of all it gave.
TEST(ScanReads, ALongFileThatGrewFarPastItsSizeEndsWithTheDigestOfAllItGave) {
    const int64_t grownBy = 2 * kLongFile;
    FuseFolder folder({"--grown", "a:" + std::to_string(grownBy)});
    SKIP_UNLESS_MOUNTED(folder.mount);
    const std::string bytes = RandomBytes(static_cast<size_t>(kLongFile + grownBy + 5), 1);
    folder.Write("a", bytes);
    folder.Write("b", RandomBytes(5000, 2));
    struct stat said {};
    ASSERT_EQ(stat((folder.mountPoint / "a").c_str(), &said), 0);
    ASSERT_EQ(said.st_size, kLongFile + 5) << "the server does not say less than the file holds";

    const ScanResult scan = ScanOf(folder.Path());
    ASSERT_TRUE(scan.Complete());
    ASSERT_EQ(scan.Digests.size(), 2u);
    EXPECT_EQ(DigestText(scan.Digests[0]), DigestText(DigestOfBytes(bytes)));
}

// The bytes of the files the page cache holds whole, of those under Folder named in Names.
int64_t WhollyCachedBytes(const std::string& Folder, const std::vector<std::string>& Names) {
    int64_t bytes = 0;
    for (const std::string& name : Names) {
        const int fd = open((Folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (fd >= 0 && fstat(fd, &status) == 0 && InPageCache(fd, 0, status.st_size) == true)
            bytes += status.st_size;
        if (fd >= 0)
            close(fd);
    }
    return bytes;
}

TEST(ScanReads, ASpinningDiskIsReadByOneReaderAndWhatItsCacheHoldsIsNotQueued) {
    // A head that pays 20 ms for each jump and 6 ms per MiB: several readers make it jump at
    // each request, about twice as slow as one, whatever the machine's scheduling adds to each.
    // The file system says nothing of a spinning disk.
    FuseFolder folder({"--disk", "20000:6000"});
    SKIP_UNLESS_MOUNTED(folder.mount);
    // Enough for both numbers of readers to be tried twice.
    std::vector<std::string> expected, names;
    int64_t bytes = 0;
    for (int i = 0; i < 24; ++i) {
        const std::string content = RandomBytes(4 * kMiB + 4096 * i, static_cast<unsigned>(i));
        const std::string name = "p" + std::to_string(10 + i);
        folder.Write(name, content);
        // A file written a moment ago may show a new modification time at a later look, and
        // FUSE then drops what it cached of it: its times go back a year.
        const timespec lastYear[2] = {{time(nullptr) - 365 * 86400, 0},
                                      {time(nullptr) - 365 * 86400, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder.backing / name).c_str(), lastYear, 0), 0);
        expected.push_back(DigestText(DigestOfBytes(content)));
        names.push_back(name);
        bytes += static_cast<int64_t>(content.size());
    }
    StorageAsItIs storage;
    const int folderFd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const ScanPlan plan = PlanScan(folderFd, storage);
    close(folderFd);
    ASSERT_FALSE(plan.StartWithFewest);
    ASSERT_FALSE(plan.FilesAlwaysCached);

    const auto start = std::chrono::steady_clock::now();
    const ScanResult first = ScanOf(folder.Path());
    const auto firstTime = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(first.Complete());
    EXPECT_EQ(first.Reading.FromDevice, bytes);

    // The file system keeps its page cache between opens, as a disk's: a fresh run reads what
    // it holds from there, every worker at once. A busy machine may drop some of it before or
    // while the scan looks: what it held whole just before must not reach the readers, in one
    // of a few scans.
    std::vector<ScanResult> again;
    std::chrono::steady_clock::duration secondTime{};
    int64_t cachedBefore = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        cachedBefore = WhollyCachedBytes(folder.Path(), names);
        const auto secondStart = std::chrono::steady_clock::now();
        again.push_back(ScanOf(folder.Path()));
        secondTime = std::chrono::steady_clock::now() - secondStart;
        if (again.back().Reading.FromPageCache >= cachedBefore)
            break;
    }
    const ScanResult& second = again.back();
    if (cachedBefore == 0)
        GTEST_SKIP() << "this machine kept none of the file system's cache between scans";
    EXPECT_GE(second.Reading.FromPageCache, cachedBefore);
    EXPECT_EQ(second.Reading.FromPageCache + second.Reading.FromDevice, bytes);

    // The choice shows only where the disk, not the digest, sets the pace: where digesting the
    // bytes from memory takes a third of the first scan or more (a sanitizer's build), both
    // numbers of readers move the same and the first guess stays.
    std::printf("first scan %.2f s, %d reader(s); from memory %.2f s\n",
                std::chrono::duration<double>(firstTime).count(), first.Reading.DeviceReaders,
                std::chrono::duration<double>(secondTime).count());
    if (secondTime * 3 < firstTime)
        EXPECT_EQ(first.Reading.DeviceReaders, 1);
    else
        std::printf("the digest is slower than the disk here: the choice is not judged\n");
    for (const ScanResult* scan : {&first, &second}) {
        std::vector<std::string> digests;
        for (const Md5Digest& digest : scan->Digests)
            digests.push_back(DigestText(digest));
        EXPECT_EQ(digests, expected);
    }
}

// The changes a rescan must see, each made to its own file of a folder scanned before.
struct Change {
    const char* what;
    std::function<void(const std::string& Folder)> make;
    bool stillRemembered; // the file keeps the state it was read in
};

std::string At(const std::string& Folder, const char* Name) {
    return Folder + "/" + Name;
}

std::vector<Change> Changes() {
    return {
        {"unchanged", [](const std::string&) {}, true},
        {"unchanged, larger than a device chunk", [](const std::string&) {}, true},
        {"rewritten in place with other bytes, times put back",
         [](const std::string& F) { RewriteKeepingTimes(At(F, "f02"), RandomBytes(5000, 99)); },
         false},
        {"rewritten in place with the same bytes, times put back",
         [](const std::string& F) {
             RewriteKeepingTimes(At(F, "f03"), ReadWholeFile(At(F, "f03")));
         },
         false},
        {"a large file rewritten in its middle, times put back",
         [](const std::string& F) {
             std::string bytes = ReadWholeFile(At(F, "f04"));
             bytes[bytes.size() / 2] ^= 1;
             RewriteKeepingTimes(At(F, "f04"), bytes);
         },
         false},
        {"replaced by a hard link to another file",
         [](const std::string& F) {
             ASSERT_EQ(link(At(F, "h0").c_str(), At(F, "tmp").c_str()), 0);
             ASSERT_EQ(rename(At(F, "tmp").c_str(), At(F, "f05").c_str()), 0);
         },
         false},
        {"renamed over by a file of the same size and times",
         [](const std::string& F) {
             struct stat was {};
             ASSERT_EQ(stat(At(F, "f06").c_str(), &was), 0);
             const std::string other = At(F, ".other");
             std::string bytes = ReadWholeFile(At(F, "f06"));
             bytes[0] ^= 1;
             std::ofstream(other, std::ios::binary) << bytes;
             const timespec times[2] = {was.st_atim, was.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             ASSERT_EQ(rename(other.c_str(), At(F, "f06").c_str()), 0);
         },
         false},
        {"grown",
         [](const std::string& F) { std::ofstream(At(F, "f07"), std::ios::app) << "more"; }, false},
        {"its mode changed", [](const std::string& F) { chmod(At(F, "f08").c_str(), 0600); },
         false},
    };
}

TEST(ScanMemory, ARescanReadsOnlyWhatChangedAndFindsWhatAFreshRunFinds) {
    // A plain folder, and the tests' file system, which holds no lease for the program.
    TempFolder plain;
    FuseFolder fuse;
    std::vector<std::string> folders = {plain.Path()};
    if (fuse.mount.Mounted())
        folders.push_back(fuse.Path());
    else
        std::printf("only a plain folder: %s\n", fuse.mount.WhyNot().c_str());
    const std::vector<Change> changes = Changes();
    for (const std::string& folder : folders) {
        TempFolder& files = folder == plain.Path() ? plain : fuse.backing;
        for (size_t i = 0; i < changes.size(); ++i) {
            const size_t size = i == 1 || i == 4 ? 3 * kMiB + 5 : 5000;
            files.Write("f0" + std::to_string(i), RandomBytes(size, static_cast<unsigned>(i)));
        }
        // The same bytes as another, the file a link is made to, and a file whose size says 0
        // but that has bytes to give.
        files.Write("g0", RandomBytes(5000, 1));
        files.Write("h0", RandomBytes(5000, 77));
        ASSERT_EQ(symlink("/proc/version", (files / "proc").c_str()), 0);
    }
    WaitUntilSettled();

    for (const std::string& folder : folders) {
        DigestMemory memory;
        const ScanResult first = ScanOf(folder, &memory);
        ASSERT_TRUE(first.Complete()) << folder;
        EXPECT_EQ(first.Reading.Remembered, 0u) << folder;
        // Everything is remembered but the file whose bytes are not its size.
        const ScanResult again = ScanOf(folder, &memory);
        EXPECT_EQ(again.Reading.Remembered, changes.size() + 2) << folder;
        EXPECT_EQ(Report(again), Report(first)) << folder;

        for (const Change& change : changes)
            change.make(folder);
        const ScanResult rescan = ScanOf(folder, &memory);
        const ScanResult fresh = ScanOf(folder);
        ASSERT_TRUE(rescan.Complete()) << folder;
        EXPECT_EQ(Report(rescan), Report(fresh)) << folder;
        size_t remembered = 1; // g0; h0 has a link more
        for (const Change& change : changes)
            remembered += change.stillRemembered ? 1 : 0;
        EXPECT_EQ(rescan.Reading.Remembered, remembered) << folder;
        // The file rewritten in place is seen as it is now.
        EXPECT_NE(Report(rescan)[2], Report(first)[2]) << folder;
    }
}

TEST(ScanMemory, FilesChangedWithinTwoSecondsOfTheirReadAreReadAgain) {
    TempFolder folder;
    for (int i = 0; i < 5; ++i)
        folder.Write("n" + std::to_string(i), RandomBytes(1000 + i, i));
    DigestMemory memory;
    const ScanResult first = ScanOf(folder.Path(), &memory);
    // A write just after the read could have left every time as it was.
    RewriteKeepingTimes(folder / "n1", RandomBytes(1001, 50));
    const ScanResult second = ScanOf(folder.Path(), &memory);
    EXPECT_EQ(second.Reading.Remembered, 0u);
    EXPECT_EQ(Report(second), Report(ScanOf(folder.Path())));
    EXPECT_NE(Report(second), Report(first));
}

TEST(ScanMemory, ARescanStillStopsAtAFileHeldOpenForWriting) {
    TempFolder folder;
    folder.Write("a", "1");
    const std::string busy = folder.Write("b", "2");
    folder.Write("c", "3");
    WaitUntilSettled();
    DigestMemory memory;
    ASSERT_TRUE(ScanOf(folder.Path(), &memory).Complete());
    WriterProcess writer(busy);
    ASSERT_EQ(writer.WaitForOpen(), 0);
    const ScanResult rescan = ScanOf(folder.Path(), &memory);
    ASSERT_FALSE(rescan.Complete());
    EXPECT_EQ(NamesOf(rescan.Names), (std::vector<std::string>{"a", "b"}));
    try {
        std::rethrow_exception(rescan.Failure);
    } catch (const FileOpenError& error) {
        EXPECT_EQ(error.Path(), busy);
        EXPECT_EQ(error.Problem(), FileProblem::Cause::InUse);
    }
}

// What a scan of Folder came to in a child process whose user may run Threads threads beside
// its first one (RLIMIT_NPROC, under a user of its own: root's threads are never refused), as
// the child wrote it: "refused", the report of a complete scan, or what else stopped it; and
// whether the child ended on its own with status 0.
struct LimitedScan {
    bool exitedCleanly = false;
    std::vector<std::string> told;
};

LimitedScan ScanWithThreads(const std::string& Folder, int Threads) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        constexpr uid_t kOwnUser = 2100000000; // a user nothing else on the machine runs as
        const rlimit limit{static_cast<rlim_t>(Threads + 1), static_cast<rlim_t>(Threads + 1)};
        if (setgid(kOwnUser) != 0 || setuid(kOwnUser) != 0 || setrlimit(RLIMIT_NPROC, &limit) != 0)
            _exit(3);
        std::string told;
        const ScanResult scan = ScanOf(Folder);
        if (scan.Complete()) {
            for (const std::string& line : Report(scan))
                told += line + "\n";
        } else {
            try {
                std::rethrow_exception(scan.Failure);
            } catch (const ThreadsRefusedError&) {
                told = "refused\n";
            } catch (const std::exception& error) {
                told = std::string(error.what()) + "\n";
            }
        }
        (void)!write(pipeFds[1], told.data(), told.size());
        _exit(0); // no exit handlers: a leak check would want a thread of its own
    }
    close(pipeFds[1]);
    LimitedScan result;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    result.exitedCleanly =
        waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        result.told.push_back(text.substr(start, end - start));
    return result;
}

TEST(ScanThreads, AThreadTheSystemRefusesEndsNeitherTheProgramNorTheScansTruth) {
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0); // readable by the child's own user
    for (int i = 0; i < 30; ++i)
        folder.Write("f" + std::to_string(10 + i), RandomBytes((i % 7) * 300000, i % 5));
    const std::vector<std::string> truth = Report(ScanOf(folder.Path()));
    // Threads beside the first: none, the listing alone, the listing and one worker (whose
    // files out of the page cache no device reader can start for), and a few more.
    const struct Case {
        int threads;
        bool evicted;
        std::vector<std::string> told;
    } cases[] = {
        {0, false, {"refused"}}, {1, false, {"refused"}}, {2, false, truth},
        {2, true, truth},        {4, true, truth},
    };
    for (const Case& c : cases) {
        if (c.evicted)
            for (int i = 0; i < 30; ++i)
                if (!Evict(folder / ("f" + std::to_string(10 + i))))
                    GTEST_SKIP() << "this machine keeps the test's files in the page cache";
        const LimitedScan scan = ScanWithThreads(folder.Path(), c.threads);
        EXPECT_TRUE(scan.exitedCleanly) << c.threads << " thread(s)";
        EXPECT_EQ(scan.told, c.told) << c.threads << " thread(s)";
    }
}

} // namespace
