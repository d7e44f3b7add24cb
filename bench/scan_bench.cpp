// The core's scan and removal, without a window, against md5sum over the same files.
#include "bench/BenchSupport.h"
#include "bench/ScanBenchSupport.h"
#include "core/DigestMemory.h"
#include "core/removal/RemovalFolder.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"
#include "core/scan/FolderLister.h"
#include "core/scan/FolderScan.h"
#include "core/scan/ReadPolicy.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPipeline.h"
#include "core/scan/ScanPlan.h"
#include "platform/ReadOnlyFile.h"
#include "platform/UsableProcessors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Times a folder's scan and the removal that follows it, with md5sum over the same files as the
// yardstick. Parse turns the command line into a Command, and main sends that to one of the
// measures or to the generators. A measure lists the files, warms or drops the page cache, runs
// its sides in turn and prints medians, so that a chance slow run weighs little. The kinds of
// folder are generated from fixed seeds, apart from the copied licences, so their sizes and bytes
// are the same on each run. Without a KIND the program starts itself once per kind, so that each
// peak memory figure belongs to one kind alone.
const char kUsage[] =
    "usage: scan_bench [WORK [KIND]]       generates the folders of each KIND (or of KIND) in\n"
    "                                       WORK/vostrane-bench (WORK: /tmp), measures, removes\n"
    "       scan_bench --make DIR [KIND]   generates DIR/small and DIR/photos (or DIR/KIND), kept\n"
    "       scan_bench --folder DIR [--cold] [--rescan] [--plans] [--runs N]\n"
    "                                       the scan of an existing folder, left as it is; the\n"
    "                                       last line printed is \"ratio X\" (scan / md5sum)\n"
    "       scan_bench --floor DIR [--runs N]\n"
    "                                       the scan of an existing folder against its floor:\n"
    "                                       md5sum of its largest file alone, or of every file\n"
    "                                       over the usable processors, whichever is longer\n"
    "       scan_bench --help\n"
    "KIND: empty    10,000 identical empty files: the report and the removal\n"
    "      small    100,000 files of up to 16 KiB, 30,000 of them surplus copies\n"
    "      photos   2,000 files of 0.2 to 6 MB\n"
    "      many     1,000,000 files of 0 to 4 KiB, a fifth of them copies\n"
    "      licences the licences of the installed Debian packages, read with a cold cache\n"
    "      videos   three videos of 1, 2 and 3 GiB: against the floor\n"
    "      phone    a phone's folder, 600 photos and four videos of 200 to 900 MB: against the\n"
    "               floor\n"
    "      lead     a video of 2 GiB first in listing order, then 50,000 files of up to 16 KiB:\n"
    "               against the floor\n"
    "--cold     the page cache dropped before each run, of the scan and of md5sum alike (root)\n"
    "--rescan   the second scan of one run, every scan after a first one that read the files\n"
    "--plans    also the scan with one device reader and with several, never changing\n"
    "--runs N   interleaved runs of each, each side first in turn (5)\n"
    "The whole scan through the window is window_scan_bench's figure, run here on the small and\n"
    "the many files.\n";

// The names accepted as KIND. A new one also needs a branch in Make and one in MeasureGenerated;
// "empty" has none in Make, as MeasureIdenticalEmptyFiles makes its own files.
const char* const kKinds[] = {"empty",    "small",  "photos", "many",
                              "licences", "videos", "phone",  "lead"};

// Creates or replaces one file in a single write. A failed open or a short write ends the whole
// program, so that no measure runs on a folder made in part.
void WriteFile(const std::string& Path, const std::string& Content) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 ||
        write(fd, Content.data(), Content.size()) != static_cast<ssize_t>(Content.size())) {
        std::perror(Path.c_str());
        std::exit(1);
    }
    close(fd);
}

// Each 64-bit draw gives eight bytes, lowest first, so the bytes do not depend on the machine's
// byte order. Size 10 takes two draws and uses two bytes of the second; size 0 takes none and
// gives an empty string.
std::string RandomContent(std::mt19937_64& Generator, size_t Size) {
    std::string bytes(Size, '\0');
    for (size_t i = 0; i < Size; i += 8) {
        const uint64_t word = Generator();
        for (size_t b = 0; b < 8 && i + b < Size; ++b)
            bytes[i + b] = static_cast<char>(word >> (8 * b));
    }
    return bytes;
}

