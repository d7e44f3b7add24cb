// The removal through the real window, offscreen, beside the core's removal pass alone on the
// same files: the cost per attempt at 1,000, 20,000 and 200,000 surplus copies, how long the
// window's thread takes to handle an event while each removal runs, how often the task bar
// moves, and the 99,990,000 attempts of 10,000 identical empty files.
//   window_removal_bench DIR [--runs N] [--groups | --identical]
#include "bench/BenchSupport.h"
#include "core/ScanResult.h"
#include "core/removal/RemovalFolder.h"
#include "core/removal/RemovalObserver.h"
#include "core/removal/RemovalPass.h"
#include "core/scan/FolderLister.h"
#include "core/scan/FolderScan.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPlan.h"
#include "ui/window/LauncherEntry.h"
#include "ui/window/MainWindow.h"
#include "ui/window/TaskbarProgress.h"
#include "ui/window/UserDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const char kUsage[] =
    "usage: window_removal_bench DIR [--runs N] [--groups | --identical]\n"
    "  makes DIR/window-removal anew for each run and removes it at the end\n"
    "  --groups     only the groups of five (1,000, 20,000 and 200,000 surplus copies)\n"
    "  --identical  only the 10,000 identical empty files\n"
    "  --runs N     runs of each, window and core in turn (3)\n";

// Takes the user's place, so a run needs nobody at the screen: the folder question is answered
// from Folder and information boxes are dropped. An error box ends the process with status 1, so a
// failed pass does not end up among the timings.
class AnsweringDialogs : public UserDialogs {
public:
    std::string Folder;
    std::optional<std::string> PickFolder(QWidget*) override { return Folder; }
    void ShowInformation(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString& Text) override {
        std::fprintf(stderr, "error box: %s\n", Text.toStdString().c_str());
        std::exit(1);
    }
};

// Counts the calls that would move the task bar and sends nothing on. The count runs on through
// the scan too, so the caller zeroes it before the part it measures.
class CountingLauncher : public LauncherEntry {
public:
    int Shown = 0;
    void ShowProgress(double) override { ++Shown; }
    void HideProgress() override {}
    void WaitUntilSent() override {}
};

// A failure to open, write or close ends the process with status 1. The close is checked as well
// because buffered bytes may only be written then. Empty content passes: zero bytes written equals
// a size of zero.
void WriteFile(const std::string& Path, const std::string& Content) {
    FILE* file = std::fopen(Path.c_str(), "wb");
    if (!file || std::fwrite(Content.data(), 1, Content.size(), file) != Content.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", Path.c_str());
        std::exit(1);
    }
}

// Groups of five small files of the same content: Surplus / 4 groups, Surplus surplus copies.
void MakeGroups(const std::string& Folder, int Surplus) {
    std::filesystem::remove_all(Folder);
    mkdir(Folder.c_str(), 0755);
    // Surplus should be a multiple of 4, as the division drops the rest: 1,000 gives 250 groups,
    // so 1,250 files, of which 250 stay and 1,000 are surplus.
    for (int group = 0; group < Surplus / 4; ++group)
        for (int member = 0; member < 5; ++member) {
            char name[40];
            std::snprintf(name, sizeof name, "/g%06d_%d.jpg", group, member);
            // The group's number is the only thing that varies in the content, so files match
            // within their group and differ between groups.
            WriteFile(Folder + name, "contenu " + std::to_string(group) + "\n");
        }
    // Writes the new files out now, so that this work does not fall into the measure that follows.
    sync();
}

// One single group, the costly case: n files make n x (n - 1) attempts, here 10,000 x 9,999,
// against 5 x 4 = 20 for a group of five.
void MakeIdenticalEmptyFiles(const std::string& Folder) {
    std::filesystem::remove_all(Folder);
    mkdir(Folder.c_str(), 0755);
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/vide_%05d.jpg", i);
        WriteFile(Folder + name, "");
    }
    sync();
}

// Starts a pass and keeps the window's events running until PassEnded. The signal has to come once
// exec is running, since a quit sent before it is lost. The connection goes away with the local
// loop, so a later pass cannot reach it.
void RunPass(MainWindow& Window, void (MainWindow::*Start)()) {
    QEventLoop waiting;
    QObject::connect(&Window, &MainWindow::PassEnded, &waiting, &QEventLoop::quit);
    (Window.*Start)();
    waiting.exec();
}

