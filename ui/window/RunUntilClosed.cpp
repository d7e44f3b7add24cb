/*
 * Runs the event loop with termination signals caught, then returns its code or, with a scan still
 * running, exits on the spot.
 */
#include "ui/window/RunUntilClosed.h"

#include "ui/window/MainWindow.h"
#include "ui/window/TerminationSignals.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

int RunUntilClosed(MainWindow& Window) {
    int code = 0;
    {
        const TerminationSignals endingSignals([&] { Window.HideProgressBeforeExit(); });
        code = QApplication::exec();
    }
    Window.HideProgressBeforeExit();
    if (Window.ScanRunning()) {
        // _exit skips stdio's own flush, along with the destructors.
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
