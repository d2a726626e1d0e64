#pragma once
// A notification area that a test drives: it says what the test set, and the test emits its
// signals as the system would.
#include "platform/os/traywatch.h"
#include "platform/os/traywatchbackend.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

struct FakeTrayArea : kalnor::platform::TrayArea {
    bool tells = true; // false: an area of a system that needs no watch
    std::optional<bool> isDocked = false;
    bool menus = false;
    std::optional<bool> isPresent = true;
    int watched = 0; // how often the watch asked it to start

    bool watch() override {
        ++watched;
        return tells;
    }
    std::optional<bool> docked() const override { return isDocked; }
    bool drawsMenus() const override { return menus; }
    std::optional<bool> present() const override { return isPresent; }
};

// A watch on a fake area with a short dock wait; the area stays reachable through the pointer.
inline std::unique_ptr<kalnor::platform::TrayWatch>
WatchOn(FakeTrayArea*& area, std::chrono::milliseconds dockWait = std::chrono::milliseconds(50)) {
    auto owned = std::make_unique<FakeTrayArea>();
    area = owned.get();
    return std::make_unique<kalnor::platform::TrayWatch>(std::move(owned), dockWait);
}

// Whether anything of the object's (the dock wait) could still wake the program.
inline bool AnyTimerActive(const QObject& o) {
    for (const QTimer* t : o.findChildren<QTimer*>()) {
        if (t->isActive())
            return true;
    }
    return false;
}
