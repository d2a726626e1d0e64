// Summoning the running copy: the one form of message the policy takes (a table), and the POSIX
// channel against the real system: a line from this user's process arrives, another user's
// process is refused unread even where it can reach the socket, a peer that never ends its line
// holds nobody up, a longer message arrives cut to show it too long, and a thing at the socket's
// place that is no socket is left alone while the other lock folder serves.
#include "platform/os/summons.h"
#include "platform/os/summonsbackend.h"
#include "tests/common/runas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using kalnor::platform::Activation;
using kalnor::platform::kMaxSummonsBytes;
using kalnor::platform::ReadSummonsMessage;
using kalnor::platform::Summons;
using kalnor::platform::SummonsMessage;
using kalnor::platform::SummonsRequest;

TEST(SummonsMessage, OnlyTheFixedFormIsTaken) {
    struct Case {
        QByteArray line;
        std::optional<Summons> command; // nothing: ignored
        QByteArray startupId, token;
    };
    const QByteArray longId(200, 'x');
    const Case cases[] = {
        {"kalnor-summons/1 show - -\n", Summons::Show, {}, {}},
        {"kalnor-summons/1 toggle - -\n", Summons::Toggle, {}, {}},
        {"kalnor-summons/1 toggle xfce4_TIME123 -\n", Summons::Toggle, "xfce4_TIME123", {}},
        {"kalnor-summons/1 show - a1-b2\n", Summons::Show, {}, "a1-b2"},
        {"kalnor-summons/1 show " + longId + " -\n", Summons::Show, longId, {}},
        {"kalnor-summons/1 show " + longId + "x -\n", std::nullopt, {}, {}}, // a right too long
        {"kalnor-summons/1 show - -", std::nullopt, {}, {}},                 // no line end
        {"kalnor-summons/1 show - -\n\n", std::nullopt, {}, {}},
        {"kalnor-summons/1 show - -\r\n", std::nullopt, {}, {}},
        {"kalnor-summons/1 hide - -\n", std::nullopt, {}, {}},
        {"kalnor-summons/1 show -\n", std::nullopt, {}, {}},
        {"kalnor-summons/1 show - - -\n", std::nullopt, {}, {}},
        {"kalnor-summons/1  show - -\n", std::nullopt, {}, {}},
        {"kalnor-summons/2 show - -\n", std::nullopt, {}, {}},
        {"kalnor-summons/1 show a\x01 -\n", std::nullopt, {}, {}},
        {"kalnor-summons/1 show \xe3\x81\x82 -\n", std::nullopt, {}, {}},
        {QByteArray("kalnor-summons/1 show - -\n\0", 27), std::nullopt, {}, {}},
        {"garbage\n", std::nullopt, {}, {}},
        {"\n", std::nullopt, {}, {}},
        {"", std::nullopt, {}, {}},
        {QByteArray(kMaxSummonsBytes + 1, '\n'), std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.left(60).toStdString());
        const std::optional<SummonsRequest> r = ReadSummonsMessage(c.line);
        ASSERT_EQ(r.has_value(), c.command.has_value());
        if (!r)
            continue;
        EXPECT_EQ(r->command, *c.command);
        EXPECT_EQ(r->activation.startupId, c.startupId);
        EXPECT_EQ(r->activation.token, c.token);
        EXPECT_EQ(SummonsMessage(*r), c.line); // what is sent is read back the same
    }
}

TEST(SummonsMessage, ARightThatCannotGoWholeIsLeftOut) {
    const std::optional<SummonsRequest> r =
        ReadSummonsMessage(SummonsMessage({Summons::Toggle, {"has blank", QByteArray(201, 't')}}));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->command, Summons::Toggle);
    EXPECT_TRUE(r->activation.startupId.isEmpty());
    EXPECT_TRUE(r->activation.token.isEmpty());
}

// A runtime folder and a cache folder of the test's own, in the environment.
class SummonsChannel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(runtime()));
        ASSERT_EQ(chmod(QFile::encodeName(runtime()).constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    }
    void TearDown() override {
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
    }
    QString runtime() const { return dir.filePath("runtime"); }
    QString socketPath() const { return dir.filePath("runtime/kalnor.socket"); }

    // A connection of this process's to the socket, sending bytes and left open; -1 on failure.
    int connectAndSend(const QByteArray& bytes) const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, p.constData(), static_cast<size_t>(p.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) !=
                bytes.size()) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QTemporaryDir dir{kalnor::testing::SharedTempPath() + "/kalnor-summons.XXXXXX"};
    // The running copy's end, listening once a test says so, and what it receives.
    std::unique_ptr<kalnor::platform::SummonsServer> server = kalnor::platform::MakeSummonsServer();
    QSignalSpy received{server.get(), &kalnor::platform::SummonsServer::received};
};

