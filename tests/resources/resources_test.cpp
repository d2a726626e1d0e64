#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ResourcesTest, HelpPageIsSelfContainedUtf8) {
    QFile file{QString::fromUtf8(KALNOR_HELP_PAGE)};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString page = QString::fromUtf8(bytes);
    EXPECT_EQ(page.toUtf8(), bytes) << "not valid UTF-8";
    EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_FALSE(page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // Links stay inside the page; nothing is fetched from elsewhere.
    const QRegularExpression outside(QStringLiteral(R"((href|src)\s*=\s*"(?!#))"),
                                     QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(page.contains(outside));
    EXPECT_FALSE(page.contains(QStringLiteral("url("), Qt::CaseInsensitive));
    EXPECT_FALSE(page.contains(QStringLiteral("@import"), Qt::CaseInsensitive));
}

// The help window follows links within the page to their targets; a target that is missing
// leaves the reader where they were.
TEST(ResourcesTest, HelpPageLinksReachTheirSectionsAndSaysWindowPlainly) {
    QFile file{QString::fromUtf8(KALNOR_HELP_PAGE)};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const QRegularExpression link(QStringLiteral(R"re(href\s*=\s*"#([^"]+)")re"));
    int links = 0;
    for (auto it = link.globalMatch(page); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(target))) << target.toStdString();
    }
    EXPECT_GE(links, 10);
    // "Window" is ウィンドウ throughout, never the old 窓.
    EXPECT_FALSE(page.contains(QStringLiteral("窓")));
}

// The help tells what a paste and an input method do, and how the date fields take typing.
TEST(ResourcesTest, HelpPageTellsThePasteRulesTheInputMethodAndDateTyping) {
    QFile file{QString::fromUtf8(KALNOR_HELP_PAGE)};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    for (const char* said : {"id=\"paste\"", "×", "÷", "1,234,567.25", "id=\"ime\"",
                             "インプットメソッド", "１＋２", "19890107"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(said))) << said;
    // What a paste no longer does: take letters, or read a grouped number up to its comma.
    EXPECT_FALSE(page.contains(QStringLiteral("&amp;H10")));
    EXPECT_FALSE(page.contains(QStringLiteral("カンマの手前まで")));
}

QString pageText(const char* path) {
    QFile file{QString::fromUtf8(path)};
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each system's page says what holds there: where that system keeps the settings (which hangs
// on how the copy was put on the machine, never on who runs it: an installed copy never writes
// beside its program, whoever can write there), its input method, what pastes, that F1 opens
// the help, how to bind a key to the toggle there; and nothing of the other system's, nor a mark
// of the build's.
TEST(ResourcesTest, EachSystemsHelpPageSaysWhatHoldsThere) {
    struct Page {
        const char* system;
        const char* path;
        std::vector<const char*> says, saysNot;
    };
    const Page pages[] = {
        {"linux",
         KALNOR_LINUX_HELP_PAGE,
         {"~/.config/kalnor/kalnor.ini", "XDG_CONFIG_HOME", "mozc", "中ボタン", "kalnor --toggle",
          "kalnor --show", "GNOME", "KDE Plasma", "Xfce"},
         {"%APPDATA%", "kalnor.exe", "Microsoft IME", "セットアップ版"}},
        {"windows",
         KALNOR_WINDOWS_HELP_PAGE,
         {"%APPDATA%\\kalnor\\kalnor.ini", "kalnor.exe", "セットアップ版", "Microsoft IME",
          "kalnor.exe --toggle", "kalnor.exe --show", "ショートカットキー (Ctrl+Alt+K)"},
         {"~/.config", "XDG_CONFIG_HOME", "mozc", "中ボタン", "make install", "GNOME", "Xfce"}},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.system);
        const QString page = pageText(p.path);
        ASSERT_FALSE(page.isEmpty()) << p.path;
        const qsizetype ini = page.indexOf(QStringLiteral("id=\"ini\""));
        ASSERT_GE(ini, 0);
        const QString settings = page.mid(ini, page.indexOf(QStringLiteral("<pre>"), ini) - ini);
        for (const char* said : {"プログラムの横には書き込みません", "持ち歩き用のコピー"})
            EXPECT_TRUE(settings.contains(QString::fromUtf8(said))) << said;
        EXPECT_FALSE(settings.contains(QStringLiteral("書き込めるとき"))) << settings.toStdString();
        for (const char* said : p.says)
            EXPECT_TRUE(page.contains(QString::fromUtf8(said))) << said;
        for (const char* said : p.saysNot)
            EXPECT_FALSE(page.contains(QString::fromUtf8(said))) << said;
        EXPECT_TRUE(page.contains(QStringLiteral("<kbd>F1</kbd>")));
        EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("<!--/?(linux|windows)-->"))));
    }
    // The page beside the program is the system's it is built for.
#ifdef _WIN32
    EXPECT_EQ(pageText(KALNOR_HELP_PAGE), pageText(KALNOR_WINDOWS_HELP_PAGE));
#else
    EXPECT_EQ(pageText(KALNOR_HELP_PAGE), pageText(KALNOR_LINUX_HELP_PAGE));
#endif
}

// A copied result pastes back to the number the result box showed, which grouped is rounded to
// six decimals: not always the same number.
TEST(ResourcesTest, HelpPageSaysWhatACopiedResultPastesBackAs) {
    const QString page = pageText(KALNOR_HELP_PAGE);

    const qsizetype paste = page.indexOf(QStringLiteral("id=\"paste\""));
    const QString pasting = page.mid(paste, page.indexOf(QStringLiteral("<h3"), paste + 1) - paste);
    EXPECT_FALSE(pasting.contains(QStringLiteral("区切ってあってもなくても")));
    for (const char* said : {"小数第６位", "<code>.</code>", "0 に戻り", "Error"})
        EXPECT_TRUE(pasting.contains(QString::fromUtf8(said))) << said;
}

} // namespace
