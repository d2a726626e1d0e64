// A StatusNotifier watcher and host for the end-to-end test, on the session bus of the
// environment: it takes org.kde.StatusNotifierWatcher, says a host is there, and takes the items
// programs register with it. It prints "watcher" once it holds the name, then "item TITLE" for
// each item registered (the title read back from the item itself, so the item answers). Commands
// read from stdin: "activate" calls the last item's Activate, as a left click on the icon does;
// "host" registers the host, for a watcher started with --host-later (a panel whose watcher
// comes before its host).
//     fake_watcher [--host-later]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    Watcher(QDBusConnection bus, bool host) : bus_(std::move(bus)), host_(host) {}

    QStringList items() const { return items_; }
    bool hostRegistered() const { return host_; }
    static int protocolVersion() { return 0; }

    void hostCame() {
        host_ = true;
        emit StatusNotifierHostRegistered();
    }

    // Activate(x, y) on the last item, as a host does on a left click.
    void activate() {
        if (items_.isEmpty())
            return;
        const auto [service, path] = where(items_.last());
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, kItemInterface,
                                                           QStringLiteral("Activate"));
        call << 0 << 0;
        bus_.asyncCall(call);
    }

public slots:
    // The item is named by its bus name (its object then at /StatusNotifierItem) or by its
    // object path on the caller's connection.
    void RegisterStatusNotifierItem(const QString& item, const QDBusMessage& message) {
        const QString full = item.startsWith(QLatin1Char('/')) ? message.service() + item : item;
        items_.append(full);
        emit StatusNotifierItemRegistered(full);
        const auto [service, path] = where(full);
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << kItemInterface << QStringLiteral("Title");
        // Asked once the registration has been answered: the item may wait for that answer.
        auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
        connect(reply, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<QDBusVariant> title = *w;
            say(QStringLiteral("item ") + (title.isError() ? QStringLiteral("(no answer)")
                                                           : title.value().variant().toString()));
            w->deleteLater();
        });
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    static std::pair<QString, QString> where(const QString& item) {
        const qsizetype slash = item.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return {item, QStringLiteral("/StatusNotifierItem")};
        return {item.left(slash), item.mid(slash)};
    }

    QDBusConnection bus_;
    bool host_;
    QStringList items_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake_watcher: no session bus\n");
        return 1;
    }
    Watcher watcher(bus, !app.arguments().contains(QStringLiteral("--host-later")));
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "fake_watcher: cannot take the watcher's name\n");
        return 1;
    }
    say(QStringLiteral("watcher"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &watcher, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        const std::string commands(buffer, static_cast<size_t>(n));
        if (commands.find("host") != std::string::npos)
            watcher.hostCame();
        if (commands.find("activate") != std::string::npos)
            watcher.activate();
    });
    return QCoreApplication::exec();
}

#include "fake_watcher.moc"
