// The program's window on the folder given: it scans the folder, starts removing the surplus
// copies, and closes once the log shows a thousand attempts, writing "closing" to its standard
// output right before; then it ends as the program ends. Any box ends it with status 3.
#include "ui/textpane/TextDocument.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/MainWindow.h"
#include "ui/window/RunUntilClosed.h"
#include "ui/window/UserDialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int kAttemptsBeforeClose = 1000;

class AnsweringDialogs : public UserDialogs {
public:
    explicit AnsweringDialogs(std::string Folder) : m_folder(std::move(Folder)) {}
    std::optional<std::string> PickFolder(QWidget*) override { return m_folder; }
    void ShowInformation(QWidget*, const QString&) override { std::exit(3); }
    void ShowError(QWidget*, const QString&) override { std::exit(3); }

private:
    std::string m_folder;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    AnsweringDialogs dialogs(argv[1]);
    WindowServices services = WindowServices::Real();
    services.Dialogs = &dialogs;
    MainWindow window(services);
    window.show();
    bool removing = false;
    QObject::connect(&window, &MainWindow::PassEnded, [&] {
        if (!removing) {
            removing = true;
            QTimer::singleShot(0, &window, &MainWindow::RemoveDuplicates);
        }
    });
    QTimer::singleShot(0, &window, &MainWindow::ScanFolder);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The remove button goes off when the removal's log replaces the report.
        if (!removing || window.RemoveButton()->isEnabled() ||
            window.LogPane()->document().LineCount() < kAttemptsBeforeClose)
            return;
        watch.stop();
        std::puts("closing");
        std::fflush(stdout);
        window.close();
    });
    watch.start(10);
    return RunUntilClosed(window);
}
