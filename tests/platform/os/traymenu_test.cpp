// Which notification areas draw the icon's menu themselves: on X11 those Qt hands the icon to as
// a StatusNotifier host, found through a watcher on the session bus. The bus is a private one,
// started here.
#include "platform/os/traywatchbackend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
bool NotificationAreaDrawsMenus() {
    return kalnor::platform::MakeTrayArea()->drawsMenus();
}
} // namespace

TEST(NotificationAreaDrawsMenus, OnlyWhileAStatusNotifierWatcherIsOnTheSessionBus) {
    if (!KALNOR_TRAY_AREA_X11)
        GTEST_SKIP() << "built without X11 (KALNOR_X11=OFF): the inert notification area is "
                        "handed the menu wherever";
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    ASSERT_FALSE(daemon.isEmpty()) << "no dbus-daemon (scripts/deps test installs it)";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Before anything in this process reaches for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    EXPECT_FALSE(NotificationAreaDrawsMenus()); // a bus without a watcher: an XEmbed area docks
    {
        QDBusConnection host =
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("host"));
        ASSERT_TRUE(host.isConnected());
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        ASSERT_TRUE(host.registerService(watcher));
        EXPECT_TRUE(NotificationAreaDrawsMenus());
        ASSERT_TRUE(host.unregisterService(watcher));
        EXPECT_FALSE(NotificationAreaDrawsMenus());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("host"));
    bus.terminate();
    bus.waitForFinished();
}
