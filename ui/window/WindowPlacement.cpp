#include "ui/window/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

QPoint CentredTopLeft(const QRect& WorkArea, const QSize& WindowSize) {
    const int left = WorkArea.left() + (WorkArea.width() - WindowSize.width()) / 2;
    const int top = WorkArea.top() + (WorkArea.height() - WindowSize.height()) / 2;
    // A window 1000 wide in an area 800 wide from 0 gives left -100, raised to 0 so that its
    // top-left corner stays reachable.
    return {std::max(left, WorkArea.left()), std::max(top, WorkArea.top())};
}

void CentreOnWorkArea(QWidget& Window, const QWidget* Near) {
    if (OnWayland())
        return;
    const QWidget& holder = Near ? *Near : Window;
    const QScreen* screen = holder.screen() ? holder.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    Window.move(CentredTopLeft(screen->availableGeometry(), Window.frameGeometry().size()));
}

namespace {

const QScreen* ScreenOf(const QWidget& Window) {
    return Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
}

QMargins FrameOf(const QWidget& Window) {
    const QRect frame = Window.frameGeometry();
    const QRect inside = Window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

} // namespace

QSize BoundedByWorkArea(const QSize& Size, const QRect& WorkArea, const QMargins& Frame) {
    return Size.boundedTo(WorkArea.size().shrunkBy(Frame)).expandedTo(QSize(1, 1));
}

QSize MinimumWithinWorkArea(const QWidget& Window, const QSize& Wanted) {
    const QScreen* screen = ScreenOf(Window);
    return screen ? BoundedByWorkArea(Wanted, screen->availableGeometry(), FrameOf(Window))
                  : Wanted;
}

namespace {

void FitNow(QWidget& Window) {
    const QScreen* screen = ScreenOf(Window);
    if (screen == nullptr || Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize fitting =
        BoundedByWorkArea(Window.size(), screen->availableGeometry(), FrameOf(Window));
    if (fitting == Window.size())
        return;
    Window.resize(fitting);
    // Wayland tells a program neither where its panels are (the work area is the whole screen)
    // nor lets it place its window: the compositor, which knows them, is asked to fit it.
    if (OnWayland())
        Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
}

// Fits the window it watches once its frame is known, then goes.
class FitWhenFramed final : public QObject {
public:
    explicit FitWhenFramed(QWidget& Window) : QObject(&Window), m_window(Window) {
        Window.installEventFilter(this);
    }

    // Whatever event comes with the frame: on X11, a move once the window manager framed it.
    bool eventFilter(QObject* Watched, QEvent*) override {
        if (Watched == &m_window && m_window.isVisible() &&
            m_window.frameGeometry() != m_window.geometry()) {
            m_window.removeEventFilter(this);
            FitNow(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

void FitInWorkArea(QWidget& Window) {
    // The size it would be shown at.
    if (!Window.testAttribute(Qt::WA_Resized))
        Window.adjustSize();
    FitNow(Window);
    new FitWhenFramed(Window);
}
