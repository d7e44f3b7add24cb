// The core's scan and removal, without a window, against one md5sum process over the same files.
//   scan_bench [work folder] [empty|small|photos]   generated folders, removed afterwards
//   scan_bench --make DIR                           generates DIR/photos and DIR/small, kept
//   scan_bench --folder DIR [options]               an existing folder, left as it is; the last
//                                                   line printed is "ratio X" (scan / md5sum)
//     --cold     the page cache dropped before each run, of the scan and of md5sum alike
//     --rescan   the second scan of one run, every scan after a first one that read the files
//     --plans    also the scan with one device reader and with several, never changing
//     --runs N   interleaved runs of each, each side first in turn (5)
// The whole scan through the window is window_scan_bench's figure, run here on the small files.
#include "bench/BenchSupport.h"
#include "bench/ScanBenchSupport.h"
#include "core/DigestMemory.h"
#include "core/removal/RemovalFolder.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"
#include "core/scan/FolderLister.h"
#include "core/scan/FolderScan.h"
#include "core/scan/LaneWorker.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPipeline.h"
#include "core/scan/ScanPlan.h"
#include "platform/ReadOnlyFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

void WriteFile(const std::string& Path, const std::string& Content) {
    std::ofstream out(Path, std::ios::binary);
    out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
}

std::string RandomContent(std::mt19937_64& Generator, size_t Size) {
    std::string bytes(Size, '\0');
    for (size_t i = 0; i < Size; i += 8) {
        const uint64_t word = Generator();
        for (size_t b = 0; b < 8 && i + b < Size; ++b)
            bytes[i + b] = static_cast<char>(word >> (8 * b));
    }
    return bytes;
}

std::vector<std::string> MakeSmallFiles(const std::string& Folder) {
    std::mt19937_64 generator(20261215);
    std::vector<std::string> names;
    auto name = [&] {
        char text[32];
        std::snprintf(text, sizeof text, "IMG_%06zu.jpg", names.size());
        names.push_back(text);
        return Folder + "/" + names.back();
    };
    for (int i = 0; i < 200; ++i)
        WriteFile(name(), "");
    int surplus = 0;
    while (surplus < 30000) {
        const int copies = std::min<int>(1 + generator() % 4, 30000 - surplus);
        const std::string content = RandomContent(generator, 1 + generator() % (16 * 1024));
        for (int c = 0; c <= copies; ++c)
            WriteFile(name(), content);
        surplus += copies;
    }
    while (names.size() < 100000)
        WriteFile(name(), RandomContent(generator, 1 + generator() % (16 * 1024)));
    return names;
}

std::vector<std::string> MakePhotoFiles(const std::string& Folder) {
    std::mt19937_64 generator(7);
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "DSC_%04d.jpg", i);
        names.push_back(text);
        WriteFile(Folder + "/" + text,
                  RandomContent(generator, 200 * 1000 + generator() % (5800 * 1000)));
    }
    return names;
}

struct Silent : ScanObserver, RemovalObserver {
    void Reading(size_t, const std::string&, size_t) override {}
    void Attempted(int64_t, const RemovalOrder::Attempt&, const RemovalOutcome&) override {}
    void Skipped(int64_t) override {}
};

// A scan of Folder that takes from Memory what earlier scans of the run read, or as the first of
// a run without it.
ScanResult Scan(const std::string& Folder, DigestMemory* Memory = nullptr) {
    FolderLister lister;
    StorageProbe storage;
    Silent silent;
    ScanResult result = Memory ? FolderScan(lister, storage, *Memory).Run(Folder, silent)
                               : FolderScan(lister, storage).Run(Folder, silent);
    if (!result.Complete()) {
        std::fprintf(stderr, "the scan of %s stopped short\n", Folder.c_str());
        std::exit(1);
    }
    return result;
}

