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
// A bus that does not answer does not hold the end of the program for longer.
constexpr int kSentTimeoutMs = 1000;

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

void SessionBusLauncherEntry::WaitUntilSent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The bus handles a connection's messages in order: its answer comes after the updates.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    bus.call(ping, QDBus::Block, kSentTimeoutMs);
}
