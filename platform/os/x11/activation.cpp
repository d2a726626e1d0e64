// X11: a window manager gives the keyboard to a window whose activation follows a key press the
// user made, and otherwise marks the window as wanting attention. The right arrives as the
// startup notification's id of the start that was given the key press ("..._TIME<time>"):
// that time becomes the window's user time, the activation request (_NET_ACTIVE_WINDOW) carries
// it, and the startup notification the launcher began for that start is ended, since the start
// itself showed no window. All on Qt's own connection.
#include "platform/os/summonsbackend.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kalnor::platform {
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Atoms {
    xcb_atom_t activeWindow, userTime, userTimeWindow, startupBegin, startupMore;
};

Atoms atomsOf(xcb_connection_t* c) {
    const char* const names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_USER_TIME",
                                 "_NET_WM_USER_TIME_WINDOW", "_NET_STARTUP_INFO_BEGIN",
                                 "_NET_STARTUP_INFO"};
    xcb_intern_atom_cookie_t cookies[5];
    for (int i = 0; i < 5; ++i)
        cookies[i] = xcb_intern_atom(c, 0, std::strlen(names[i]), names[i]);
    xcb_atom_t atoms[5];
    for (int i = 0; i < 5; ++i) {
        const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr),
                                               &std::free);
        atoms[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

// A 32-bit property holding one value (a window, a time); none when it is not set so.
xcb_window_t oneValue(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    const Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1), nullptr),
        &std::free);
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

// The time in a startup notification id: the digits after its last "_TIME"; 0 when none.
uint32_t timeOf(const QByteArray& startupId) {
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const uint32_t time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, const xcb_client_message_event_t& event,
                uint32_t mask) {
    xcb_send_event(c, 0, root, mask, reinterpret_cast<const char*>(&event));
}

// "remove: ID=<id>", the id quoted, in pieces of 20 bytes, its final NUL included.
void endStartupNotification(xcb_connection_t* c, xcb_window_t root, xcb_window_t w,
                            const Atoms& atoms, const QByteArray& id) {
    QByteArray text = "remove: ID=\"";
    for (const char ch : id) {
        if (ch == '"' || ch == '\\')
            text += '\\';
        text += ch;
    }
    text += '"';
    text += '\0';
    for (qsizetype at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = w;
        event.type = at == 0 ? atoms.startupBegin : atoms.startupMore;
        std::memcpy(event.data.data8, text.constData() + at,
                    static_cast<size_t>(std::min<qsizetype>(20, text.size() - at)));
        sendToRoot(c, root, event, XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
}

} // namespace

void ActivateNative(quintptr window, const Activation& activation) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    const auto w = static_cast<xcb_window_t>(window);
    const uint32_t time = timeOf(activation.startupId);
    if (!c || !w || (!time && activation.startupId.isEmpty()))
        return; // no right passed on: Qt's own request is all there is
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    const Atoms atoms = atomsOf(c);
    if (time) {
        // Qt keeps the user time on a window of its own that the window names.
        xcb_window_t timeWindow = oneValue(c, w, atoms.userTimeWindow, XCB_ATOM_WINDOW);
        if (timeWindow == XCB_WINDOW_NONE)
            timeWindow = w;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, timeWindow, atoms.userTime, XCB_ATOM_CARDINAL,
                            32, 1, &time);
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atoms.activeWindow;
        event.data.data32[0] = 1; // from an application
        event.data.data32[1] = time;
        event.data.data32[2] = oneValue(c, root, atoms.activeWindow, XCB_ATOM_WINDOW);
        sendToRoot(c, root, event,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }
    if (!activation.startupId.isEmpty())
        endStartupNotification(c, root, w, atoms, activation.startupId);
    xcb_flush(c);
}

} // namespace kalnor::platform