double TimeScan(const std::string& Folder, DigestMemory* Memory = nullptr,
                ScanReading* Reading = nullptr) {
    const double start = Now();
    const ScanResult result = Scan(Folder, Memory);
    const double seconds = Now() - start;
    if (Reading)
        *Reading = result.Reading;
    return seconds;
}

// Scans Folder, then times a removal pass over what the scan found.
double TimeRemoval(const std::string& Folder, int64_t* Attempts = nullptr) {
    const ScanResult scan = Scan(Folder);
    RemovalFolder folder(Folder);
    RemovalPass pass(scan, folder);
    Silent silent;
    const double start = Now();
    pass.Run(silent);
    if (Attempts)
        *Attempts = pass.Order().Count();
    return Now() - start;
}

void CompareScan(const char* What, const std::string& Folder, const std::vector<std::string>& Names,
                 double Target, int Runs) {
    sync();                    // no write-back of the generated files during the measures
    TimeMd5sum(Folder, Names); // the page cache holds the files for both
    std::vector<double> ours, peer;
    for (int run = 0; run < Runs; ++run) {
        peer.push_back(TimeMd5sum(Folder, Names));
        ours.push_back(TimeScan(Folder));
    }
    PrintRatio(What, Median(ours), Median(peer), Target);
    std::printf("%-44s %zu files, peak memory %.0f MB\n", "", Names.size(), PeakMemoryMB());
}

// The same scan through the window, in a process of its own.
void CompareThroughTheWindow(const char* Program, const std::string& Folder) {
    std::string self = Program;
    const std::string window = self.substr(0, self.rfind('/') + 1) + "window_scan_bench";
    std::fflush(stdout);
    if (std::system(("'" + window + "' '" + Folder + "'").c_str()) != 0)
        std::fprintf(stderr, "window_scan_bench failed\n");
}

void MeasureRemoval(const std::string& Source, const std::string& Work) {
    const std::string copy = Work + "/removal-copy";
    if (std::system(("rm -rf '" + copy + "' && cp -a '" + Source + "' '" + copy + "'").c_str()))
        std::exit(1);
    sync();
    const double scan = TimeScan(copy);
    const double removal = TimeRemoval(copy);
    std::printf("%-44s scan %8.3f s  removal %8.3f s  peak memory %.0f MB\n",
                "Removal pass on a copy of the 100,000 files", scan, removal, PeakMemoryMB());
    std::system(("rm -rf '" + copy + "'").c_str());
}

