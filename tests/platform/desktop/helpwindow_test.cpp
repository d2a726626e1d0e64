// The help call on Qt: the page in the program's own help window, one window however often asked,
// Esc closing it, links that leave the page handed to the desktop, the window opening centred
// over the main window and whole on one screen.
#include "platform/desktop/helpwindow.h"
#include "platform/desktop/qtwindowsystem.h"

#include "accessibleevents.h"
#include "textqueries.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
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

// For a screen reader the page is a document read line by line at its caret and by its headings
// (H, Shift+H, a link within the page), its text without the document's own marks at the table's
// cells and the paragraphs' ends, and no query of it fails to return.
// A page with headings, a link within it and a table (whose cells the document marks).
const QString kReadPage = QStringLiteral("<html><head><title>かるのる ヘルプ</title></head><body>"
                                         "<h1>数式電卓</h1><p><a href=\"#keys\">キー操作</a></p>"
                                         "<p>式を入力します。</p>"
                                         "<table><tr><td>Enter</td><td>計算</td></tr>"
                                         "<tr><td>Esc</td><td>消去</td></tr></table>"
                                         "<h2 id=\"keys\">キー操作</h2><p>Ctrl+M でメニュー。</p>"
                                         "</body></html>");

bool hasMark(const QString& text) {
    return text.contains(QChar(0xFDD0)) || text.contains(QChar(0xFDD1)) ||
           text.contains(QChar(QChar::ParagraphSeparator));
}

TEST_F(HelpTest, ScreenReadersReadADocumentLineByLineAndByHeadings) {
    writePage(kReadPage);
    ASSERT_TRUE(help());
    ASSERT_EQ(shown().size(), 1);
    HelpWindow* w = shown().at(0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    AccessibleEvents a11y;
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(w);
    EXPECT_EQ(doc->role(), QAccessible::Document);
    EXPECT_EQ(doc->text(QAccessible::Name), QStringLiteral("かるのる ヘルプ"));
    EXPECT_TRUE(doc->state().readOnly);
    QAccessibleTextInterface* text = doc->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    EXPECT_FALSE(hasMark(all)) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("計算\nEsc\n消去"))) << all.toStdString();

    // The arrows move the caret, and the line there is the line shown.
    auto lineAtCaret = [&] {
        int start = 0, end = 0;
        return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end)
            .trimmed();
    };
    EXPECT_EQ(lineAtCaret(), QStringLiteral("数式電卓"));
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("キー操作"));
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("式を入力します。"));

    // H to the next heading, Shift+H back, each said.
    a11y.takeAnnounced();
    QTest::keyClick(w, Qt::Key_H);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("キー操作"));
    QTest::keyClick(w, Qt::Key_H, Qt::ShiftModifier);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("数式電卓"));
    EXPECT_EQ(a11y.takeAnnounced(), (QStringList{QStringLiteral("キー操作、見出し2"),
                                                 QStringLiteral("数式電卓、見出し1")}));
    // Tab goes to the link, which is said.
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_EQ(w->textCursor().selectedText(), QStringLiteral("キー操作"));
    EXPECT_EQ(a11y.takeAnnounced(), QStringList{QStringLiteral("キー操作、リンク")});
    // A link within the page takes the caret to where it leads.
    emit w->anchorClicked(QUrl(QStringLiteral("#keys")));
    EXPECT_EQ(lineAtCaret(), QStringLiteral("キー操作"));
    EXPECT_EQ(a11y.takeAnnounced(), QStringList{QStringLiteral("キー操作、見出し2")});

    // Any range a client gives is measured within the page: the whole page from its first line to
    // its last however its ends are given, a line as high as its caret.
    using kalnor::platform::TextRangeExtents;
    const int n = text->characterCount();
    const QRect whole = TextRangeExtents(doc, 0, -1);
    EXPECT_EQ(TextRangeExtents(doc, INT_MIN, INT_MAX), whole);
    EXPECT_EQ(TextRangeExtents(doc, INT_MAX, 0), whole);
    EXPECT_TRUE(whole.contains(text->characterRect(0).center()));
    EXPECT_TRUE(whole.contains(text->characterRect(n - 1).center()));
    const QRect heading = TextRangeExtents(doc, 0, 4);
    EXPECT_TRUE(whole.contains(heading));
    EXPECT_GT(heading.width(), 0);
    EXPECT_EQ(heading.height(), text->characterRect(0).height());
    EXPECT_TRUE(TextRangeExtents(doc, INT_MAX, INT_MAX).isNull());

    EXPECT_EQ(textqueries::returnsWithin(30,
                                         [&] {
                                             textqueries::askEverything(text);
                                             textqueries::askRanges(doc);
                                         }),
              QString());
}

// Opened from the menu of a main window whose box has the focus, as a screen reader meets it: told
// of the document as it takes the focus, of no interface that is gone by then, and never of the
// document's marks; a page loaded again while the window shows is told once, as the document reads.
TEST_F(HelpTest, ScreenReadersAreToldOfTheOpeningDocumentAsItReads) {
    writePage(kReadPage);
    QWidget owner;
    auto* box = new QLineEdit(&owner);
    owner.show();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    AccessibleEvents a11y;
    helpFrom(owner);
    ASSERT_EQ(shown().size(), 1);
    HelpWindow* w = shown().at(0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return a11y.lastFocus() != nullptr && a11y.lastFocus()->object == w; }));
    // What reaches a reader (the platform drops events of no valid interface).
    const auto told = [&] {
        QList<AccessibleEvents::Event> out;
        for (const AccessibleEvents::Event& e : a11y.events)
            if (e.id != 0)
                out << e;
        return out;
    };
    for (const AccessibleEvents::Event& e : told()) {
        if (e.object != nullptr) {
            EXPECT_NE(QAccessible::accessibleInterface(e.id), nullptr)
                << "event " << e.type << " of " << e.object->metaObject()->className();
        }
        EXPECT_FALSE(hasMark(e.inserted)) << e.inserted.toStdString();
    }

    a11y.events.clear();
    ASSERT_TRUE(w->showPage(page));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(w)->textInterface();
    QStringList inserted;
    for (const AccessibleEvents::Event& e : told())
        if (!e.inserted.isEmpty())
            inserted << e.inserted;
    EXPECT_EQ(inserted, QStringList{text->text(0, text->characterCount())});
    w->close();
}

#include "helpwindow_test.moc"
