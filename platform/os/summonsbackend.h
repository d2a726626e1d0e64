#pragma once
// What summoning the running copy asks of the operating system, below its policy (summons.cpp):
// the running copy's end of a channel only this user's processes reach, the later start's
// delivery of one message, and the activation of a window with a right passed on. Each backend
// supplies them; a new port writes these, and the policy's tests give a fake server. The os
// folder's own sources and its tests include this header; the layers above do not see it.
#include "platform/os/summons.h"

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

#include <memory>

namespace kalnor::platform {

class SummonsServer : public QObject {
    Q_OBJECT
public:
    SummonsServer() = default;
    ~SummonsServer() override = default;
    SummonsServer(const SummonsServer&) = delete;
    SummonsServer& operator=(const SummonsServer&) = delete;

    // The channel opened, for this user's processes alone; false where it cannot be.
    virtual bool listen() = 0;

signals:
    // What one peer of this user's sent, read without waiting on it, at most
    // kMaxSummonsBytes + 1 bytes (so that a longer message shows as too long). A peer of another
    // user's is refused before anything of its is read, and one that does not finish within a
    // moment is dropped.
    void received(const QByteArray& message);
};

// The operating system's own, from the backend this build is made with.
std::unique_ptr<SummonsServer> MakeSummonsServer();

// One message handed to the running copy's server, never waited on for long: false when none
// of this user's listens (none runs, it is still starting, or the channel is another user's).
// On Windows the server's process is first allowed to take the foreground.
bool DeliverSummons(const QByteArray& message);

// What the system needs beyond Qt's own activation to let the window (its native id) take the
// keyboard with the right passed on: on X11 the key press's time as the window's user time, an
// activation request with that time, and the startup notification ended; on Windows the
// foreground taken, which the caller allowed. Nothing elsewhere.
void ActivateNative(quintptr window, const Activation& activation);

} // namespace kalnor::platform
