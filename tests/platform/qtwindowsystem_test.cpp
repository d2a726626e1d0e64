// Where the help call finds its page: beside the executable, or in the installed share folder.
#include "platform/qtwindowsystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(HelpPage, FoundBesideTheProgramThenInTheInstalledShareFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    // No page anywhere the search may look.
    qputenv("XDG_DATA_HOME", prefix.filePath(QStringLiteral("none")).toUtf8());
    qputenv("XDG_DATA_DIRS", prefix.filePath(QStringLiteral("none")).toUtf8());
    const QString hlp = prefix.filePath(QStringLiteral("bin/kalnor.hlp"));
    EXPECT_EQ(kalnor::platform::QtWindowSystem::HelpPageFor(hlp), QString());

    const QString installed = prefix.filePath(QStringLiteral("share/kalnor/kalnor.html"));
    touch(installed);
    EXPECT_EQ(kalnor::platform::QtWindowSystem::HelpPageFor(hlp), installed);

    const QString beside = prefix.filePath(QStringLiteral("bin/kalnor.html"));
    touch(beside);
    EXPECT_EQ(kalnor::platform::QtWindowSystem::HelpPageFor(hlp), beside);
}

} // namespace
