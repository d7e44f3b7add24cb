#include "ui/window/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

namespace {

// Listeners match the update to the installed desktop entry through this name.
const QString kApplicationUri = QStringLiteral("application://vostrane.desktop");
const QString kObjectPath = QStringLiteral("/io/github/vostrane/Vostrane");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

void SendUpdate(const QVariantMap& Properties) {
    // No bus, no one to tell.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update =
        QDBusMessage::createSignal(kObjectPath, kInterface, QStringLiteral("Update"));
    update << kApplicationUri << Properties;
    bus.send(update);
}

} // namespace

void SessionBusLauncherEntry::ShowProgress(double Fraction) {
    SendUpdate(
        {{QStringLiteral("progress"), Fraction}, {QStringLiteral("progress-visible"), true}});
}

void SessionBusLauncherEntry::HideProgress() {
    SendUpdate({{QStringLiteral("progress-visible"), false}});
}