// The order of the calls to the generator decides every size and byte, so adding or moving a draw
// changes the whole folder and makes figures hard to compare with earlier ones.
void MakeSmallFiles(const std::string& Folder) {
    std::mt19937_64 generator(20261215);
    int made = 0;
    // Numbers the files in the order they are written. The same counter tells the last loop how
    // many are still to be made.
    auto name = [&] {
        char text[32];
        std::snprintf(text, sizeof text, "/IMG_%06d.jpg", made++);
        return Folder + text;
    };
    for (int i = 0; i < 200; ++i)
        WriteFile(name(), "");
    int surplus = 0;
    while (surplus < 30000) {
        // One to four copies, cut down so that the total lands on 30,000 exactly: at 29,998 a draw
        // of 4 becomes 2.
        const int copies = std::min<int>(1 + generator() % 4, 30000 - surplus);
        const std::string content = RandomContent(generator, 1 + generator() % (16 * 1024));
        // Runs copies + 1 times, for the first file of the content and its copies: a draw of 3
        // writes four files and adds 3 to the surplus.
        for (int c = 0; c <= copies; ++c)
            WriteFile(name(), content);
        surplus += copies;
    }
    // Fills up with files of their own content. The groups above have at least one copy each, so
    // they take at most 60,000 files, and with the 200 empty ones there is always room left.
    while (made < 100000)
        WriteFile(name(), RandomContent(generator, 1 + generator() % (16 * 1024)));
}

// Random bytes written a block at a time: a video is larger than what memory should hold twice.
void WriteRandomFile(const std::string& Path, int64_t Size, std::mt19937_64& Generator) {
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    constexpr int64_t kBlock = 64 << 20;
    // Stops at the first short write and leaves the judgement to the offset check below. With
    // blocks of 67,108,864 bytes, a file of 200,000,000 takes two full blocks and one of
    // 65,782,272.
    for (int64_t written = 0; fd >= 0 && written < Size;) {
        const std::string block =
            RandomContent(Generator, static_cast<size_t>(std::min(kBlock, Size - written)));
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            break;
        written += static_cast<int64_t>(block.size());
    }
    // The offset of the descriptor equals the bytes written, so one test covers a failed open, a
    // short write and a loop that stopped early.
    if (fd < 0 || lseek(fd, 0, SEEK_CUR) != Size) {
        std::perror(Path.c_str());
        std::exit(1);
    }
    close(fd);
}

// The largest first in listing order, where the listing happens to give it so.
void MakeVideoFiles(const std::string& Folder) {
    std::mt19937_64 generator(3);
    // The size is widened to 64 bits before the shift, as 3 << 30 does not fit in an int. One
    // generator runs through the three files, so they share no content.
    for (int gib : {3, 1, 2})
        WriteRandomFile(Folder + "/VID_000" + std::to_string(gib) + ".mp4", int64_t{gib} << 30,
                        generator);
}

// Photos of 0.2 to 6 MB, and now and then a video of 200 to 900 MB.
void MakePhoneFiles(const std::string& Folder) {
    std::mt19937_64 generator(600);
    // Index in the folder to size in bytes. These four indices become videos and the other 600 of
    // the 604 become photos, so the loop's bound has to change along with this table.
    const std::map<int, int64_t> videos = {
        {40, 450'000'000}, {200, 900'000'000}, {390, 200'000'000}, {560, 700'000'000}};
    for (int i = 0; i < 604; ++i) {
        char text[32];
        const auto video = videos.find(i);
        std::snprintf(text, sizeof text, video != videos.end() ? "/VID_%04d.mp4" : "/IMG_%04d.jpg",
                      i);
        // A photo's size runs from 200,000 to 5,999,999 bytes. Writing goes through
        // WriteRandomFile for both, so that a video is not held in memory whole.
        WriteRandomFile(Folder + text,
                        video != videos.end()
                            ? video->second
                            : static_cast<int64_t>(200 * 1000 + generator() % (5800 * 1000)),
                        generator);
    }
}

// The name the folder's listing gives first.
std::string FirstListed(const std::string& Folder) {
    // Returns in the first round. The order of a directory_iterator is unspecified, so the answer
    // holds only for the folder as it stands, and it is empty for an empty folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
        return entry.path().filename().string();
    return {};
}

// A video, then many small files: the report waits for the video while the workers run ahead.
// The video takes the place of the file the listing gives first, whatever its order.
void MakeLeadFiles(const std::string& Folder) {
    std::mt19937_64 generator(50000);
    for (int i = 0; i < 50000; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "/IMG_%06d.jpg", i);
        WriteFile(Folder + text, RandomContent(generator, 1 + generator() % (16 * 1024)));
    }
    // Has to come after the small files, since the listing's first name is known only then.
    // Writing to an existing name truncates that file and keeps its directory entry, so the folder
    // still holds 50,000 files and the video takes over that place.
    WriteRandomFile(Folder + "/" + FirstListed(Folder), int64_t{2} << 30, generator);
}

