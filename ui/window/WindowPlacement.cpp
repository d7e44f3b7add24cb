/*
 * Computes a centred position within a screen's work area and moves a window there.
 */
#include "ui/window/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint CentredTopLeft(const QRect& WorkArea, const QSize& WindowSize) {
    const int left = WorkArea.left() + (WorkArea.width() - WindowSize.width()) / 2;
    const int top = WorkArea.top() + (WorkArea.height() - WindowSize.height()) / 2;
    // A window 1000 wide in an area 800 wide from 0 gives left -100, raised to 0 so that its
    // top-left corner stays reachable.
    return {std::max(left, WorkArea.left()), std::max(top, WorkArea.top())};
}

void CentreOnWorkArea(QWidget& Window, const QWidget* Near) {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QWidget& holder = Near ? *Near : Window;
    const QScreen* screen = holder.screen() ? holder.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // move() places the frame's corner, so the size measured includes the frame.
    Window.move(CentredTopLeft(screen->availableGeometry(), Window.frameGeometry().size()));
}
