// The notification area on X11 (traywatchbackend.h): the owner of its selection
// (_NET_SYSTEM_TRAY_S<screen>) watched through XFixes selection events on Qt's own connection,
// the icon's window followed through the structure events Qt receives for it, and docking read
// from that window's parent. Event-driven: no timer, no polling.
#include "platform/os/traywatchbackend.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
        watching_ = true;
        return true;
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
        return names != nullptr &&
               names->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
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
        // client closed; another value is a new notification area taking over.
        if (notify->owner == XCB_WINDOW_NONE)
            emit ownerGone();
        else
            emit changed();
        return false;
    }

signals:
    void ownerGone();
    void changed();

private:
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