// All 2,000 files have content of their own, so this folder weighs reading and digesting rather
// than the handling of copies.
void MakePhotoFiles(const std::string& Folder) {
    std::mt19937_64 generator(7);
    for (int i = 0; i < 2000; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "/DSC_%04d.jpg", i);
        WriteFile(Folder + text,
                  RandomContent(generator, 200 * 1000 + generator() % (5800 * 1000)));
    }
}

// A folder that grew for years: names of 8 bytes, 0 to 4 KiB each, a fifth copies of an earlier
// file. Each content follows from its own seed, so that a copy is made again from it.
void MakeManyFiles(const std::string& Folder) {
    constexpr size_t kFiles = 1000000;
    std::mt19937_64 generator(1000000);
    // Seeds of the files that are not copies. Keeping 8 bytes for each instead of its content is
    // what lets a copy be made of any earlier file.
    std::vector<uint64_t> originals;
    for (size_t i = 0; i < kFiles; ++i) {
        // The test for empty comes first: it makes the first file an original and keeps the modulo
        // on the next line from dividing by zero.
        const bool copy = !originals.empty() && generator() % 5 == 0;
        const uint64_t seed = copy ? originals[generator() % originals.size()] : generator();
        if (!copy)
            originals.push_back(seed);
        // Size and bytes both come from this generator, in this order, so an equal seed gives an
        // equal file. Taking either from the outer generator would turn the copies into files that
        // differ.
        std::mt19937_64 content(seed);
        const size_t size = content() % 4097;
        char text[32];
        std::snprintf(text, sizeof text, "/%08zu", i);
        WriteFile(Folder + text, RandomContent(content, size));
    }
}

// Real files of a first scan: every installed package's licence, under the package's name.
void MakeLicenceFiles(const std::string& Folder) {
    for (const fs::directory_entry& package : fs::directory_iterator("/usr/share/doc")) {
        const fs::path licence = package.path() / "copyright";
        std::error_code error;
        // With the error code, a package without a readable licence is passed over instead of
        // throwing. The number of files therefore depends on what is installed on the machine.
        if (fs::is_regular_file(licence, error))
            fs::copy_file(licence, Folder + "/" + package.path().filename().string(),
                          fs::copy_options::overwrite_existing, error);
    }
}

// Fills Folder with the files of Kind, beside anything it holds already; a kind without a branch
// leaves just the folder. The final sync writes the files out before a measure starts, so that
// their write-back does not slow it.
void Make(const std::string& Kind, const std::string& Folder) {
    fs::create_directories(Folder);
    if (Kind == "small")
        MakeSmallFiles(Folder);
    else if (Kind == "photos")
        MakePhotoFiles(Folder);
    else if (Kind == "many")
        MakeManyFiles(Folder);
    else if (Kind == "licences")
        MakeLicenceFiles(Folder);
    else if (Kind == "videos")
        MakeVideoFiles(Folder);
    else if (Kind == "phone")
        MakePhoneFiles(Folder);
    else if (Kind == "lead")
        MakeLeadFiles(Folder);
    sync();
}

// Takes the place of the window for both the scan and the removal. Its methods do nothing, so the
// measured times hold no cost of showing progress.
struct Silent : ScanObserver, RemovalObserver {
    void Reading(size_t, const NameList&) override {}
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
    // A scan that stopped short would give a time that looks good for work not done, so it ends
    // the program.
    if (!result.Complete()) {
        std::fprintf(stderr, "the scan of %s stopped short\n", Folder.c_str());
        std::exit(1);
    }
    return result;
}

// The clock covers the setting up of the lister and the storage probe as well as the scan. It is
// read before the result is destroyed, so freeing a large result is not counted.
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
    // The scan and the making of the pass stay outside the clock. The pass works on Folder itself,
    // so both callers hand over a folder made for it and delete that folder afterwards.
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

// Takes one md5sum and one scan per run, so that a slow spell of the machine touches both sides.
// The peak memory printed is that of the whole process so far, not of the scans alone.
void CompareScan(const char* What, const std::string& Folder, double Target, int Runs) {
    const NameList names = PlainFilesOf(Folder);
    sync();                    // no write-back of the generated files during the measures
    TimeMd5sum(Folder, names); // the page cache holds the files for both
    std::vector<double> ours, peer;
    for (int run = 0; run < Runs; ++run) {
        peer.push_back(TimeMd5sum(Folder, names));
        ours.push_back(TimeScan(Folder));
    }
    PrintRatio(What, Median(ours), Median(peer), Target);
    std::printf("%-44s %zu files, peak memory %.0f MB\n", "", names.size(), PeakMemoryMB());
}