// How long events wait for the window's thread: a thread posts one every 20 ms.
class EventLatency : public QObject {
public:
    explicit EventLatency(QObject* Receiver) : m_receiver(Receiver) {}
    void Start() {
        // Set before the thread exists; otherwise its loop could find false and end at once.
        m_running = true;
        m_poster = std::thread([this] {
            while (m_running) {
                // The stamp is taken on the posting thread and read when the receiver's thread
                // handles the event, so the difference is the time spent queued. Qt owns the event
                // once it is posted.
                QCoreApplication::postEvent(m_receiver, new Stamped(Now()));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // Returns once the poster has finished its last sleep, up to about 20 ms. Events already
    // posted may still be queued, so the caller processes events before it reads Delays. It must
    // follow each Start, because destroying a thread that was not joined ends the program.
    void Stop() {
        m_running = false;
        m_poster.join();
    }
    // In seconds. The receiver fills it on its own thread, not on the poster's, so it needs no
    // lock as long as it is read on that same thread.
    std::vector<double> Delays;

    struct Stamped : QEvent {
        explicit Stamped(double At) : QEvent(Type), PostedAt(At) {}
        static constexpr QEvent::Type Type = static_cast<QEvent::Type>(QEvent::User + 7);
        double PostedAt;
    };

private:
    QObject* m_receiver;
    // Atomic because one thread clears it while the poster reads it.
    std::atomic<bool> m_running{false};
    std::thread m_poster;
};

// Belongs to the thread that creates it, here the window's, so its events queue behind that
// thread's work. Delays must be set before the first stamped event arrives.
class LatencyReceiver : public QObject {
public:
    std::vector<double>* Delays = nullptr;
    bool event(QEvent* Event) override {
        // The cast below is valid only for this event type; other events take the usual path.
        if (Event->type() != EventLatency::Stamped::Type)
            return QObject::event(Event);
        Delays->push_back(Now() - static_cast<EventLatency::Stamped*>(Event)->PostedAt);
        return true;
    }
};

struct WindowRemoval {
    double seconds;
    double maxDelayMs;
    double p99DelayMs;
    // Calls to show progress during the removal alone, without those of the scan.
    int progressShown;
    // The same, for two seconds of the window at rest just before: what the machine's load alone
    // costs.
    double idleMaxDelayMs;
    double idleP99DelayMs;
};

// The longest delay and the 99th percentile, in milliseconds.
std::pair<double, double> Worst(std::vector<double> Delays) {
    // Without a delay there is no last element to read, so the answer is zero for both.
    if (Delays.empty())
        return {0, 0};
    std::sort(Delays.begin(), Delays.end());
    // The index is rounded down and stays below the size: 200 delays give 198, the second longest,
    // while 100 give 99, which is the longest itself.
    return {1000 * Delays.back(), 1000 * Delays[Delays.size() * 99 / 100]};
}

// Scans Folder through a new window, then times its removal.
WindowRemoval RemoveThroughTheWindow(const std::string& Folder) {
    // The dialogs, launcher and progress are declared before the window because it is given
    // pointers to them: they are destroyed after it.
    AnsweringDialogs dialogs;
    dialogs.Folder = Folder;
    CountingLauncher launcher;
    TaskbarProgress progress(launcher);
    WindowServices services = WindowServices::Real();
    services.Dialogs = &dialogs;
    services.Progress = &progress;
    MainWindow window(services);
    window.show();
    // The scan gives the removal its duplicates and stays outside the timing.
    RunPass(window, &MainWindow::ScanFolder);
    LatencyReceiver receiver;
    EventLatency latency(&receiver);
    receiver.Delays = &latency.Delays;
    latency.Start();
    // Two seconds at one event every 20 ms give about 100 delays to compare with.
    QEventLoop resting;
    QTimer::singleShot(2000, &resting, &QEventLoop::quit);
    resting.exec();
    latency.Stop();
    // Handles the stamped events still queued. Left there, they would be missing from this measure
    // and counted in the next.
    QCoreApplication::processEvents();
    const auto [idleMax, idleP99] = Worst(latency.Delays);
    latency.Delays.clear();

    launcher.Shown = 0;
    latency.Start();
    const double start = Now();
    RunPass(window, &MainWindow::RemoveDuplicates);
    // Read before Stop, whose wait for the poster would add up to 20 ms.
    const double seconds = Now() - start;
    latency.Stop();
    QCoreApplication::processEvents();
    const auto [max, p99] = Worst(latency.Delays);
    return {seconds, max, p99, launcher.Shown, idleMax, idleP99};
}

// Times pass.Run alone: the scan and the opening of the folder come before the clock starts. One
// silent observer serves both scan and pass, so reporting costs next to nothing.
double RemoveInTheCore(const std::string& Folder) {
    struct Silent : ScanObserver, RemovalObserver {
        void Reading(size_t, const NameList&) override {}
        void Attempted(int64_t, const RemovalOrder::Attempt&, const RemovalOutcome&) override {}
        void Skipped(int64_t) override {}
    } silent;
    FolderLister lister;
    StorageProbe storage;
    const ScanResult scan = FolderScan(lister, storage).Run(Folder, silent);
    RemovalFolder folder(Folder);
    RemovalPass pass(scan, folder);
    const double start = Now();
    pass.Run(silent);
    return Now() - start;
}

} // namespace

int main(int argc, char** argv) {
    // Every argument is checked before any file is touched.
    const bool help = argc == 2 && std::string(argv[1]) == "--help";
    int runs = 3;
    bool groups = true, identical = true,
         understood = argc >= 2 && !help && std::string(argv[1]).rfind("--", 0) != 0 &&
                      std::filesystem::is_directory(argv[1]);
    for (int i = 2; i < argc && understood; ++i) {
        const std::string option = argv[i];
        // Text that is no number makes atoi return 0, so it is refused like a zero or negative
        // count. The value is consumed together with its option.
        if (option == "--runs" && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            runs = std::atoi(argv[++i]);
        else if (option == "--identical" && groups && identical)
            groups = false;
        else if (option == "--groups" && groups && identical)
            identical = false;
        else
            understood = false;
    }
    if (!understood) {
        std::fprintf(help ? stdout : stderr, "%s", kUsage);
        return help ? 0 : 2;
    }
    // Must come before the QApplication, which chooses its platform plugin when it is built.
    // Offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::string work = argv[1];
    const std::string folder = work + "/window-removal";

    for (const int surplus : {1000, 20000, 200000}) {
        if (!groups)
            break;
        std::vector<double> window, core, maxDelay, p99Delay, shownPerSecond, idleMax, idleP99;
        for (int run = 0; run < runs; ++run) {
            // Made anew before each of the two measures, because a removal uses up the surplus
            // copies it is timed on.
            MakeGroups(folder, surplus);
            core.push_back(RemoveInTheCore(folder));
            MakeGroups(folder, surplus);
            const WindowRemoval removal = RemoveThroughTheWindow(folder);
            window.push_back(removal.seconds);
            maxDelay.push_back(removal.maxDelayMs);
            p99Delay.push_back(removal.p99DelayMs);
            shownPerSecond.push_back(removal.progressShown / removal.seconds);
            idleMax.push_back(removal.idleMaxDelayMs);
            idleP99.push_back(removal.idleP99DelayMs);
        }
        // A group of 5 makes 5 x 4 attempts, 5 on each of its 4 surplus copies.
        const int attempts = surplus * 5;
        // For 1,000 surplus copies, a median of 10 ms would print as 2 us per attempt (5,000
        // attempts) and 10 us per surplus copy.
        std::printf("%d surplus copies in groups of 5 (%d attempts): per attempt %.2f us "
                    "through the window, %.2f us in the core; per surplus copy %.1f us, %.1f us "
                    "(window / core %.2f)\n",
                    surplus, attempts, 1e6 * Median(window) / attempts,
                    1e6 * Median(core) / attempts, 1e6 * Median(window) / surplus,
                    1e6 * Median(core) / surplus, Median(window) / Median(core));
        // The longest wait is taken over all runs, so one stall in one run still shows; the 99%
        // figure is a median, which such a run hardly moves.
        std::printf("    window's thread: events waited %.1f ms at most, 99%% within %.1f ms; "
                    "task bar moved %.1f times a second\n"
                    "    at rest just before: events waited %.1f ms at most, 99%% within %.1f ms\n",
                    *std::max_element(maxDelay.begin(), maxDelay.end()), Median(p99Delay),
                    Median(shownPerSecond), *std::max_element(idleMax.begin(), idleMax.end()),
                    Median(idleP99));
        std::fflush(stdout);
    }

    std::vector<double> window, core, maxDelay;
    for (int run = 0; run < runs && identical; ++run) {
        MakeIdenticalEmptyFiles(folder);
        core.push_back(RemoveInTheCore(folder));
        MakeIdenticalEmptyFiles(folder);
        const WindowRemoval removal = RemoveThroughTheWindow(folder);
        window.push_back(removal.seconds);
        maxDelay.push_back(removal.maxDelayMs);
    }
    // With --groups no run took place and the lists are empty, so there is no longest delay to
    // read.
    if (identical)
        std::printf(
            "10,000 identical empty files (99,990,000 attempts): %.3f s through the window, "
            "%.3f s in the core (window / core %.2f); events waited %.1f ms at most\n",
            Median(window), Median(core), Median(window) / Median(core),
            *std::max_element(maxDelay.begin(), maxDelay.end()));
    std::filesystem::remove_all(folder);
    return 0;
}
