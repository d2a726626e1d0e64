// The help call on Qt: the page in the program's own help window, one window however often asked,
// Esc closing it, links that leave the page handed to the desktop, the window opening centred
// over the main window and whole on one screen.
#include "platform/desktop/helpwindow.h"
#include "platform/desktop/qtwindowsystem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include <qpa/qplatformnativeinterface.h>

#include <gtest/gtest.h>

using kalnor::platform::HelpWindow;
using kalnor::platform::QtWindowSystem;

namespace {

// Stands in for the desktop's opener.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // No installed page anywhere the search may look.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("none")).toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    }

    void writePage(const QString& html) {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
    }

    bool help() { return ws->WinHelpA(nullptr, hlp, kalnor::platform::HELP_FINDER, 0); }
    // From a main window.
    void helpFrom(QWidget& owner) { ws->WinHelpA(&owner, hlp, kalnor::platform::HELP_FINDER, 0); }

    // The help windows on screen.
    static QList<HelpWindow*> shown() {
        QList<HelpWindow*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<HelpWindow*>(w); h != nullptr && h->isVisible())
                out << h;
        return out;
    }

    QTemporaryDir dir;
    const QString hlp = dir.filePath(QStringLiteral("bin/kalnor.hlp"));
    const QString page = dir.filePath(QStringLiteral("bin/kalnor.html"));
    std::unique_ptr<QtWindowSystem> ws = std::make_unique<QtWindowSystem>();
};

