// Start-up and shut-down: the window lives from here to the end of main().
#include "ui/lines/UserTexts.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtInFrench.h"
#include "ui/window/RunUntilClosed.h"
#include "ui/window/WindowPlacement.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // One name for the whole desktop: Qt adds it to a title that does not end with it already.
    QApplication::setApplicationDisplayName(ApplicationNameText());
    QApplication::setApplicationVersion(QStringLiteral(VOSTRANE_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vostrane.png")));
    // The task bar ties the window, and the progress it is sent, to share/vostrane.desktop.
    QApplication::setDesktopFileName(QStringLiteral("vostrane"));

    const QtInFrench french;

    MainWindow window;
    FitInWorkArea(window);
    CentreOnWorkArea(window);
    window.show();
    return RunUntilClosed(window);
}
