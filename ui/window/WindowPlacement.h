#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Top-left corner that centres a window of WindowSize in WorkArea, never left of or above it.
QPoint CentredTopLeft(const QRect& WorkArea, const QSize& WindowSize);

// Centres the window on the work area of the screen that holds Near (the window itself when
// Near is null), where the window system lets a program place its windows (not on Wayland).
void CentreOnWorkArea(QWidget& Window, const QWidget* Near = nullptr);