TEST_F(HelpTest, OneResizableWindowBroughtBackWhenAskedAgainAndClosedByEsc) {
    writePage(QStringLiteral("<html><head><title>かるのる ヘルプ</title></head>"
                             "<body><p>式を入力します。</p></body></html>"));
    EXPECT_TRUE(help());
    ASSERT_EQ(shown().size(), 1);
    QPointer<HelpWindow> w = shown().at(0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("かるのる ヘルプ"));
    EXPECT_TRUE(w->toPlainText().contains(QStringLiteral("式を入力します。")));
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    // Resizable.
    EXPECT_NE(w->minimumSize(), w->maximumSize());
    const QSize bigger = w->size() + QSize(120, 80);
    w->resize(bigger);
    EXPECT_EQ(w->size(), bigger);

    // Asked again, minimised or behind another window: the same window, in front.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w->showMinimized();
    EXPECT_TRUE(help());
    ASSERT_EQ(shown(), QList<HelpWindow*>{w.data()});
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));

    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(shown().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // After a close, a new one.
    EXPECT_TRUE(help());
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(HelpTest, LinksWithinThePageStayThereOthersGoToTheDesktop) {
    QString html = QStringLiteral("<html><body><p><a href=\"#end\">最後へ</a></p>"
                                  "<p><a href=\"https://example.org/kalnor\">外</a></p>"
                                  "<p><a href=\"other.html\">別のページ</a></p>");
    for (int i = 0; i < 200; ++i)
        html += QStringLiteral("<p>%1</p>").arg(i);
    html += QStringLiteral("<h2 id=\"end\">最後</h2></body></html>");
    writePage(html);
    Opener opener;
    for (const char* scheme : {"https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opener, "open");
    ASSERT_TRUE(help());
    HelpWindow* w = shown().value(0);
    ASSERT_NE(w, nullptr);
    const QUrl source = w->source();
    // From the keyboard: from the top, Tab moves to the next link, Enter follows it.
    auto follow = [w](int link) {
        w->moveCursor(QTextCursor::Start);
        for (int i = 0; i < link; ++i)
            QTest::keyClick(w, Qt::Key_Tab);
        QTest::keyClick(w, Qt::Key_Return);
    };

    follow(1); // within the page: scrolls there
    EXPECT_GT(w->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(opener.opened.isEmpty());
    follow(2);
    follow(3);
    EXPECT_EQ(opener.opened,
              (QList<QUrl>{QUrl(QStringLiteral("https://example.org/kalnor")),
                           QUrl::fromLocalFile(dir.filePath(QStringLiteral("bin/other.html")))}));
    EXPECT_EQ(w->source(), source); // the help page stays
    for (const char* scheme : {"https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// The help page the build put beside the program, as the help call shows it: where this system
// keeps the settings, and its input method.
TEST_F(HelpTest, TheProgramsPageSaysWhereThisSystemKeepsTheSettings) {
    ASSERT_TRUE(ws->WinHelpA(nullptr, QCoreApplication::applicationDirPath() + "/kalnor.hlp",
                             kalnor::platform::HELP_FINDER, 0));
    ASSERT_EQ(shown().size(), 1);
    const QString text = shown().at(0)->toPlainText();
#ifdef Q_OS_WIN
    const QStringList says = {QStringLiteral("%APPDATA%\\kalnor\\kalnor.ini"),
                              QStringLiteral("kalnor.exe"), QStringLiteral("Microsoft IME")};
    const QStringList saysNot = {QStringLiteral("~/.config"), QStringLiteral("mozc")};
#else
    const QStringList says = {QStringLiteral("~/.config/kalnor/kalnor.ini"),
                              QStringLiteral("mozc")};
    const QStringList saysNot = {QStringLiteral("%APPDATA%"), QStringLiteral("Microsoft IME")};
#endif
    for (const QString& said : says)
        EXPECT_TRUE(text.contains(said)) << said.toStdString();
    for (const QString& said : saysNot)
        EXPECT_FALSE(text.contains(said)) << said.toStdString();
}

TEST_F(HelpTest, AMissingPageIsSaidSo) {
    EXPECT_FALSE(help());
    ASSERT_EQ(shown().size(), 1);
    const QString text = shown().at(0)->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("見つかりません"))) << text.toStdString();
    EXPECT_TRUE(text.contains(page)) << text.toStdString();
}

// The offscreen platform's screens, as its configuration gives them; put back as they were.
class Screens {
public:
    Screens() : saved_(get()) {}
    ~Screens() { set(saved_); }
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;

    bool available() const { return saved_.contains(QStringLiteral("screens")); }
    void use(const QList<QRect>& areas) const {
        QJsonObject config = saved_;
        QJsonArray screens;
        for (const QRect& a : areas)
            screens.append(QJsonObject{{"name", QStringLiteral("screen%1").arg(screens.size())},
                                       {"x", a.x()},
                                       {"y", a.y()},
                                       {"width", a.width()},
                                       {"height", a.height()}});
        config[QStringLiteral("screens")] = screens;
        set(config);
    }

private:
    using Native = QPlatformNativeInterface;
    // The platform's function of that name, as the type it has.
    template <typename F> static F function(const char* name) {
        Native* native = QGuiApplication::platformNativeInterface();
        void* f = native != nullptr ? native->nativeResourceForIntegration(name) : nullptr;
        return reinterpret_cast<F>(f);
    }
    static QJsonObject get() {
        using Get = QJsonObject (*)(Native*);
        const auto f = function<Get>("configuration");
        return f != nullptr ? f(QGuiApplication::platformNativeInterface()) : QJsonObject();
    }
    static void set(const QJsonObject& config) {
        using Set = void (*)(const QJsonObject&, Native*);
        if (const auto f = function<Set>("setConfiguration"))
            f(config, QGuiApplication::platformNativeInterface());
    }
    QJsonObject saved_;
};

// The help window opens centred over the main window, moved just far enough to show whole, its
// frame included, on the screen that holds it: never with its title bar above the screen.
TEST_F(HelpTest, OpensCentredOverTheMainWindowAndWholeOnItsScreen) {
    writePage(QStringLiteral("<html><body><p>式を入力します。</p></body></html>"));
    const QRect laptop(0, 0, 1280, 800), right(1280, 0, 1920, 1080), small(0, 0, 640, 400);
    const struct {
        const char* what;
        QList<QRect> screens;
        QPoint bar; // where the main window's frame is
        QRect screen;
    } cases[] = {
        {"bar in the middle: centred over it", {laptop}, {500, 350}, laptop},
        {"bar at the top left", {laptop}, {0, 0}, laptop},
        {"bar at the bottom right", {laptop}, {1000, 700}, laptop},
        {"bar at the second screen's bottom", {laptop, right}, {1300, 1000}, right},
        {"a screen smaller than the help window", {small}, {200, 200}, small},
    };
    const Screens screens;
    ASSERT_TRUE(screens.available()) << "the offscreen platform's configuration";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screens.use(c.screens);
        QWidget bar;
        bar.resize(286, 87);
        bar.move(c.bar);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        helpFrom(bar);
        HelpWindow* w = shown().value(0);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect frame = w->frameGeometry();
        // Centred over the bar, then moved onto the screen; its corner at the screen's corner
        // when it cannot fit.
        QRect centred(QPoint(), frame.size());
        centred.moveCenter(bar.frameGeometry().center());
        const auto into = [](int low, int length, int edge, int room) {
            return length >= room ? edge : std::clamp(low, edge, edge + room - length);
        };
        const QPoint expected(into(centred.x(), frame.width(), c.screen.x(), c.screen.width()),
                              into(centred.y(), frame.height(), c.screen.y(), c.screen.height()));
        EXPECT_EQ(frame.topLeft(), expected)
            << "at " << frame.x() << "," << frame.y() << " instead of " << expected.x() << ","
            << expected.y() << ", " << frame.width() << "x" << frame.height();
        if (frame.width() <= c.screen.width() && frame.height() <= c.screen.height()) {
            EXPECT_TRUE(c.screen.contains(frame));
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

#include "helpwindow_test.moc"