// The same scan through the window, in a process of its own.
void CompareThroughTheWindow(const char* Program, const std::string& Folder) {
    // The child writes to the same output. Without the flush, lines still held in this process's
    // buffer would come out after the child's when the output is a file or a pipe.
    std::fflush(stdout);
    // Looks for the other program beside this one: build/scan_bench gives build/window_scan_bench.
    // A failure is reported and the rest of the run goes on.
    const fs::path window = fs::path(Program).parent_path() / "window_scan_bench";
    if (!RunProgram({window.string(), Folder}))
        std::fprintf(stderr, "window_scan_bench failed\n");
}

void MeasureRemoval(const std::string& Source, const std::string& Work) {
    const std::string copy = Work + "/removal-copy";
    // Leftovers have to go first, because fs::copy with these options fails on a file that already
    // exists. Working on a copy leaves Source whole.
    fs::remove_all(copy);
    fs::copy(Source, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    sync();
    const double scan = TimeScan(copy);
    const double removal = TimeRemoval(copy);
    std::printf("%-44s scan %8.3f s  removal %8.3f s  peak memory %.0f MB\n",
                "Removal pass on a copy of the 100,000 files", scan, removal, PeakMemoryMB());
    fs::remove_all(copy);
}

// 10,000 identical empty files: a report of 100,030,000 lines, then 99,990,000 removal attempts.
void MeasureIdenticalEmptyFiles(const std::string& Work) {
    const std::string folder = Work + "/empty";
    fs::create_directories(folder);
    // Equal content makes every file a copy of all the others: 10,000 files times 9,999 others is
    // the 99,990,000 above. Without a smaller kind of work beside it, the count of pairs is what
    // gets measured.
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
    fs::remove_all(folder);
}

// What each file costs in system calls alone, on the scan's workers: the calls the scan makes
// for a file (open, fstat, lease, reads up to the size, lease check, close), or some of them.
struct Calls {
    // The two flags are filled by position, lease first: {true, false} takes the lease and leaves
    // out the reads.
    bool lease;
    bool read;
};

double TimeCallsAlone(const std::string& Folder, const NameList& Names, const ScanPlan& Plan,
                      Calls Made) {
    const int folderFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The next file to take, shared by all workers. Each next++ hands an index to one worker only,
    // so a worker held up by a large file does not hold back the others. Each worker stops at its
    // first index past the end.
    std::atomic<size_t> next{0};
    const double start = Now();
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Plan.Workers; ++worker)
        threads.emplace_back([&] {
            // One buffer per worker, made before its first file, so that its allocation is not
            // paid again for each file.
            std::vector<unsigned char> buffer(static_cast<size_t>(kLaneReadSize));
            for (size_t index = next++; index < Names.size(); index = next++) {
                const std::string name = Names[index];
                ReadOnlyFile file(folderFd, name, name,
                                  Made.lease ? LeaseRequest::Try : LeaseRequest::Skip);
                const int64_t size = file.StatusAtOpen().st_size;
                // Reads up to the size seen at opening. An empty file, or a measure without reads,
                // skips the loop; a read that returns 0 or an error ends it, so a file that shrank
                // meanwhile cannot keep the worker here.
                for (int64_t total = 0; Made.read && total < size;) {
                    const int64_t got =
                        file.ReadDirect(buffer.data(), static_cast<int64_t>(buffer.size()));
                    if (got <= 0)
                        break;
                    total += got;
                }
            }
        });
    // The workers use folderFd and the locals above by reference, so all must have ended before
    // the descriptor is closed and the function returns.
    for (std::thread& thread : threads)
        thread.join();
    close(folderFd);
    return Now() - start;
}

