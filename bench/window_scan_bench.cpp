// The whole scan through the real window, offscreen (listing, digests, the numbered lines and the
// report), against the core's scan of the same folder and one md5sum process over its files.
//   window_scan_bench DIR
#include "bench/BenchSupport.h"
#include "bench/ScanBenchSupport.h"
#include "core/scan/FolderLister.h"
#include "core/scan/FolderScan.h"
#include "core/scan/ScanObserver.h"
#include "core/scan/ScanPlan.h"
#include "ui/textpane/TextDocument.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/MainWindow.h"
#include "ui/window/UserDialogs.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <cstdlib>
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

double TimeWindowScan(MainWindow& Window) {
    const double start = Now();
    QEventLoop waiting;
    QObject::connect(&Window, &MainWindow::PassEnded, &waiting, &QEventLoop::quit);
    Window.ScanFolder();
    waiting.exec();
    return Now() - start;
}

double TimeCoreScan(const std::string& Folder) {
    struct Silent : ScanObserver {
        void Reading(size_t, const std::string&, size_t) override {}
    } silent;
    FolderLister lister;
    StorageProbe storage;
    const double start = Now();
    FolderScan(lister, storage).Run(Folder, silent);
    return Now() - start;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_scan_bench DIR\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::string folder = argv[1];
    const std::vector<std::string> names = PlainFilesOf(folder);
    AnsweringDialogs dialogs;
    dialogs.Folder = folder;
    WindowServices services = WindowServices::Real();
    services.Dialogs = &dialogs;
    MainWindow window(services);
    window.show();
    TimeMd5sum(folder, names); // the page cache holds the files for every measure
    std::vector<double> throughWindow, core, peer;
    for (int run = 0; run < 3; ++run) {
        peer.push_back(TimeMd5sum(folder, names));
        throughWindow.push_back(TimeWindowScan(window));
        core.push_back(TimeCoreScan(folder));
    }
    PrintRatio("Scan through the window / md5sum", Median(throughWindow), Median(peer), 1.0);
    std::printf("%-44s %8.3f s through the window, %8.3f s in the core: the window costs %.1f%%\n",
                "", Median(throughWindow), Median(core),
                100 * (Median(throughWindow) - Median(core)) / Median(core));
    std::printf("%-44s %zu files, %lld log lines, peak memory %.0f MB\n", "", names.size(),
                static_cast<long long>(window.LogPane()->document().LineCount()), PeakMemoryMB());
    return 0;
}
