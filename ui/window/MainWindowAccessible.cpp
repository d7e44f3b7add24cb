#include "ui/window/MainWindowAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Qt's window role is at-spi's frame; the name of a window's interface is its title.
QAccessibleInterface* CreateMainWindowAccessible(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String("MainWindow") && Object && Object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallMainWindowAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(CreateMainWindowAccessible);
        return true;
    }();
    (void)installed;
}
