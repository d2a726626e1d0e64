#pragma once
// What the tray watch needs of the system, below its policy (traywatch.cpp): what a system tells
// of its notification area beyond what Qt passes on. Each backend supplies its area through
// MakeTrayArea(); a new port writes this and nothing else. This base is the inert area of a
// system that needs no watch, where an icon Qt has added is shown and stays shown (Windows: Qt
// adds it again when a restarted shell broadcasts "TaskbarCreated"), and of the stub.
// The os folder's own sources and its tests include this header; the layers above do not see it.
#include <QObject>

#include <memory>
#include <optional>

namespace kalnor::platform {

class TrayArea : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayArea() override;

    // Starts watching the area's owner and the program's icon; called once, when the first icon
    // is added. False where nothing will ever be told: the watch then arms nothing.
    virtual bool watch();
    // Whether the program's icon is docked in a notification area now; nothing where that cannot
    // be told (no icon shown yet, an icon that is no window of its own as a D-Bus area takes it).
    virtual std::optional<bool> docked() const;
    // Whether the area draws the icon's menu itself from the menu the icon is given, rather than
    // passing a right click on (true where it cannot be told: the menu is handed over).
    virtual bool drawsMenus() const;
    // Whether a notification area is there to take an icon now; nothing where that cannot be
    // told. Asked after watch().
    virtual std::optional<bool> present() const;

signals:
    // From the event loop: the area's owner went away (its program quit or was killed)...
    void gone();
    // ...or something the icon's docking depends on changed: the area has a new owner, or the
    // icon was taken into an area or let go.
    void moved();
    // ...or a notification area came where there was none.
    void appeared();
};

// The notification area of the system this program was built for (its backend's).
std::unique_ptr<TrayArea> MakeTrayArea();

} // namespace kalnor::platform
