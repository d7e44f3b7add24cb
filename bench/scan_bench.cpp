// A whole scan (and removal) through the real window, offscreen, against one md5sum process over
// the same files.
//   scan_bench [work folder] [empty|small|photos]   generated folders, removed afterwards
//   scan_bench --folder DIR                         an existing folder, left as it is; the last
//                                                   line printed is "ratio X" (scan / md5sum)
#include "BenchSupport.h"
#include "FileStream.h"
#include "FindFiles.h"
#include "LaneWorker.h"
#include "LogView.h"
#include "LogWriter.h"
#include "ScanPlan.h"
#include "ScanState.h"
#include "Unit1.h"
#include "UserDialogs.h"

#include <QApplication>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

class AnsweringDialogs : public UserDialogs {
public:
    std::string Folder;
    int Errors = 0;
    std::optional<std::string> PickFolder(QWidget*) override { return Folder; }
    void ShowInformation(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString& Text) override {
        ++Errors;
        std::fprintf(stderr, "error box: %s\n", Text.toStdString().c_str());
    }
};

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

// One md5sum process over every file, run inside the folder.
double TimeMd5sum(const std::string& Folder, const std::vector<std::string>& Names) {
    std::vector<char*> argv{const_cast<char*>("md5sum"), const_cast<char*>("--")};
    for (const std::string& name : Names)
        argv.push_back(const_cast<char*>(name.c_str()));
    argv.push_back(nullptr);
    // posix_spawn: no copy of this process's page tables in the measured time.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = Now();
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "md5sum", &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "md5sum failed\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return Now() - start;
}

double TimeScan(TForm1& Form, AnsweringDialogs& Dialogs, const std::string& Folder) {
    Dialogs.Folder = Folder;
    const double start = Now();
    Form.Button1Click();
    const double seconds = Now() - start;
    if (Dialogs.Errors != 0)
        std::exit(1);
    return seconds;
}

void CompareScan(const char* What, const std::string& Folder, const std::vector<std::string>& Names,
                 double Target, int Runs) {
    AnsweringDialogs dialogs;
    TForm1 form({&dialogs, TFormServices::Real().Listing, TFormServices::Real().Storage,
                 TFormServices::Real().OpenRemovalFolder});
    form.show();
    sync();                    // no write-back of the generated files during the measures
    TimeMd5sum(Folder, Names); // the page cache holds the files for both
    std::vector<double> ours, peer;
    for (int run = 0; run < Runs; ++run) {
        peer.push_back(TimeMd5sum(Folder, Names));
        ours.push_back(TimeScan(form, dialogs, Folder));
    }
    PrintRatio(What, Median(ours), Median(peer), Target);
    std::printf("%-44s %zu files, %lld log lines, peak memory %.0f MB\n", "", Names.size(),
                static_cast<long long>(form.Memo1->Document().LineCount()), PeakMemoryMB());
}

void MeasureRemoval(const std::string& Source, const std::string& Work) {
    const std::string copy = Work + "/removal-copy";
    if (std::system(("rm -rf '" + copy + "' && cp -a '" + Source + "' '" + copy + "'").c_str()))
        std::exit(1);
    sync();
    AnsweringDialogs dialogs;
    TForm1 form({&dialogs, TFormServices::Real().Listing, TFormServices::Real().Storage,
                 TFormServices::Real().OpenRemovalFolder});
    form.show();
    const double scan = TimeScan(form, dialogs, copy);
    const double start = Now();
    form.Button2Click();
    const double removal = Now() - start;
    std::printf("%-44s scan %8.3f s  removal %8.3f s  peak memory %.0f MB\n",
                "Removal pass on a copy of the 100,000 files", scan, removal, PeakMemoryMB());
    std::system(("rm -rf '" + copy + "'").c_str());
}

int EntriesIn(const std::string& Folder) {
    int entries = 0;
    DIR* listing = opendir(Folder.c_str());
    while (const dirent* entry = readdir(listing))
        entries += entry->d_name[0] != '.';
    closedir(listing);
    return entries;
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
    AnsweringDialogs dialogs;
    TForm1 form({&dialogs, TFormServices::Real().Listing, TFormServices::Real().Storage,
                 TFormServices::Real().OpenRemovalFolder});
    form.show();
    const double scan = TimeScan(form, dialogs, folder);
    const long long reportLines = form.Memo1->Document().LineCount();
    const double start = Now();
    form.Button2Click();
    const double removal = Now() - start;
    std::printf("%-44s scan %8.3f s  removal %8.3f s  peak memory %.0f MB\n",
                "10,000 identical empty files", scan, removal, PeakMemoryMB());
    std::printf("%-44s %lld report lines, %lld removal lines, %d file(s) left\n", "", reportLines,
                static_cast<long long>(form.Memo1->Document().LineCount()), EntriesIn(folder));
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The same scan of the 100,000 small files with the log and with its writing turned off.
void CompareLogCost(const std::string& Folder) {
    AnsweringDialogs dialogs;
    TForm1 form({&dialogs, TFormServices::Real().Listing, TFormServices::Real().Storage,
                 TFormServices::Real().OpenRemovalFolder});
    form.show();
    TimeScan(form, dialogs, Folder); // the page cache holds the files for both
    std::vector<double> with, without;
    // Each goes first in turn, so that neither gains from following the other.
    for (int run = 0; run < 6; ++run) {
        for (const bool discarding : {run % 2 == 0, run % 2 != 0}) {
            form.Log().SetDiscarding(discarding);
            (discarding ? without : with).push_back(TimeScan(form, dialogs, Folder));
        }
    }
    form.Log().SetDiscarding(false);
    const double ours = Median(with), bare = Median(without);
    std::printf("%-44s %8.3f s with the log, %8.3f s without: the log costs %.1f%% (target "
                "<= 10%%)\n",
                "Log of the 100,000-file scan", ours, bare, 100 * (ours - bare) / bare);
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
                TFileStream stream(Folder + "/" + Names[index], fmOpenRead);
                while (stream.ReadDirect(buffer.data(), static_cast<int64_t>(buffer.size())) > 0) {
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    return Now() - start;
}

std::vector<std::string> PlainFilesOf(const std::string& Folder) {
    std::vector<std::string> names;
    TSearchRec record;
    for (int result = FindFirst(Folder + "/*.*", faArchive, record); result == 0;
         result = FindNext(record))
        names.push_back(record.Name);
    return names;
}

int MeasureFolder(const std::string& Folder) {
    const std::vector<std::string> names = PlainFilesOf(Folder);
    StorageProbe storage;
    const ScanPlan plan = PlanScan(Folder, storage);
    std::printf("%zu plain files in %s; %d reading thread(s)%s, %s lanes\n", names.size(),
                Folder.c_str(), plan.Workers, plan.OneFileAtATime ? " one file at a time" : "",
                MD5LaneKindName(plan.Kind));
    AnsweringDialogs dialogs;
    TForm1 form({&dialogs, TFormServices::Real().Listing, TFormServices::Real().Storage,
                 TFormServices::Real().OpenRemovalFolder});
    form.show();
    TimeMd5sum(Folder, names); // the page cache holds the files for every measure
    std::vector<double> ours, peer, floor;
    for (int run = 0; run < 3; ++run) {
        peer.push_back(TimeMd5sum(Folder, names));
        ours.push_back(TimeScan(form, dialogs, Folder));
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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A longer argument list for the single md5sum process.
    rlimit stack{256L << 20, 256L << 20};
    setrlimit(RLIMIT_STACK, &stack);
    QApplication application(argc, argv);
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
        CompareLogCost(small);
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