// The scan under Plan as the window's scan takes its results, as the first of a run.
double TimeScanWithPlan(const std::string& Folder, const ScanPlan& Plan) {
    FolderLister lister;
    // New for each call, so no digest from an earlier run is reused and each plan has the full
    // work to do.
    DigestMemory memory;
    const double start = Now();
    const int folderFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        // The inner block destroys the pipeline before folderFd, which it was given, is closed,
        // and so puts its winding down inside the measured time. Each name is followed by a
        // request for its digest, whose value is dropped.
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
    // Dropping the cache frees only pages already written out, so the sync must come first. The
    // temporary stream closes at the end of its statement, so the request has reached the kernel
    // before the function returns.
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

// Counts a megabyte as 1,000,000 bytes and rounds to whole ones: 1 GiB prints as "1074 MB" and
// 400,000 bytes as "0 MB".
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

// A file that is gone or cannot be asked for its size counts as 0 bytes, so the sum serves the
// printed heading and no measure rests on it.
int64_t BytesOf(const std::string& Folder, const NameList& Names) {
    int64_t bytes = 0;
    for (size_t index = 0; index < Names.size(); ++index) {
        struct stat status {};
        if (stat((Folder + "/" + Names[index]).c_str(), &status) == 0)
            bytes += status.st_size;
    }
    return bytes;
}

// For a plan of 1 or 4 readers that starts with the fewest, the end reads "device readers: 1 or 4,
// 1 first (the disk says it spins)". The built string is a temporary that lasts until printf
// returns.
void PrintPlan(const ScanPlan& Plan) {
    std::printf(
        "%d workers of %d %s lanes; %s\n", Plan.Workers, Plan.LanesPerWorker,
        LaneKindName(Plan.Kind),
        Plan.FilesAlwaysCached
            ? "files always in the page cache: no device reader"
            : (std::string("device readers: ") + std::to_string(Plan.FewestReaders) + " or " +
               std::to_string(Plan.MostReaders) + ", " +
               std::to_string(Plan.StartWithFewest ? Plan.FewestReaders : Plan.MostReaders) +
               " first (the disk says it " + (Plan.StartWithFewest ? "spins)" : "does not spin)"))
                  .c_str());
}

// The times of each side of a folder's measure, and what the scan read.
struct FolderTimes {
    // A side that was not asked for leaves its vector empty, and the printing relies on that. The
    // reading below is overwritten by each scan, so it describes the last one.
    std::vector<double> ours, peer, oneReader, severalReaders, calls, callsNoRead, callsNoLease;
    ScanReading reading;
};

// Every side the options ask for, interleaved, each first in turn.
FolderTimes TimeFolder(const FolderOptions& Options, const NameList& Names, const ScanPlan& Plan,
                       const ScanPlan& One, const ScanPlan& Several, DigestMemory& Memory) {
    const std::string& folder = Options.folder;
    FolderTimes times;
    std::vector<std::function<void()>> sides;
    sides.push_back([&] { times.peer.push_back(TimeMd5sum(folder, Names)); });
    sides.push_back([&] {
        times.ours.push_back(TimeScan(folder, Options.rescan ? &Memory : nullptr, &times.reading));
    });
    if (Options.plans) {
        sides.push_back([&] { times.oneReader.push_back(TimeScanWithPlan(folder, One)); });
        sides.push_back([&] { times.severalReaders.push_back(TimeScanWithPlan(folder, Several)); });
    }
    // The bare calls are compared with a scan that reads every file from the page cache. After a
    // dropped cache, or with digests remembered, that comparison would mean nothing.
    if (!Options.cold && !Options.rescan) {
        sides.push_back([&] {
            times.calls.push_back(TimeCallsAlone(folder, Names, Plan, {true, true}));
        });
        sides.push_back([&] {
            times.callsNoRead.push_back(TimeCallsAlone(folder, Names, Plan, {true, false}));
        });
        sides.push_back([&] {
            times.callsNoLease.push_back(TimeCallsAlone(folder, Names, Plan, {false, true}));
        });
    }
    for (int run = 0; run < Options.runs; ++run)
        for (size_t side = 0; side < sides.size(); ++side) {
            // Before each side and not once a run, as otherwise the second side would find in
            // memory what the first had just read.
            if (Options.cold)
                DropPageCache();
            // Rotates the starting side: with five sides, run 0 goes 0 1 2 3 4 and run 1 goes 1 2
            // 3 4 0. No side then profits from always following the same one first.
            sides[(run + side) % sides.size()]();
        }
    return times;
}

void PrintFolderTimes(const FolderOptions& Options, const FolderTimes& T, const ScanPlan& Plan,
                      const ScanPlan& Several, double Files) {
    const char* kind = Options.rescan ? "second scan of the run" : "scan";
    std::printf("%s%s %.3f s, md5sum %.3f s (medians of %d, interleaved)\n", kind,
                Options.cold ? ", page cache dropped before each run:" : ":", Median(T.ours),
                Median(T.peer), Options.runs);
    std::printf("read %s from the page cache, %s from the device, %zu digests remembered; %d "
                "device reader(s) at the end, %d change(s) after the first choice\n",
                Megabytes(T.reading.FromPageCache).c_str(), Megabytes(T.reading.FromDevice).c_str(),
                T.reading.Remembered, T.reading.DeviceReaders, T.reading.ReaderChanges);
    if (Options.plans) {
        const double better = std::min(Median(T.oneReader), Median(T.severalReaders));
        std::printf("one device reader %.3f s, %d readers %.3f s; scan / the better %.3f\n",
                    Median(T.oneReader), Several.MostReaders, Median(T.severalReaders),
                    Median(T.ours) / better);
    }
    if (T.calls.empty())
        return;
    // Microseconds a file: 0.5 s over 100,000 files is 5 us. Files must not be 0, which
    // MeasureFolder sees to.
    const auto perFile = [&](double Seconds) { return 1e6 * Seconds / Files; };
    std::printf("system calls alone on %d workers, no digest (the floor): open, fstat, lease, "
                "read, lease check, close %.3f s (%.2f us a file); without the read %.3f s; "
                "without the lease %.3f s\n",
                Plan.Workers, Median(T.calls), perFile(Median(T.calls)), Median(T.callsNoRead),
                Median(T.callsNoLease));
    std::printf("scan %.2f us a file; scan / floor %.2f; floor / md5sum %.3f\n",
                perFile(Median(T.ours)), Median(T.ours) / Median(T.calls),
                Median(T.calls) / Median(T.peer));
}

int MeasureFolder(const FolderOptions& Options) {
    const std::string& folder = Options.folder;
    const NameList names = PlainFilesOf(folder);
    StorageProbe storage;
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The descriptor serves the planning alone and is closed at once; the measures open the folder
    // again themselves.
    const ScanPlan plan = PlanScan(folderFd, storage);
    close(folderFd);
    std::printf("%zu plain files, %s, in %s\n", names.size(),
                Megabytes(BytesOf(folder, names)).c_str(), folder.c_str());
    PrintPlan(plan);
    if (Options.cold && !CanDropPageCache()) {
        std::fprintf(stderr, "--cold: this machine does not let the page cache be dropped\n");
        return 1;
    }
    // Two plans that cannot change their number of readers, because both bounds are equal: from 1
    // or 4 readers come one fixed at 1 and one fixed at 4.
    ScanPlan one = plan, several = plan;
    one.MostReaders = one.FewestReaders;
    several.FewestReaders = several.MostReaders;

    // Taken before the first scan, so that the memory of the program and of its list of names is
    // not charged to the scans.
    const double baseMemory = PeakMemoryMB();
    DigestMemory memory;
    if (Options.rescan) {
        if (Options.cold)
            DropPageCache();
        // Fills the memory with the digests of a first scan, outside the measures. Without it the
        // first timed run would be a first scan and not a second.
        TimeScan(folder, &memory);
    }
    if (!Options.cold)
        TimeMd5sum(folder, names); // the page cache holds the files for every measure
    const FolderTimes times = TimeFolder(Options, names, plan, one, several, memory);
    // At least 1, so that an empty folder does not lead to a division by zero.
    const double files = static_cast<double>(std::max<size_t>(1, names.size()));
    PrintFolderTimes(Options, times, plan, several, files);
    const double peak = PeakMemoryMB();
    std::printf("peak memory %.0f MB: %.0f bytes a file beyond the %.0f MB before the first "
                "scan\n",
                peak, (peak - baseMemory) * 1024 * 1024 / files, baseMemory);
    // Has to stay the last line printed, in this form, as the usage text promises it to whoever
    // reads the output.
    std::printf("ratio %.3f\n", Median(times.ours) / Median(times.peer));
    return 0;
}

// The scan of Folder against its floor: a file's digest is one stream, so the folder takes at
// least as long as its largest file alone, and at least its whole digest work spread over the
// processors the process may use. md5sum stands for the digest work on both sides.
int MeasureFloor(const std::string& Folder, int Runs) {
    const NameList names = PlainFilesOf(Folder);
    NameList largest;
    int64_t largestSize = -1, bytes = 0;
    for (size_t index = 0; index < names.size(); ++index) {
        struct stat status {};
        if (stat((Folder + "/" + names[index]).c_str(), &status) != 0)
            continue;
        bytes += status.st_size;
        // Starting from -1 lets even an empty file become the largest. The strict comparison keeps
        // the first of several files of equal size, and the list is begun anew so that it holds
        // one name.
        if (status.st_size > largestSize) {
            largestSize = status.st_size;
            largest = NameList();
            largest.Append(names.View(index));
        }
    }
    const int processors = UsableProcessors();
    std::printf("%zu plain files, %s, the largest %s, in %s; %d usable processors\n", names.size(),
                Megabytes(bytes).c_str(), Megabytes(largestSize).c_str(), Folder.c_str(),
                processors);
    sync();
    TimeMd5sum(Folder, names); // the page cache holds the files for every measure
    std::vector<double> ours, all, alone;
    const std::function<void()> sides[] = {
        [&] { all.push_back(TimeMd5sum(Folder, names)); },
        [&] { alone.push_back(TimeMd5sum(Folder, largest)); },
        [&] { ours.push_back(TimeScan(Folder)); },
    };
    for (int run = 0; run < Runs; ++run)
        for (size_t side = 0; side < std::size(sides); ++side)
            sides[(run + side) % std::size(sides)]();
    // Whichever limit is longer holds. With 12 s for all files on 8 processors and 6 s for the
    // largest, the floor is 6 s and not 1.5 s; with many small files the shared work decides
    // instead.
    const double floor = std::max(Median(alone), Median(all) / processors);
    const double slowest = *std::max_element(ours.begin(), ours.end());
    std::printf("scan %.3f s (slowest %.3f, fastest %.3f), md5sum %.3f s, md5sum of the largest "
                "alone %.3f s (medians of %d, interleaved)\n",
                Median(ours), slowest, *std::min_element(ours.begin(), ours.end()), Median(all),
                Median(alone), Runs);
    // The verdict rests on the slowest run, not the median: over a floor of 4.0 s, 4.3 s gives
    // 1.075 and passes, 4.5 s gives 1.125 and misses. It is only printed; the exit status stays 0.
    std::printf("floor %.3f s; scan / md5sum %.3f; scan / floor %.3f; slowest / floor %.3f "
                "(target <= 1.10) %s\n",
                floor, Median(ours) / Median(all), Median(ours) / floor, slowest / floor,
                slowest / floor <= 1.10 ? "OK" : "MISSED");
    return 0;
}

bool IsKind(const std::string& Name) {
    // Name is a std::string, so the search compares text and not the pointers held in kKinds.
    return std::find(std::begin(kKinds), std::end(kKinds), Name) != std::end(kKinds);
}

// What the command line asks, all checked before any file is touched.
struct Command {
    enum class What { Help, Folder, Floor, Make, Generated } what = What::Generated;
    // Filled for --folder and --floor, the latter using only the path and the runs. The place and
    // the kind serve the generated folders, where an empty kind means that none was named.
    FolderOptions folder;
    std::string place;
    std::string kind;
};

std::optional<Command> ParseFloor(const std::vector<std::string>& Arguments) {
    Command command;
    if (Arguments.size() < 2 || !fs::is_directory(Arguments[1]))
        return std::nullopt;
    command.what = Command::What::Floor;
    command.folder.folder = Arguments[1];
    // Takes exactly two or four arguments. atoi gives 0 for text that is no number, so such a
    // value is refused together with 0 and negative ones.
    if (Arguments.size() == 4 && Arguments[2] == "--runs" && std::atoi(Arguments[3].c_str()) > 0)
        command.folder.runs = std::atoi(Arguments[3].c_str());
    else if (Arguments.size() != 2)
        return std::nullopt;
    return command;
}

std::optional<Command> ParseFolder(const std::vector<std::string>& Arguments) {
    Command command;
    if (Arguments.size() < 2 || !fs::is_directory(Arguments[1]))
        return std::nullopt;
    command.what = Command::What::Folder;
    command.folder.folder = Arguments[1];
    for (size_t i = 2; i < Arguments.size(); ++i) {
        const std::string& option = Arguments[i];
        if (option == "--cold")
            command.folder.cold = true;
        else if (option == "--rescan")
            command.folder.rescan = true;
        else if (option == "--plans")
            command.folder.plans = true;
        else if (option == "--runs" && i + 1 < Arguments.size() &&
                 std::atoi(Arguments[i + 1].c_str()) > 0)
            command.folder.runs = std::atoi(Arguments[++i].c_str());
        else
            return std::nullopt;
    }
    return command;
}

// --make DIR [KIND], or [WORK [KIND]].
std::optional<Command> ParseGenerated(const std::vector<std::string>& Arguments) {
    Command command;
    // Where a KIND would stand: after DIR, after WORK, or at the start when there is neither.
    size_t next = 0;
    if (!Arguments.empty() && Arguments[0] == "--make") {
        if (Arguments.size() < 2 || Arguments.size() > 3 || Arguments[1].rfind("--", 0) == 0)
            return std::nullopt;
        command.what = Command::What::Make;
        command.place = Arguments[1];
        next = 2;
    } else {
        command.place = "/tmp";
        if (!Arguments.empty()) {
            // The first argument without an option must be an existing folder, so a KIND can be
            // given only after its WORK. With --make the folder may be missing, since Make creates
            // it.
            if (Arguments[0].rfind("--", 0) == 0 || !fs::is_directory(Arguments[0]))
                return std::nullopt;
            command.place = Arguments[0];
            next = 1;
        }
    }
    if (next < Arguments.size()) {
        // Just one argument may be left and it must be a known kind; anything further gives the
        // usage text instead of being ignored.
        if (next + 1 != Arguments.size() || !IsKind(Arguments[next]))
            return std::nullopt;
        command.kind = Arguments[next];
    }
    return command;
}

std::optional<Command> Parse(int Count, char** Arguments) {
    // Leaves out the program's name, so index 0 is the first argument in all the parsers.
    const std::vector<std::string> arguments(Arguments + 1, Arguments + Count);
    const std::string first = arguments.empty() ? "" : arguments[0];
    if (first == "--help") {
        Command command;
        command.what = Command::What::Help;
        // Anything after --help makes the command line invalid, which main answers with the same
        // text on the error output and status 2.
        return arguments.size() == 1 ? std::optional<Command>(command) : std::nullopt;
    }
    if (first == "--floor")
        return ParseFloor(arguments);
    if (first == "--folder")
        return ParseFolder(arguments);
    return ParseGenerated(arguments);
}

int MakeKept(const Command& Asked) {
    std::vector<std::string> kinds = {"small", "photos"};
    if (!Asked.kind.empty())
        kinds = {Asked.kind};
    for (const std::string& kind : kinds) {
        // Make has no files for this kind, so nothing is created for it here.
        if (kind == "empty")
            continue;
        const std::string folder = Asked.place + "/" + kind;
        Make(kind, folder);
        std::printf("%s made\n", folder.c_str());
    }
    return 0;
}

int MeasureGenerated(const char* Program, const Command& Asked) {
    const std::string work = Asked.place + "/vostrane-bench";
    const std::string& only = Asked.kind;
    if (only.empty()) // in a process of its own, for its own peak memory
        RunProgram({Program, Asked.place, "empty"});
    // Clears what an interrupted run left. A child process also does this to the folder its parent
    // has just created, where the parent keeps nothing, so only one run at a time may use a WORK.
    fs::remove_all(work);
    fs::create_directories(work);
    std::printf("Generating the folders in %s...\n", work.c_str());
    std::fflush(stdout);
    if (only == "empty") {
        MeasureIdenticalEmptyFiles(work);
    } else if (only.empty()) {
        // RunProgram returns once the child has ended, so the kinds are measured one after the
        // other and never compete for the disk or the processors.
        for (const char* kind : {"small", "photos", "licences", "many", "videos", "phone", "lead"})
            RunProgram({Program, Asked.place, kind});
    } else {
        const std::string folder = work + "/" + only;
        Make(only, folder);
        if (only == "small") {
            CompareScan("Scan of 100,000 small files / md5sum", folder, 0.35, 3);
            CompareThroughTheWindow(Program, folder);
            MeasureRemoval(folder, work);
        } else if (only == "photos") {
            CompareScan("Scan of 2,000 photo-sized files / md5sum", folder, 0.35, 3);
        } else if (only == "many") {
            FolderOptions options;
            options.folder = folder;
            options.runs = 3;
            MeasureFolder(options);
            CompareThroughTheWindow(Program, folder);
        } else if (only == "videos" || only == "phone" || only == "lead") {
            MeasureFloor(folder, 5);
        } else if (only == "licences") {
            FolderOptions options;
            options.folder = folder;
            // A cold cache is the point of this kind, but it takes the right to drop it. Asking
            // first gives warm figures with a note, where MeasureFolder would refuse.
            options.cold = CanDropPageCache();
            if (!options.cold)
                std::printf("the page cache cannot be dropped here: warm figures\n");
            MeasureFolder(options);
        }
    }
    // The folder of "empty" is gone by now, and remove_all accepts a path that does not exist.
    fs::remove_all(only.empty() ? work : work + "/" + only);
    std::error_code error;
    // Unlike remove_all, this takes away only an empty folder, and the error code keeps a folder
    // that still holds something from raising an exception.
    fs::remove(work, error); // once empty
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Command> command = Parse(argc, argv);
    if (!command) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    switch (command->what) {
    case Command::What::Help:
        std::printf("%s", kUsage);
        return 0;
    case Command::What::Folder:
        return MeasureFolder(command->folder);
    case Command::What::Floor:
        return MeasureFloor(command->folder.folder, command->folder.runs);
    case Command::What::Make:
        return MakeKept(*command);
    // Leaves the switch for the return below it, the only case that needs the program's own path,
    // to start itself and find its neighbour.
    case Command::What::Generated:
        break;
    }
    return MeasureGenerated(argv[0], *command);
}
