// The program's window on the folder given, closed while its scan waits for the file named
// "hang", then ended as the program ends. The tests that start it check that it ends at once,
// though a read of that file never returns, and what the task bar hears. With --no-close, the
// window stays and the scan waits until a signal ends the program.
#include "ui/textpane/TextDocument.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/MainWindow.h"
#include "ui/window/RunUntilClosed.h"
#include "ui/window/UserDialogs.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class AnsweringDialogs : public UserDialogs {
public:
    explicit AnsweringDialogs(std::string Folder) : m_folder(std::move(Folder)) {}
    std::optional<std::string> PickFolder(QWidget*) override { return m_folder; }
    void ShowInformation(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString&) override { std::exit(3); }

private:
    std::string m_folder;
};

bool WaitsForTheHungFile(const MainWindow& Window) {
    const TextDocument& log = Window.LogPane()->document();
    return log.Line(log.LineCount() - 1).endsWith(QStringLiteral(" Lecture de hang"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const bool closeWhileHung = argc < 3 || std::string(argv[2]) != "--no-close";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    AnsweringDialogs dialogs(argv[1]);
    WindowServices services = WindowServices::Real();
    services.Dialogs = &dialogs;
    MainWindow window(services);
    window.show();
    QTimer::singleShot(0, &window, &MainWindow::ScanFolder);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!WaitsForTheHungFile(window))
            return;
        watch.stop();
        // Long enough for a worker to be inside the read.
        if (closeWhileHung)
            QTimer::singleShot(300, &window, &QWidget::close);
    });
    watch.start(10);
    return RunUntilClosed(window);
}