// 10,000 identical empty files: a report of 100,030,000 lines, then 99,990,000 removal attempts.
void MeasureIdenticalEmptyFiles(const std::string& Work) {
    const std::string folder = Work + "/empty";
    mkdir(folder.c_str(), 0755);
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/vide_%05d.jpg", i);
        WriteFile(folder + name, "");
    }
    sync();
    const double scan = TimeScan(folder);
    int64_t attempts = 0;
    const double removal = TimeRemoval(folder, &attempts);
    std::printf("%-44s scan %8.3f s  removal %8.3f s  peak memory %.0f MB\n",
                "10,000 identical empty files", scan, removal, PeakMemoryMB());
    std::printf("%-44s %lld removal attempts, %zu file(s) left\n", "",
                static_cast<long long>(attempts), PlainFilesOf(folder).size());
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The floor: every byte of the files read with the scan's workers and read size, no digest.
double TimeReadingAlone(const std::string& Folder, const std::vector<std::string>& Names,
                        const ScanPlan& Plan) {
    std::atomic<size_t> next{0};
    const double start = Now();
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Plan.Workers; ++worker)
        threads.emplace_back([&] {
            std::vector<unsigned char> buffer(static_cast<size_t>(kLaneReadSize));
            for (size_t index = next++; index < Names.size(); index = next++) {
                const std::string path = Folder + "/" + Names[index];
                ReadOnlyFile file(AT_FDCWD, path, path);
                while (file.ReadDirect(buffer.data(), static_cast<int64_t>(buffer.size())) > 0) {
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    return Now() - start;
}

// The scan under Plan as the window's scan takes its results, as the first of a run.
double TimeScanWithPlan(const std::string& Folder, const ScanPlan& Plan) {
    FolderLister lister;
    DigestMemory memory;
    const double start = Now();
    const int folderFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        ScanPipeline pipeline(lister, folderFd, Folder, Plan, memory);
        for (std::string name; pipeline.NextName(name);)
            pipeline.DigestOfCurrent();
    }
    close(folderFd);
    return Now() - start;
}

bool CanDropPageCache() {
    return access("/proc/sys/vm/drop_caches", W_OK) == 0;
}

void DropPageCache() {
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

std::string Megabytes(int64_t Bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(Bytes) / 1e6);
    return text;
}

struct FolderOptions {
    std::string folder;
    bool cold = false;
    bool rescan = false;
    bool plans = false;
    int runs = 5;
};

int MeasureFolder(const FolderOptions& Options) {
    const std::string& folder = Options.folder;
    const std::vector<std::string> names = PlainFilesOf(folder);
    int64_t bytes = 0;
    for (const std::string& name : names) {
        struct stat status {};
        if (stat((folder + "/" + name).c_str(), &status) == 0)
            bytes += status.st_size;
    }
    StorageProbe storage;
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const ScanPlan plan = PlanScan(folderFd, storage);
    close(folderFd);
    std::printf("%zu plain files, %s, in %s\n", names.size(), Megabytes(bytes).c_str(),
                folder.c_str());
    std::printf(
        "%d workers of %d %s lanes; %s\n", plan.Workers, plan.LanesPerWorker,
        LaneKindName(plan.Kind),
        plan.FilesInMemory
            ? "files in memory: no device reader"
            : (std::string("device readers: ") + std::to_string(plan.FewestReaders) + " or " +
               std::to_string(plan.MostReaders) + ", " +
               std::to_string(plan.StartWithFewest ? plan.FewestReaders : plan.MostReaders) +
               " first (the disk says it " + (plan.StartWithFewest ? "spins)" : "does not spin)"))
                  .c_str());
    if (Options.cold && !CanDropPageCache()) {
        std::fprintf(stderr, "--cold: this machine does not let the page cache be dropped\n");
        return 1;
    }
    const auto beforeRun = [&] {
        if (Options.cold)
            DropPageCache();
    };
    ScanPlan one = plan, several = plan;
    one.MostReaders = one.FewestReaders;
    several.FewestReaders = several.MostReaders;

    DigestMemory memory;
    if (Options.rescan) {
        beforeRun();
        TimeScan(folder, &memory);
    }
    if (!Options.cold)
        TimeMd5sum(folder, names); // the page cache holds the files for every measure
    std::vector<std::function<void()>> sides;
    std::vector<double> ours, peer, oneReader, severalReaders, floor;
    ScanReading reading;
    sides.push_back([&] { peer.push_back(TimeMd5sum(folder, names)); });
    sides.push_back(
        [&] { ours.push_back(TimeScan(folder, Options.rescan ? &memory : nullptr, &reading)); });
    if (Options.plans) {
        sides.push_back([&] { oneReader.push_back(TimeScanWithPlan(folder, one)); });
        sides.push_back([&] { severalReaders.push_back(TimeScanWithPlan(folder, several)); });
    }
    if (!Options.cold && !Options.rescan)
        sides.push_back([&] { floor.push_back(TimeReadingAlone(folder, names, plan)); });
    for (int run = 0; run < Options.runs; ++run)
        for (size_t side = 0; side < sides.size(); ++side) {
            beforeRun();
            sides[(run + side) % sides.size()]();
        }

    const char* kind = Options.rescan ? "second scan of the run" : "scan";
    std::printf("%s%s %.3f s, md5sum %.3f s (medians of %d, interleaved)\n", kind,
                Options.cold ? ", page cache dropped before each run:" : ":", Median(ours),
                Median(peer), Options.runs);
    std::printf("read %s from memory, %s from the device, %zu digests remembered; %d device "
                "reader(s) at the end, %d change(s) after the first choice\n",
                Megabytes(reading.FromMemory).c_str(), Megabytes(reading.FromDevice).c_str(),
                reading.Remembered, reading.DeviceReaders, reading.ReaderChanges);
    if (Options.plans) {
        const double better = std::min(Median(oneReader), Median(severalReaders));
        std::printf("one device reader %.3f s, %d readers %.3f s; scan / the better %.3f\n",
                    Median(oneReader), several.MostReaders, Median(severalReaders),
                    Median(ours) / better);
    }
    if (!floor.empty())
        std::printf("reading alone %.3f s; reading alone / md5sum %.3f; scan / reading alone "
                    "%.2f\n",
                    Median(floor), Median(floor) / Median(peer), Median(ours) / Median(floor));
    std::printf("peak memory %.0f MB\n", PeakMemoryMB());
    std::printf("ratio %.3f\n", Median(ours) / Median(peer));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A longer argument list for the single md5sum process.
    rlimit stack{256L << 20, 256L << 20};
    setrlimit(RLIMIT_STACK, &stack);
    if (argc > 2 && std::string(argv[1]) == "--folder") {
        FolderOptions options;
        options.folder = argv[2];
        for (int i = 3; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--cold")
                options.cold = true;
            else if (option == "--rescan")
                options.rescan = true;
            else if (option == "--plans")
                options.plans = true;
            else if (option == "--runs" && i + 1 < argc)
                options.runs = std::max(1, std::atoi(argv[++i]));
            else {
                std::fprintf(stderr, "unknown option %s\n", argv[i]);
                return 2;
            }
        }
        return MeasureFolder(options);
    }
    if (argc > 2 && std::string(argv[1]) == "--make") {
        const std::string small = std::string(argv[2]) + "/small";
        const std::string photos = std::string(argv[2]) + "/photos";
        mkdir(argv[2], 0755);
        mkdir(small.c_str(), 0755);
        mkdir(photos.c_str(), 0755);
        MakeSmallFiles(small);
        MakePhotoFiles(photos);
        sync();
        std::printf("%s and %s made\n", small.c_str(), photos.c_str());
        return 0;
    }
    const std::string parent = argc > 1 ? argv[1] : "/tmp", work = parent + "/vostrane-bench";
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty()) // in a process of its own, for its own peak memory
        std::system(("'" + std::string(argv[0]) + "' '" + parent + "' empty").c_str());
    std::system(("rm -rf '" + work + "'").c_str());
    mkdir(work.c_str(), 0755);
    const std::string small = work + "/small", photos = work + "/photos";
    mkdir(small.c_str(), 0755);
    mkdir(photos.c_str(), 0755);

    std::printf("Generating the folders in %s...\n", work.c_str());
    std::fflush(stdout);
    if (only == "empty") {
        MeasureIdenticalEmptyFiles(work);
        std::system(("rm -rf '" + work + "'").c_str());
        return 0;
    }
    if (only.empty() || only == "small") {
        const std::vector<std::string> smallNames = MakeSmallFiles(small);
        CompareScan("Scan of 100,000 small files / md5sum", small, smallNames, 1.0, 3);
        CompareThroughTheWindow(argv[0], small);
        MeasureRemoval(small, work);
        std::system(("rm -rf '" + small + "'").c_str());
    }
    if (only.empty() || only == "photos") {
        const std::vector<std::string> photoNames = MakePhotoFiles(photos);
        CompareScan("Scan of 2,000 photo-sized files / md5sum", photos, photoNames, 0.35, 3);
    }
    std::system(("rm -rf '" + work + "'").c_str());
    return 0;
}
