#pragma once
// Runs a test body as another user. The build machine runs the tests as root, where every folder
// is writable, so rules about what an ordinary user may do are checked as uid 65534.
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kalnor::testing {

inline constexpr uid_t kNobody = 65534;

// Where temporary folders go that another user must reach too: the usual folder when anyone may
// write it (as /tmp), else /tmp.
inline QString SharedTempPath() {
    const QString usual = QDir::tempPath();
    return QFileInfo(usual).permissions().testFlag(QFileDevice::WriteOther)
               ? usual
               : QStringLiteral("/tmp");
}

// Runs body (returning nothing, as gtest assertions need) as uid and gid `uid`: in this process
// when that is who runs, else in a child that drops to it (root only). The child's failures are
// printed there and fail the test here.
template <typename F> void runAs(uid_t uid, F body) {
    if (uid == geteuid()) {
        body();
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
            setresuid(uid, uid, uid) != 0) {
            std::fprintf(stderr, "cannot become uid %u\n", static_cast<unsigned>(uid));
            std::_Exit(2);
        }
        qputenv("TMPDIR", SharedTempPath().toLocal8Bit());
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the checks as uid " << uid << " failed (status " << status << ")";
}

// Runs body as an ordinary user: as this one, or as uid 65534 when the tests run as root.
template <typename F> void asOrdinaryUser(F body) {
    runAs(geteuid() == 0 ? kNobody : geteuid(), body);
}

} // namespace kalnor::testing
