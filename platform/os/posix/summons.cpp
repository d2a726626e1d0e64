// POSIX: the running copy listens on a local socket, "kalnor.socket", in each of the lock's
// folders (the user's runtime folder and private folder, instancelock.cpp: folders of this
// user's that nobody else can write), so that a later start that finds only one of them reaches
// it. A peer is taken only when the kernel says it runs as this user (SO_PEERCRED; getpeereid
// elsewhere), and it has a second to send its one line. Nothing is ever waited on.
#include "platform/os/summonsbackend.h"

#include "platform/os/instancelockbackend.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kalnor::platform {
namespace {

constexpr int kMaxPeers = 8;      // at once; more are refused until these are done
constexpr int kPeerTimeMs = 1000; // for a peer to send its line

QStringList socketPaths() {
    QStringList paths;
    for (const QString& folder : MakeLockBackend()->candidateFolders())
        paths.append(QDir(folder).filePath(QStringLiteral("kalnor.socket")));
    return paths;
}

// The socket's address; false when the path is too long for one.
bool addressOf(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// Whether the other end of a connected socket runs as this user.
bool peerIsThisUser(int fd) {
#ifdef SO_PEERCRED
    ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

// One connected peer, read as its bytes arrive, until its line ends, it ends, it sends too much
// or its time is up.
class Peer final : public QObject {
    Q_OBJECT
public:
    Peer(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, &Peer::readable);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Peer::finished);
        timer_.start(kPeerTimeMs);
    }
    ~Peer() override { ::close(fd_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

signals:
    void line(const QByteArray& bytes);
    void finished();

private:
    void readable() {
        char buffer[kMaxSummonsBytes + 1];
        const qsizetype room = kMaxSummonsBytes + 1 - bytes_.size();
        const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(room));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n > 0)
            bytes_.append(buffer, n);
        if (n > 0 && !bytes_.contains('\n') && bytes_.size() <= kMaxSummonsBytes)
            return;
        notifier_.setEnabled(false);
        timer_.stop();
        if (!bytes_.isEmpty())
            emit line(bytes_);
        emit finished();
    }

    int fd_;
    QSocketNotifier notifier_;
    QTimer timer_;
    QByteArray bytes_;
};

class PosixSummonsServer final : public SummonsServer {
public:
    PosixSummonsServer() = default;
    ~PosixSummonsServer() override {
        qDeleteAll(peers_);
        for (const int fd : listening_)
            ::close(fd);
    }
    PosixSummonsServer(const PosixSummonsServer&) = delete;
    PosixSummonsServer& operator=(const PosixSummonsServer&) = delete;

    // In every lock folder this copy holds; the socket a killed copy left is replaced, anything
    // else at its place kept and the folder left out.
    bool listen() override {
        for (const QString& path : socketPaths()) {
            const QByteArray p = QFile::encodeName(path);
            sockaddr_un address;
            struct stat st = {};
            if (!addressOf(p, address) || (::lstat(p.constData(), &st) == 0 &&
                                           (!S_ISSOCK(st.st_mode) || ::unlink(p.constData()) != 0)))
                continue;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(p.constData(), 0600) != 0 || ::listen(fd, kMaxPeers) != 0) {
                ::close(fd);
                continue;
            }
            listening_.append(fd);
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, fd] { accept(fd); });
        }
        return !listening_.isEmpty();
    }

private:
    void accept(int listening) {
        for (;;) {
            const int fd = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            if (peers_.size() >= kMaxPeers || !peerIsThisUser(fd)) {
                ::close(fd); // another user's, refused unread
                continue;
            }
            auto* peer = new Peer(fd, this);
            peers_.append(peer);
            connect(peer, &Peer::line, this, &SummonsServer::received);
            connect(peer, &Peer::finished, this, [this, peer] {
                peers_.removeOne(peer);
                peer->deleteLater();
            });
        }
    }

    QList<int> listening_;
    QList<Peer*> peers_; // children
};

} // namespace

std::unique_ptr<SummonsServer> MakeSummonsServer() {
    return std::make_unique<PosixSummonsServer>();
}

bool DeliverSummons(const QByteArray& message) {
    for (const QString& path : socketPaths()) {
        sockaddr_un address;
        if (!addressOf(QFile::encodeName(path), address))
            continue;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Not waited on: a listener whose queue is full counts as none listening yet. The line
        // fits in the socket's buffer, so it is sent whole at once.
        const bool sent =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            peerIsThisUser(fd) &&
            ::send(fd, message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL) ==
                message.size();
        ::close(fd);
        if (sent)
            return true;
    }
    return false;
}

} // namespace kalnor::platform

#include "summons.moc"
