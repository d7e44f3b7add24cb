#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Top-left corner that centres a window of WindowSize in WorkArea, never left of or above it.
QPoint CentredTopLeft(const QRect& WorkArea, const QSize& WindowSize);

// Wanted, made no larger than the work area of the window's screen leaves for the window inside
// its frame (the frame as far as it is known yet).
QSize MinimumWithinWorkArea(const QWidget& Window, const QSize& Wanted);
// Size bounded as a window of Frame must be to fit in WorkArea.
QSize BoundedByWorkArea(const QSize& Size, const QRect& WorkArea, const QMargins& Frame);
// Shrinks the window where, frame included, it is larger than its screen's work area: now, with
// the frame as far as it is known, and once more when the window system has framed it (on X11,
// some time after the first showing).
void FitInWorkArea(QWidget& Window);

// Centres the window on the work area of the screen that holds Near (the window itself when
// Near is null), where the window system lets a program place its windows (not on Wayland).
void CentreOnWorkArea(QWidget& Window, const QWidget* Near = nullptr);
