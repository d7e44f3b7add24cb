// The whole scan through the real window, offscreen (listing, digests, the numbered lines and the
// report), against the core's scan of the same folder and md5sum over its files. Each scan is the
// first of its window: none takes digests from an earlier one.
//   window_scan_bench DIR
#include "bench/BenchSupport.h"
#include "bench/ScanBenchSupport.h"
#include "ui/textpane/TextDocument.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/MainWindow.h"
#include "ui/window/UserDialogs.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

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

// A scan through a new window, the first of its run; the lines its log holds at the end.
double TimeWindowScan(const WindowServices& Services, int64_t& LogLines) {
    MainWindow window(Services);
    window.show();
    QCoreApplication::processEvents();
    const double start = Now();
    QEventLoop waiting;
    QObject::connect(&window, &MainWindow::PassEnded, &waiting, &QEventLoop::quit);
    window.ScanFolder();
    waiting.exec();
    const double seconds = Now() - start;
    LogLines = window.LogPane()->document().LineCount();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: window_scan_bench DIR\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::string folder = argv[1];
    const NameList names = PlainFilesOf(folder);
    AnsweringDialogs dialogs;
    dialogs.Folder = folder;
    WindowServices services = WindowServices::Real();
    services.Dialogs = &dialogs;
    {
        // The window's own cost before any scan.
        MainWindow window(services);
        window.show();
        QCoreApplication::processEvents();
    }
    const double baseMemory = PeakMemoryMB();
    TimeMd5sum(folder, names); // the page cache holds the files for every measure
    std::vector<double> throughWindow, core, peer;
    int64_t logLines = 0;
    for (int run = 0; run < 3; ++run) {
        peer.push_back(TimeMd5sum(folder, names));
        throughWindow.push_back(TimeWindowScan(services, logLines));
        core.push_back(TimeCoreScan(folder));
    }
    const double files = static_cast<double>(std::max<size_t>(1, names.size()));
    const double peak = PeakMemoryMB();
    PrintRatio("Scan through the window / md5sum", Median(throughWindow), Median(peer), 0.40);
    std::printf("%-44s %8.3f s through the window, %8.3f s in the core: the window costs %.1f%%\n",
                "", Median(throughWindow), Median(core),
                100 * (Median(throughWindow) - Median(core)) / Median(core));
    std::printf("%-44s %zu files, %lld log lines, peak memory %.0f MB: %.0f bytes a file beyond "
                "the %.0f MB of the window before its scan\n",
                "", names.size(), static_cast<long long>(logLines), peak,
                (peak - baseMemory) * 1024 * 1024 / files, baseMemory);
    return 0;
}
