#include "ui/window/RunUntilClosed.h"

#include "ui/window/MainWindow.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

int RunUntilClosed(MainWindow& Window) {
    const int code = QApplication::exec();
    if (Window.ScanRunning()) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
