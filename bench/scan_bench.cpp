// The core's scan and removal, without a window, against one md5sum process over the same files.
//   scan_bench [work folder] [empty|small|photos]   generated folders, removed afterwards
//   scan_bench --folder DIR                         an existing folder, left as it is; the last
//                                                   line printed is "ratio X" (scan / md5sum)
// The whole scan through the window is window_scan_bench's figure, run here on the small files.
#include "BenchSupport.h"
#include "FolderLister.h"
#include "FolderScan.h"
#include "LaneWorker.h"
#include "ReadOnlyFile.h"
#include "RemovalFolder.h"
#include "RemovalObserver.h"
#include "RemovalPass.h"
#include "ScanBenchSupport.h"
#include "ScanObserver.h"
#include "ScanPlan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

ScanResult Scan(const std::string& Folder) {
    FolderLister lister;
    StorageProbe storage;
    Silent silent;
    ScanResult result = FolderScan(lister, storage).Run(Folder, silent);
    if (!result.Complete()) {
        std::fprintf(stderr, "the scan of %s stopped short\n", Folder.c_str());
        std::exit(1);
    }
    return result;
}

double TimeScan(const std::string& Folder) {
    const double start = Now();
    Scan(Folder);
    return Now() - start;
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

// The floor: every byte of the files read with the scan's threads and read size, no digest.
double TimeReadingAlone(const std::string& Folder, const std::vector<std::string>& Names,
                        const ScanPlan& Plan) {
    std::atomic<size_t> next{0};
    const double start = Now();
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Plan.Workers; ++worker)
        threads.emplace_back([&] {
            std::vector<unsigned char> buffer(static_cast<size_t>(LaneReadSize(Plan)));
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

int MeasureFolder(const std::string& Folder) {
    const std::vector<std::string> names = PlainFilesOf(Folder);
    StorageProbe storage;
    const int folderFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const ScanPlan plan = PlanScan(folderFd, storage);
    close(folderFd);
    std::printf("%zu plain files in %s; %d reading thread(s)%s, %s lanes\n", names.size(),
                Folder.c_str(), plan.Workers, plan.OneFileAtATime ? " one file at a time" : "",
                LaneKindName(plan.Kind));
    TimeMd5sum(Folder, names); // the page cache holds the files for every measure
    std::vector<double> ours, peer, floor;
    for (int run = 0; run < 3; ++run) {
        peer.push_back(TimeMd5sum(Folder, names));
        ours.push_back(TimeScan(Folder));
        floor.push_back(TimeReadingAlone(Folder, names, plan));
    }
    std::printf("scan %.3f s, md5sum %.3f s, reading alone %.3f s (medians of 3)\n", Median(ours),
                Median(peer), Median(floor));
    std::printf("reading alone / md5sum %.3f; scan / reading alone %.2f\n",
                Median(floor) / Median(peer), Median(ours) / Median(floor));
    std::printf("peak memory %.0f MB\n", PeakMemoryMB());
    std::printf("ratio %.3f\n", Median(ours) / Median(peer));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A longer argument list for the single md5sum process.
    rlimit stack{256L << 20, 256L << 20};
    setrlimit(RLIMIT_STACK, &stack);
    if (argc > 2 && std::string(argv[1]) == "--folder")
        return MeasureFolder(argv[2]);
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
