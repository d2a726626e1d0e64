// Before Qt starts: enough file descriptors for the whole run, or no start at all (Qt and GLib
// abort where one runs out, losing what was not saved); the end signals caught before anything
// can wait; and the session bus asked once, briefly, since Qt waits on it for minutes inside the
// first accessibility call when it takes the connection and never answers.
#include "platform/os/posix/processsetupposix.h"

#include "platform/os/endsignals.h"
#include "platform/os/instancelock.h"
#include "platform/os/processsetup.h"

#include <QByteArray>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdlib.h> // setenv

namespace kalnor::platform {
namespace {

// What the program opens through its first calculation, 15 descriptors without a session bus
// and 16 with one (the X connection, the event loops' wake-ups, the lock files, the date watch,
// the end signals' pipe), one more each for the accessibility bus, an input method and a session
// manager, and room for what a session adds later (the help's opener, a second event loop).
constexpr rlim_t kDescriptorsNeeded = 32;
// The soft limit is raised to this where the hard one allows: the usual default, which a program
// started from this one copes with even where it still uses select().
constexpr rlim_t kDescriptorsWanted = 1024;

// How long the session bus may take to answer the first line of its handshake.
constexpr std::chrono::milliseconds kBusAnswersWithin{2000};
// An address no D-Bus library can connect to, so that Qt (and what it starts) gives up at once;
// an empty or missing one would send them to the same bus by their fallbacks (the runtime
// folder's "bus", X11's autolaunch).
constexpr const char* kNoBus = "disabled:";

// The soft limit raised toward the hard one; then, if fewer than the program needs are free
// below it, the start ends here, before anything is shown that could be lost.
void ensureDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY
                              ? kDescriptorsWanted
                              : std::min(limit.rlim_max, kDescriptorsWanted);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    rlim_t free = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur && free < kDescriptorsNeeded; ++fd) {
        if (::fcntl(static_cast<int>(fd), F_GETFD) < 0 && errno == EBADF)
            ++free;
    }
    if (free < kDescriptorsNeeded) {
        std::fputs(kOutOfDescriptorsNotice, stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

// The Unix socket an address entry names ("unix:path=...", "unix:abstract=...",
// "unix:runtime=yes"), with the length of its address as the D-Bus library gives it (an
// abstract name is every byte of that length); none for another transport, which this probe
// cannot ask.
struct UnixSocket {
    sockaddr_un address{};
    socklen_t length = 0;
};

std::optional<UnixSocket> unixSocketOf(const QByteArray& entry) {
    if (!entry.startsWith("unix:"))
        return std::nullopt;
    QByteArray path;
    bool abstract = false;
    for (const QByteArray& pair : entry.mid(5).split(',')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = pair.left(eq),
                         value = QByteArray::fromPercentEncoding(pair.mid(eq + 1));
        if (key == "path") {
            path = value;
        } else if (key == "abstract") {
            path = value;
            abstract = true;
        } else if (key == "runtime" && value == "yes" &&
                   qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
            path = qgetenv("XDG_RUNTIME_DIR") + "/bus";
        }
    }
    UnixSocket to;
    to.address.sun_family = AF_UNIX;
    const std::size_t skip = abstract ? 1 : 0; // an abstract name follows a zero byte
    if (path.isEmpty() ||
        skip + static_cast<std::size_t>(path.size()) >= sizeof to.address.sun_path)
        return std::nullopt;
    std::memcpy(to.address.sun_path + skip, path.constData(),
                static_cast<std::size_t>(path.size()));
    to.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip +
                                       static_cast<std::size_t>(path.size()));
    return to;
}

enum class Bus {
    Answers,   // it answered, or refused the connection: nothing waits on it
    Silent,    // it took the connection (or kept it waiting) and said nothing in time
    NoneThere, // nothing listens at this address: the next one is tried
    CannotAsk, // a transport this probe does not speak
};

// Waits until fd is ready for the events or the deadline passes; signals do not cut it short.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// The first line of the handshake (authentication by the process's credentials) sent to the
// socket, and whether anything comes back in time. A bus that refuses or drops the connection
// answers too: the D-Bus library finds that out at once as well.
Bus ask(const UnixSocket& to, std::chrono::steady_clock::time_point deadline) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Bus::CannotAsk;
    const auto closing = [fd](Bus b) {
        ::close(fd);
        return b;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR)
            return closing(Bus::NoneThere);
        // Its queue of connections full (EAGAIN): the D-Bus library's connect would wait.
        return closing(errno == EAGAIN ? Bus::Silent : Bus::Answers);
    }
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::geteuid())).toHex();
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
    if (::send(fd, hello.constData(), static_cast<std::size_t>(hello.size()), MSG_NOSIGNAL) !=
        hello.size())
        return closing(Bus::Answers); // gone already, or not taking what it is sent
    char reply[64];
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline))
            return closing(Bus::Silent);
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        if (n >= 0 || (errno != EAGAIN && errno != EINTR))
            return closing(Bus::Answers); // a reply, or the connection closed
    }
}

// The session bus as the D-Bus library finds it: the entries of DBUS_SESSION_BUS_ADDRESS in
// order, the first where something listens being the one used; without the variable, the
// runtime folder's "bus".
Bus askSessionBus() {
    const auto deadline = std::chrono::steady_clock::now() + kBusAnswersWithin;
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        address = "unix:runtime=yes";
    for (const QByteArray& entry : address.split(';')) {
        if (entry.isEmpty())
            continue;
        const std::optional<UnixSocket> to = unixSocketOf(entry);
        if (!to)
            return Bus::CannotAsk;
        const Bus bus = ask(*to, deadline);
        if (bus != Bus::NoneThere)
            return bus;
    }
    return Bus::NoneThere;
}

} // namespace

void PreparePosixProcess() {
    ensureDescriptors();
    EndSignals::Catch();
    if (askSessionBus() == Bus::Silent) {
        setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
        std::fputs(kSilentBusNotice, stderr);
    }
}

} // namespace kalnor::platform
