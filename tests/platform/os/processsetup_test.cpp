// The process's set-up on POSIX systems, each in a forked child: the descriptor limit raised, or
// the start refused where too few remain for the program's run; and a session bus that takes the
// connection but never answers asked once, briefly, and then left out, so that Qt does not wait
// on it. The buses are the test's own Unix sockets.
#include "platform/os/instancelock.h"
#include "platform/os/processsetup.h"
#include "tests/common/childprocess.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using kalnor::testing::ChildOutcome;
using kalnor::testing::RunInChild;

// What the session bus looks like to the set-up: nothing there (a missing socket) unless a bus
// says otherwise.
void noBus() {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kalnor-test-bus", 1);
}

rlim_t softLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

// With the limits given (in descriptors in all), a start either runs on, its soft limit raised
// toward the hard one, or is refused with the notice and status 1 before anything shows: today's
// program needs more than 16 through its first calculation (at 10 to 16 the window came up and
// the first Enter aborted inside GLib).
TEST(ProcessSetup, TooFewDescriptorsRefuseTheStartAndASoftLimitIsRaised) {
    const struct {
        const char* what;
        rlim_t soft, hard;
        bool runs;
        rlim_t softAfter; // at least
    } cases[] = {
        {"10 in all", 10, 10, false, 0},
        {"16 in all", 16, 16, false, 0},
        {"a soft limit of 12, a hard one of 4096", 12, 4096, true, 1024},
        {"a soft limit of 12, a hard one of 200", 12, 200, true, 200},
        {"1024 in all", 1024, 1024, true, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildOutcome child = RunInChild([&c] {
            noBus();
            const rlimit limit = {c.soft, c.hard};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return 20;
            kalnor::platform::PrepareProcess();
            return softLimit() >= c.softAfter ? 0 : 21;
        });
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.status, c.runs ? 0 : 1);
        EXPECT_EQ(child.said, c.runs ? "" : kalnor::platform::kOutOfDescriptorsNotice);
    }
}

// A session bus of the test's own on a Unix socket: one that accepts and never answers, or one
// that answers the first line of the handshake as a bus does. It lives while the object does.
class FakeBus {
public:
    FakeBus(const std::string& path, bool answers, bool abstract = false) : answers_(answers) {
        listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::memcpy(at.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const socklen_t size =
            abstract ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())
                     : static_cast<socklen_t>(sizeof at);
        EXPECT_EQ(bind(listening_, reinterpret_cast<sockaddr*>(&at), size), 0)
            << std::strerror(errno);
        EXPECT_EQ(listen(listening_, 16), 0);
        EXPECT_EQ(pipe(stop_), 0);
        serving_ = std::thread([this] { serve(); });
    }
    ~FakeBus() {
        (void)!write(stop_[1], "x", 1);
        serving_.join();
        for (const int fd : connections_)
            close(fd);
        for (const int fd : {listening_, stop_[0], stop_[1]})
            close(fd);
    }
    FakeBus(const FakeBus&) = delete;
    FakeBus& operator=(const FakeBus&) = delete;

    int accepted() const { return accepted_.load(); }

private:
    void serve() {
        for (;;) {
            pollfd p[2] = {{listening_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
                return;
            const int fd = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++accepted_;
            connections_.push_back(fd); // held open until the bus goes
            if (answers_) {
                char line[256];
                (void)!read(fd, line, sizeof line); // the handshake's first line
                const char ok[] = "OK 0123456789abcdef0123456789abcdef\r\n";
                (void)!write(fd, ok, sizeof ok - 1);
            }
        }
    }

    bool answers_;
    int listening_ = -1;
    int stop_[2] = {-1, -1};
    std::thread serving_;
    std::vector<int> connections_;
    std::atomic<int> accepted_{0};
};

// A bus that takes the connection and never answers (Qt's accessibility bridge waited 267 s on
// it) is asked once for at most a few seconds, and then left out for Qt, as the notice says; one
// that answers, or none at all, is left as it is.
TEST(ProcessSetup, ASessionBusThatNeverAnswersIsLeftOutAfterABriefWait) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder whose name an address must escape.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a b,c")));
    const std::string silent = dir.filePath(QStringLiteral("a b,c/silent")).toStdString();
    const std::string escaped =
        dir.filePath(QStringLiteral("a%20b%2Cc/silent")).toStdString(); // as it is given
    const std::string answering = dir.filePath(QStringLiteral("answering")).toStdString();
    const std::string runtime = dir.filePath(QStringLiteral("runtime")).toStdString();
    const std::string abstract = "kalnor-test-bus-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    FakeBus silentBus(silent, false), answeringBus(answering, true);
    FakeBus runtimeBus(runtime + "/bus", false), abstractBus(abstract, false, true);
    const std::string missing = "unix:path=" + dir.filePath(QStringLiteral("none")).toStdString();
    const struct {
        const char* what;
        const char* address; // DBUS_SESSION_BUS_ADDRESS; unset when null
        std::string value;
        bool leftOut;
    } cases[] = {
        {"a silent bus", "", "unix:path=" + escaped, true},
        {"a silent bus after one that is gone", "", missing + ";unix:path=" + escaped, true},
        {"a silent bus with its guid", "", "unix:path=" + escaped + ",guid=0123", true},
        {"a silent abstract bus", "", "unix:abstract=" + abstract, true},
        {"a silent bus in the runtime folder, without the variable", nullptr, "", true},
        {"a bus that answers", "", "unix:path=" + answering, false},
        {"no bus there", "", missing, false},
        {"a transport not asked", "", "tcp:host=localhost,port=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const ChildOutcome child = RunInChild([&c, &runtime] {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            if (c.address)
                setenv("DBUS_SESSION_BUS_ADDRESS", c.value.c_str(), 1);
            else
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
            kalnor::platform::PrepareProcess();
            const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            const std::string after = now ? now : "(unset)";
            if (!c.leftOut)
                return after == (c.address ? c.value : "(unset)") ? 0 : 10;
            // Refused at once by the D-Bus libraries, without their fallbacks to the same bus.
            return after == "disabled:" ? 0 : 11;
        });
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.said, c.leftOut ? kalnor::platform::kSilentBusNotice : "");
        // Not the minutes Qt would wait: a hang, not a speed, is what this bound catches.
        EXPECT_LT(took, std::chrono::seconds(20));
    }
    EXPECT_GE(silentBus.accepted(), 3);
    EXPECT_GE(answeringBus.accepted(), 1);
    EXPECT_GE(runtimeBus.accepted(), 1);
    EXPECT_GE(abstractBus.accepted(), 1);
}

} // namespace