const QByteArray kShowLine = "kalnor-summons/1 show - -\n";

TEST_F(SummonsChannel, ALineOfThisUsersArrivesAndNoneListeningIsSaid) {
    EXPECT_FALSE(kalnor::platform::DeliverSummons(kShowLine));
    ASSERT_TRUE(server->listen());
    struct stat st = {};
    ASSERT_EQ(lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(kalnor::platform::DeliverSummons(kShowLine));
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(received.at(0).at(0).toByteArray(), kShowLine);
}

TEST_F(SummonsChannel, AnotherUsersProcessIsRefusedUnread) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a process of another user's needs root";
    ASSERT_TRUE(server->listen());
    // Let through the folders and the socket's own mode: only the peer's credentials are left.
    for (QString p = runtime(); p.startsWith(dir.path()) || p == dir.path();
         p = QFileInfo(p).path())
        ASSERT_EQ(chmod(QFile::encodeName(p).constData(), 0711), 0);
    ASSERT_EQ(chmod(QFile::encodeName(socketPath()).constData(), 0666), 0);
    kalnor::testing::runAs(kalnor::testing::kNobody, [this] {
        const int fd = connectAndSend(kShowLine);
        EXPECT_GE(fd, 0) << "the other user could not reach the socket";
        ::close(fd);
    });
    QTest::qWait(300);
    EXPECT_EQ(received.count(), 0);
    ASSERT_TRUE(kalnor::platform::DeliverSummons(kShowLine)); // this user's still are heard
    EXPECT_TRUE(received.wait(2000));
    EXPECT_EQ(received.count(), 1);
}

TEST_F(SummonsChannel, APeerThatNeverEndsItsLineHoldsNobodyUpAndTooMuchArrivesCut) {
    ASSERT_TRUE(server->listen());
    const int slow = connectAndSend("kalnor-summons/1 show"); // and nothing more
    ASSERT_GE(slow, 0);
    ASSERT_TRUE(kalnor::platform::DeliverSummons(kShowLine));
    ASSERT_TRUE(received.wait(500)); // well before the slow peer's second is up
    EXPECT_EQ(received.at(0).at(0).toByteArray(), kShowLine);
    const int big = connectAndSend(QByteArray(100000, 'A').prepend("kalnor-summons/1 show "));
    ASSERT_GE(big, 0);
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(received.at(1).at(0).toByteArray().size(), kMaxSummonsBytes + 1);
    // The slow peer is dropped when its time is up, with nothing delivered.
    EXPECT_FALSE(received.wait(1500));
    pollfd end = {slow, POLLIN, 0};
    char byte = 0;
    EXPECT_TRUE(::poll(&end, 1, 0) == 1 && ::read(slow, &byte, 1) == 0)
        << "the slow peer is still connected";
    ::close(slow);
    ::close(big);
}

TEST_F(SummonsChannel, WhatIsNoSocketAtItsPlaceIsLeftAndThePrivateFolderServes) {
    {
        QFile f(socketPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    ASSERT_TRUE(server->listen());
    ASSERT_TRUE(kalnor::platform::DeliverSummons(kShowLine));
    EXPECT_TRUE(received.wait(2000));
    QFile f(socketPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("cache/kalnor/kalnor.socket")));
}

TEST_F(SummonsChannel, ASocketAKilledCopyLeftIsReplaced) {
    {
        const std::unique_ptr<kalnor::platform::SummonsServer> first =
            kalnor::platform::MakeSummonsServer();
        ASSERT_TRUE(first->listen());
    } // gone as a killed copy goes, its socket file left
    ASSERT_TRUE(QFileInfo::exists(socketPath()));
    EXPECT_FALSE(kalnor::platform::DeliverSummons(kShowLine));
    ASSERT_TRUE(server->listen());
    ASSERT_TRUE(kalnor::platform::DeliverSummons(kShowLine));
    EXPECT_TRUE(received.wait(2000));
}

} // namespace
