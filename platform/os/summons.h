#pragma once
// Summons: a later start given --show or --toggle hands its command to the copy already running,
// with the caller's right to bring a window to the front, and ends. The copies speak only to this
// user's copies, over the system's own means for it (on Linux a local socket in the lock's
// folders, the peer's credentials checked; on Windows a named pipe of the user's in the session,
// the other end's user checked), in one short line of a fixed form: anything else is ignored.
// No network address is ever opened.
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include <memory>
#include <optional>

class QWidget;

namespace kalnor::platform {

// What a later start asks of the running copy (declared ahead in windowsystem.h).
enum class Summons {
    Show,   // up, in front and active, the keyboard in it
    Toggle, // the same, or away when it is the active window already
};

// The caller's right to activate a window, as its starter gave it: the startup notification's
// id (X11: DESKTOP_STARTUP_ID, whose "_TIME" part is the time of the key press) and the
// activation token (Wayland: XDG_ACTIVATION_TOKEN). Windows passes the right by a call of its
// own before the message (AllowSetForegroundWindow).
struct Activation {
    QByteArray startupId;
    QByteArray token;
};

// This start's, from the environment. Read before Qt starts, which takes them out of it.
Activation ActivationOfThisStart();

// The longest message taken; a longer one is ignored whole.
inline constexpr qsizetype kMaxSummonsBytes = 512;

struct SummonsRequest {
    Summons command;
    Activation activation;
};

// The one line a command is sent as, and what a line received asks: nothing when it is not
// exactly such a line.
QByteArray SummonsMessage(const SummonsRequest& request);
std::optional<SummonsRequest> ReadSummonsMessage(QByteArrayView message);

class SummonsServer; // the system's end of the channel (summonsbackend.h)

// The running copy's end of the channel, opened by listen() once the copy holds the
// single-instance lock. Each command a later start sends arrives as summoned, from the event
// loop; a message that is not one is dropped without a word.
class SummonsListener : public QObject {
    Q_OBJECT
public:
    explicit SummonsListener(QObject* parent = nullptr); // on the system's own channel
    explicit SummonsListener(std::unique_ptr<SummonsServer> server, QObject* parent = nullptr);
    ~SummonsListener() override;

    bool listen(); // false where no channel can be opened (then no later start reaches this one)

signals:
    void summoned(const kalnor::platform::SummonsRequest& request);

private:
    void received(const QByteArray& message);

    std::unique_ptr<SummonsServer> server_;
};

// A later start's end: hands the request to the running copy, waiting up to a second for one
// that is still starting. False when no copy of this user's takes it.
bool SendSummons(const SummonsRequest& request);

// Brings the window (shown already) to the front and makes it the active one, with the
// activation right a summons passed on, so that the window manager lets it take the keyboard.
void ActivateWithRight(QWidget* window, const Activation& activation);

} // namespace kalnor::platform
