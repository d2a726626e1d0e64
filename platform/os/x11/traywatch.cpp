// The notification area on X11 (traywatchbackend.h): the owner of its selection
// (_NET_SYSTEM_TRAY_S<screen>) watched through XFixes selection events on Qt's own connection,
// the icon's window followed through the structure events Qt receives for it, and docking read
// from that window's parent. A StatusNotifier host, which takes the icon over D-Bus, is followed
// through the watcher's name and its "host registered" signal on the session bus. Event-driven:
// no timer, no polling.
#include "platform/os/traywatchbackend.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace kalnor::platform {

namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The screen the display name chose (":0.1" is screen 1); the default screen otherwise.
int defaultScreen() {
    char* host = nullptr;
    int display = 0, screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// The watcher's own word on whether a host shows the items registered with it.
QDBusMessage askForHost() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

bool hostIn(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t rootOf(xcb_connection_t* c, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screen)
            return it.data->root;
    }
    return XCB_WINDOW_NONE;
}

// The program's icon window: Qt's X11 icon is a frameless top-level widget of its own class,
// made when the icon is shown (a program has one icon). None when the icon went to a D-Bus area.
xcb_window_t iconWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QSystemTrayIconSys") && w->internalWinId())
            return static_cast<xcb_window_t>(w->internalWinId());
    }
    return XCB_WINDOW_NONE;
}

class X11TrayArea : public TrayArea, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Raised inside the native event filter, delivered from the event loop, not inside Qt's
    // event dispatch.
    X11TrayArea() {
        connect(this, &X11TrayArea::ownerGone, this, &TrayArea::gone, Qt::QueuedConnection);
        connect(this, &X11TrayArea::changed, this, &TrayArea::moved, Qt::QueuedConnection);
        connect(this, &X11TrayArea::came, this, &TrayArea::appeared, Qt::QueuedConnection);
    }
    ~X11TrayArea() override {
        if (watching_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool watch() override {
        xcb_connection_t* c = qtConnection();
        if (!c)
            return false; // not on X11 (offscreen, Wayland)
        // Qt has negotiated XFixes on its connection already (its clipboard uses it).
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        const int screen = defaultScreen();
        const xcb_window_t root = rootOf(c, screen);
        if (!xfixes || !xfixes->present || root == XCB_WINDOW_NONE)
            return false;
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        selection_ = intern(c, name.c_str());
        if (selection_ == XCB_ATOM_NONE)
            return false;
        notifyEvent_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        xcb_xfixes_select_selection_input(
            c, root, selection_,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // Asked after the events were asked for, so that no change is missed between.
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr),
            &std::free);
        owned_ = owner && owner->owner != XCB_WINDOW_NONE;
        QCoreApplication::instance()->installNativeEventFilter(this);
        watching_ = true;
        watchHosts();
        return true;
    }

    // The selection's owner, else a StatusNotifier host (Qt gives its icon to the one or the
    // other).
    std::optional<bool> present() const override {
        if (owned_)
            return true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
        return names != nullptr && names->isServiceRegistered(kWatcher).value() &&
               hostIn(bus.call(askForHost()));
    }

    // Taken into another window, as a notification area docks an icon: its parent is not the
    // root window.
    std::optional<bool> docked() const override {
        xcb_connection_t* c = qtConnection();
        const xcb_window_t window = iconWindow();
        if (!c || window == XCB_WINDOW_NONE)
            return std::nullopt;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree)
            return std::nullopt;
        return tree->parent != XCB_WINDOW_NONE && tree->parent != tree->root;
    }

    // Where Qt hands the icon to a StatusNotifier host over D-Bus, which some hosts do without
    // ever reporting a right click. Qt's own test, widened: a watcher on the session bus (Qt also
    // asks the watcher whether a host has come; an icon given a menu it does not use loses
    // nothing). An area that docks the icon's own window (XEmbed) passes the right click on.
    bool drawsMenus() const override {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
        return names != nullptr && names->isServiceRegistered(kWatcher).value();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            // Qt watches the structure of its own windows, the icon's among them.
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (reparent->window == reparent->event && reparent->window == iconWindow())
                emit changed();
            return false;
        }
        if (type != notifyEvent_)
            return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != selection_)
            return false;
        // The owner is none when it gave the selection up, its window was destroyed or its
        // client closed; another value is a notification area coming or taking over.
        if (notify->owner == XCB_WINDOW_NONE) {
            owned_ = false;
            emit ownerGone();
        } else if (!std::exchange(owned_, true)) {
            emit came();
        } else {
            emit changed();
        }
        return false;
    }

signals:
    void ownerGone();
    void changed();
    void came();

private slots:
    // The watcher's name was taken: a host came with it if the watcher says so (asked without
    // waiting: the watcher's program may still be starting).
    void watcherCame() {
        auto* reply = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(askForHost()), this);
        connect(reply, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* answer) {
                    if (hostIn(answer->reply()))
                        emit appeared();
                    answer->deleteLater();
                });
    }
    void hostCame() { emit appeared(); }
    // With the watcher gone and no tray selection's owner, no area is left for the icon.
    void watcherGone() {
        if (!owned_)
            emit ownerGone();
    }

private:
    void watchHosts() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        auto* names = new QDBusServiceWatcher(kWatcher, bus,
                                              QDBusServiceWatcher::WatchForRegistration |
                                                  QDBusServiceWatcher::WatchForUnregistration,
                                              this);
        connect(names, &QDBusServiceWatcher::serviceRegistered, this, &X11TrayArea::watcherCame);
        connect(names, &QDBusServiceWatcher::serviceUnregistered, this, &X11TrayArea::watcherGone);
        bus.connect(kWatcher, kWatcherPath, kWatcher,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostCame()));
    }

    bool owned_ = false; // the selection has an owner
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    std::uint8_t notifyEvent_ = 0; // XFixes' first event: SelectionNotify
    bool watching_ = false;
};

} // namespace

std::unique_ptr<TrayArea> MakeTrayArea() {
    return std::make_unique<X11TrayArea>();
}

} // namespace kalnor::platform

#include "traywatch.moc"
