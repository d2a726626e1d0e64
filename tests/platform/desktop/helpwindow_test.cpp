// The help call on Qt: the page in the program's own help window, one window however often asked,
// Esc closing it, links that leave the page handed to the desktop.
#include "platform/desktop/helpwindow.h"
#include "platform/desktop/qtwindowsystem.h"

#include "accessibleevents.h"
#include "textqueries.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

TEST_F(HelpTest, AMissingPageIsSaidSo) {
    EXPECT_FALSE(help());
    ASSERT_EQ(shown().size(), 1);
    const QString text = shown().at(0)->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("見つかりません"))) << text.toStdString();
    EXPECT_TRUE(text.contains(page)) << text.toStdString();
}

} // namespace

// For a screen reader the page is a document read line by line at its caret and by its headings
// (H, Shift+H, a link within the page), its text without the document's own marks at the table's
// cells and the paragraphs' ends, and no query of it fails to return.
TEST_F(HelpTest, ScreenReadersReadADocumentLineByLineAndByHeadings) {
    writePage(QStringLiteral("<html><head><title>かるのる ヘルプ</title></head><body>"
                             "<h1>数式電卓</h1><p><a href=\"#keys\">キー操作</a></p>"
                             "<p>式を入力します。</p>"
                             "<table><tr><td>Enter</td><td>計算</td></tr>"
                             "<tr><td>Esc</td><td>消去</td></tr></table>"
                             "<h2 id=\"keys\">キー操作</h2><p>Ctrl+M でメニュー。</p>"
                             "</body></html>"));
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
    for (const QChar mark : {QChar(0xFDD0), QChar(0xFDD1), QChar(QChar::ParagraphSeparator)})
        EXPECT_FALSE(all.contains(mark)) << std::hex << static_cast<int>(mark.unicode());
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

    EXPECT_EQ(textqueries::returnsWithin(30, [&] { textqueries::askEverything(text); }), QString());
}

#include "helpwindow_test.moc"
