// Summoning the running copy, the same on every system: the message's one fixed form, the
// listener that takes only such messages, the later start's wait for a copy still starting, and
// the activation through Qt before the system's own (summonsbackend.h).
#include "platform/os/summons.h"

#include "platform/os/summonsbackend.h"

#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>

namespace kalnor::platform {
namespace {

// "kalnor-summons/1 <show|toggle> <startup id|-> <activation token|->\n"
constexpr QByteArrayView kMagic = "kalnor-summons/1";
constexpr QByteArrayView kShow = "show";
constexpr QByteArrayView kToggle = "toggle";
constexpr QByteArrayView kNone = "-";
// An id or token: printable ASCII without blanks, as launchers make them, and short.
constexpr qsizetype kMaxRightBytes = 200;

bool wellFormedRight(QByteArrayView s) {
    return !s.isEmpty() && s.size() <= kMaxRightBytes &&
           std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// What goes on the line for a right: the right itself when it can be passed on whole, else none.
QByteArray field(const QByteArray& right) {
    return wellFormedRight(right) && right != kNone ? right : kNone.toByteArray();
}

QByteArray right(QByteArrayView f) {
    return f == kNone ? QByteArray() : f.toByteArray();
}

} // namespace

Activation ActivationOfThisStart() {
    return {qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN")};
}

QByteArray SummonsMessage(const SummonsRequest& request) {
    return kMagic.toByteArray() + ' ' +
           (request.command == Summons::Toggle ? kToggle : kShow).toByteArray() + ' ' +
           field(request.activation.startupId) + ' ' + field(request.activation.token) + '\n';
}

std::optional<SummonsRequest> ReadSummonsMessage(QByteArrayView message) {
    if (message.size() > kMaxSummonsBytes || !message.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> parts = message.chopped(1).toByteArray().split(' ');
    if (parts.size() != 4 || parts[0] != kMagic || !wellFormedRight(parts[2]) ||
        !wellFormedRight(parts[3]))
        return std::nullopt;
    SummonsRequest request{Summons::Show, {right(parts[2]), right(parts[3])}};
    if (parts[1] == kToggle)
        request.command = Summons::Toggle;
    else if (parts[1] != kShow)
        return std::nullopt;
    return request;
}

SummonsListener::SummonsListener(QObject* parent) : SummonsListener(MakeSummonsServer(), parent) {}

SummonsListener::SummonsListener(std::unique_ptr<SummonsServer> server, QObject* parent)
    : QObject(parent), server_(std::move(server)) {
    connect(server_.get(), &SummonsServer::received, this, &SummonsListener::received);
}

SummonsListener::~SummonsListener() = default;

bool SummonsListener::listen() {
    return server_->listen();
}

void SummonsListener::received(const QByteArray& message) {
    if (const std::optional<SummonsRequest> request = ReadSummonsMessage(message))
        emit summoned(*request);
}

bool SendSummons(const SummonsRequest& request) {
    // The running copy opens its end just after it takes the lock: one that holds the lock and
    // does not listen yet is given a moment.
    using namespace std::chrono_literals;
    const QByteArray message = SummonsMessage(request);
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (!DeliverSummons(message)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void ActivateWithRight(QWidget* window, const Activation& activation) {
    window->raise();
    // On Wayland, Qt hands the compositor the token it finds in the environment when the window
    // asks to be activated.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && !activation.token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activation.token);
    window->activateWindow();
    if (const QWindow* native = window->windowHandle())
        ActivateNative(native->winId(), activation);
}

} // namespace kalnor::platform
