#include "platform/desktop/accessible.h"

#include "accessibleevents.h"
#include "textqueries.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <climits>
#include <utility>
#include <vector>

#ifdef _WIN32
namespace {
// No SIGALRM: the test runner's timeout ends a query that never returns.
void alarm(unsigned) {}
} // namespace
#endif

using kalnor::platform::Announce;
using kalnor::platform::ExposeAsFrame;
using kalnor::platform::ExposeAsTextBox;

namespace {

const QString kLong = QStringLiteral("(12.5+3)*4^2/-7 ").repeated(200) + QStringLiteral("1E+20");

QStringList texts() {
    return {QString(),
            QStringLiteral("7"),
            QStringLiteral("3.25"),
            QStringLiteral("12+34"),
            QStringLiteral("1,234.5"),
            QStringLiteral("Error       "),
            QStringLiteral("-1.5E-07"),
            kLong};
}

using textqueries::ask;
using textqueries::Item;
using textqueries::kBoundaries;
using textqueries::Query;

class TextBox : public ::testing::Test {
protected:
    // A query that never returns ends the test (SIGALRM) rather than blocking the run.
    void SetUp() override {
        alarm(120);
        box = new QLineEdit(&window);
        ExposeAsTextBox(box);
    }
    void TearDown() override { alarm(0); }
    QAccessibleTextInterface* text(const QString& s) {
        box->setText(s);
        return QAccessible::queryAccessibleInterface(box)->textInterface();
    }
    // The items of a type from the start to the end, walked with "after".
    std::vector<Item> items(QAccessibleTextInterface* t, QAccessible::TextBoundaryType type) {
        std::vector<Item> all;
        Item i = ask(t, Query::At, 0, type);
        while (!i.text.isEmpty() && all.size() < 100000) {
            all.push_back(i);
            i = ask(t, Query::After, i.start, type);
        }
        return all;
    }

    QWidget window;
    QLineEdit* box = nullptr;
};

// Every query, every boundary, every offset from -2 to one past the end, and every call that
// takes a range with the ranges a client may give: a query that never returns (or a sanitizer's
// abort) ends the child that asks, which the test sees as a failure instead of hanging itself.
TEST_F(TextBox, EveryQueryReturns) {
    EXPECT_EQ(textqueries::returnsWithin(30,
                                         [this] {
                                             for (const QString& s : texts()) {
                                                 textqueries::askEverything(text(s));
                                                 textqueries::askRanges(
                                                     QAccessible::queryAccessibleInterface(box));
                                             }
                                         }),
              QString());
}

// A range is the part of the text it covers, whatever its ends: read, measured (as the union of
// its characters' rectangles), selected and replaced as that part.
TEST_F(TextBox, RangesAreKeptWithinTheText) {
    const QString s = QStringLiteral("12+34");
    struct Case {
        int start, end;
        int from, to; // the part of the text covered
    };
    const Case cases[] = {
        {0, INT_MAX, 0, 5},
        {0, -1, 0, 5},
        {INT_MIN, -1, 0, 5},
        {INT_MIN, 2, 0, 2},
        {4, 1, 1, 4},
        {INT_MAX, INT_MIN, 0, 5},
        {1, 3, 1, 3},
        {INT_MAX, INT_MAX, 5, 5},
        {INT_MIN, INT_MIN, 0, 0},
        {6, 9, 5, 5},
    };
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        QAccessibleInterface* iface = (text(s), QAccessible::queryAccessibleInterface(box));
        QAccessibleTextInterface* t = iface->textInterface();
        EXPECT_EQ(t->text(c.start, c.end), s.mid(c.from, c.to - c.from));
        QRect characters;
        for (int i = c.from; i < c.to; ++i)
            characters |= t->characterRect(i);
        EXPECT_EQ(kalnor::platform::TextRangeExtents(iface, c.start, c.end), characters);
        t->setSelection(0, c.start, c.end);
        EXPECT_EQ(box->selectedText(), s.mid(c.from, c.to - c.from));
        iface->editableTextInterface()->replaceText(c.start, c.end, QStringLiteral("x"));
        EXPECT_EQ(box->text(), QString(s).replace(c.from, c.to - c.from, QStringLiteral("x")));
    }
    for (int offset : {INT_MIN, -2, 6, INT_MAX})
        EXPECT_TRUE(text(s)->characterRect(offset).isNull()) << offset;
    // An insertion goes where the offset is kept to: the start, or the end.
    QAccessibleInterface* iface = (text(s), QAccessible::queryAccessibleInterface(box));
    iface->editableTextInterface()->insertText(INT_MIN, QStringLiteral("("));
    iface->editableTextInterface()->insertText(INT_MAX, QStringLiteral(")"));
    iface->editableTextInterface()->insertText(-1, QStringLiteral("*2"));
    EXPECT_EQ(box->text(), QStringLiteral("(12+34)*2"));
}

// The box's text is measured once for each text and font, however many offsets and ranges are
// asked, so that a whole-range query over a long text costs one pass over it.
TEST_F(TextBox, MeasuresATextOnceForAllItsQueries) {
    window.show();
    box->setMaxLength(200000); // as the expression box takes a long paste
    const QString s = QStringLiteral("1") + QStringLiteral("+1").repeated(50000);
    QAccessibleInterface* iface = (text(s), QAccessible::queryAccessibleInterface(box));
    QAccessibleTextInterface* t = iface->textInterface();
    ASSERT_EQ(t->characterCount(), 100001);
    const int before = kalnor::platform::TextMeasurements();
    const QRect whole = kalnor::platform::TextRangeExtents(iface, 0, INT_MAX);
    EXPECT_EQ(kalnor::platform::TextMeasurements(), before + 1);
    EXPECT_EQ(whole.left(), t->characterRect(0).left());
    EXPECT_EQ(whole.right(), t->characterRect(100001).right());
    for (int offset = 0; offset <= 100001; offset += 997)
        t->characterRect(offset);
    kalnor::platform::TextRangeExtents(iface, INT_MIN, -1);
    EXPECT_EQ(kalnor::platform::TextMeasurements(), before + 1) << "the same text";
    box->setText(s + QStringLiteral("+1"));
    kalnor::platform::TextRangeExtents(iface, 0, -1);
    QFont bigger = box->font();
    bigger.setPointSize(bigger.pointSize() * 2);
    box->setFont(bigger);
    const QRect wider = kalnor::platform::TextRangeExtents(iface, 0, -1);
    EXPECT_EQ(kalnor::platform::TextMeasurements(), before + 3) << "a new text, a new font";
    EXPECT_GT(wider.width(), whole.width());
}

// What each query answers is one piece of the text, and the pieces fit together.
TEST_F(TextBox, ItemsCoverTheTextAndAgreeWithEachOther) {
    for (const QString& s : texts()) {
        QAccessibleTextInterface* t = text(s);
        const int n = static_cast<int>(s.size());
        for (QAccessible::TextBoundaryType type : kBoundaries) {
            SCOPED_TRACE(testing::Message() << "text '" << s.left(20).toStdString() << "' (" << n
                                            << ") boundary " << type);
            for (int offset = 0; offset <= n; ++offset) {
                for (Query q : {Query::At, Query::Before, Query::After}) {
                    const Item i = ask(t, q, offset, type);
                    ASSERT_TRUE(0 <= i.start && i.start <= i.end && i.end <= n)
                        << "offset " << offset << ": " << i.start << ".." << i.end;
                    ASSERT_EQ(i.text, s.mid(i.start, i.end - i.start)) << "offset " << offset;
                }
                const Item at = ask(t, Query::At, offset, type);
                if (offset < n) {
                    ASSERT_TRUE(at.start <= offset && offset < at.end) << "offset " << offset;
                } else if (type == QAccessible::CharBoundary || n == 0) {
                    ASSERT_TRUE(at.text.isEmpty() && at.start == n) << "no character at the end";
                } else {
                    ASSERT_EQ(at.end, n) << "at the end, the item that ends there";
                }
            }
            // Walked with "after", the items tile the text; "before" walks them back.
            const std::vector<Item> all = items(t, type);
            int expectedStart = 0;
            for (std::size_t k = 0; k < all.size(); ++k) {
                ASSERT_EQ(all[k].start, expectedStart);
                expectedStart = all[k].end;
                if (k > 0) {
                    const Item before = ask(t, Query::Before, all[k].start, type);
                    ASSERT_EQ(before.start, all[k - 1].start);
                    ASSERT_EQ(before.end, all[k - 1].end);
                }
            }
            ASSERT_EQ(expectedStart, n);
            // The special offsets: -1 is the end, -2 the caret.
            box->setCursorPosition(n / 2);
            const Item end = ask(t, Query::At, -1, type);
            const Item atEnd = ask(t, Query::At, n, type);
            EXPECT_EQ(end.start, atEnd.start);
            EXPECT_EQ(end.end, atEnd.end);
            const Item caret = ask(t, Query::At, -2, type);
            const Item atCaret = ask(t, Query::At, n / 2, type);
            EXPECT_EQ(caret.start, atCaret.start);
            EXPECT_EQ(caret.end, atCaret.end);
        }
    }
}

// A number is one word, so a screen reader reads it whole; an operator is a word of its own.
TEST_F(TextBox, NumbersAreWholeWords) {
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("3.25"), {QStringLiteral("3.25")}},
        {QStringLiteral("1.5"), {QStringLiteral("1.5")}},
        {QStringLiteral("12+34"),
         {QStringLiteral("12"), QStringLiteral("+"), QStringLiteral("34")}},
        {QStringLiteral("(1+2)*-3"),
         {QStringLiteral("("), QStringLiteral("1"), QStringLiteral("+"), QStringLiteral("2"),
          QStringLiteral(")"), QStringLiteral("*"), QStringLiteral("-"), QStringLiteral("3")}},
        {QStringLiteral("1,234,567.25"), {QStringLiteral("1,234,567.25")}},
        {QStringLiteral("-1.5E-07"), {QStringLiteral("-"), QStringLiteral("1.5E-07")}},
        {QStringLiteral("1E+20"), {QStringLiteral("1E+20")}},
        {QStringLiteral("2+E-1"),
         {QStringLiteral("2"), QStringLiteral("+"), QStringLiteral("E"), QStringLiteral("-"),
          QStringLiteral("1")}},
        {QStringLiteral("Error       "), {QStringLiteral("Error       ")}},
    };
    for (const auto& [s, words] : cases) {
        QAccessibleTextInterface* t = text(s);
        QStringList got;
        for (const Item& i : items(t, QAccessible::WordBoundary))
            got << i.text;
        EXPECT_EQ(got, words) << s.toStdString();
        // The caret at the end (where typing leaves it) reads the last word whole.
        int start = 0, end = 0;
        EXPECT_EQ(
            t->textAtOffset(static_cast<int>(s.size()), QAccessible::WordBoundary, &start, &end),
            words.last())
            << s.toStdString();
        // A line is the whole text, wherever it is asked for.
        EXPECT_EQ(
            t->textAtOffset(static_cast<int>(s.size()), QAccessible::LineBoundary, &start, &end),
            s);
    }
}

TEST_F(TextBox, OffsetsOutsideTheTextAreRefused) {
    QAccessibleTextInterface* t = text(QStringLiteral("12"));
    for (int offset : {-3, 3, 100}) {
        const Item i = ask(t, Query::At, offset, QAccessible::WordBoundary);
        EXPECT_TRUE(i.text.isEmpty() && i.start == -1 && i.end == -1) << offset;
    }
    EXPECT_EQ(t->text(0, -1), QStringLiteral("12"));
    EXPECT_EQ(t->text(1, 2), QStringLiteral("2"));
}

// The box is still read, edited and selected as before.
TEST_F(TextBox, KeepsWhatALineEditOffers) {
    QAccessibleInterface* iface =
        (text(QStringLiteral("1+2")), QAccessible::queryAccessibleInterface(box));
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("1+2"));
    EXPECT_TRUE(iface->state().editable);
    iface->editableTextInterface()->insertText(3, QStringLiteral("*3"));
    EXPECT_EQ(box->text(), QStringLiteral("1+2*3"));
    iface->textInterface()->setSelection(0, 2, 5);
    EXPECT_EQ(box->selectedText(), QStringLiteral("2*3"));
    int start = 0, end = 0;
    iface->textInterface()->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 5));
    box->setReadOnly(true);
    EXPECT_TRUE(iface->state().readOnly);
    iface->editableTextInterface()->deleteText(0, 5);
    EXPECT_EQ(box->text(), QStringLiteral("1+2*3")) << "a read-only box is not edited";
}

// Each call announces its text, even when the text repeats; nothing is seen and nothing takes the
// window's focus, and a window shown anew (back from the tray) announces nothing old.
TEST(Announcement, AnnouncesEachCallOnce) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    AccessibleEvents a11y;
    Announce(&window, QStringLiteral("3.25"), kalnor::platform::Notice::Result);
    Announce(&window, QStringLiteral("3.25"), kalnor::platform::Notice::Result);
    EXPECT_EQ(a11y.announced(), QStringList(2, QStringLiteral("3.25")));
    EXPECT_EQ(window.focusWidget(), edit);
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    EXPECT_LE(children.size(), 2) << "at most one child more, reused";
    for (const QWidget* w : children)
        EXPECT_TRUE(w == edit || !w->isVisible() || w->size().isEmpty()) << "never seen";
    window.hide();
    window.show();
    EXPECT_EQ(a11y.announced().size(), 2);
}

// Orca 43 reads a notification inside a dialog after the dialog's name and role, at every change:
// a dialog's announcement is shown in the frame that owns it while that frame shows, and in the
// dialog itself otherwise. (From Qt 6.8 an announcement is no object of its own.)
TEST(Announcement, ADialogsAnnouncementIsNotReadAsPartOfTheDialog) {
    QWidget owner;
    ExposeAsFrame(&owner);
    owner.show();
    QDialog dialog(&owner);
    dialog.show();
    AccessibleEvents a11y;
    Announce(&dialog, QStringLiteral("令和9年1月4日"), kalnor::platform::Notice::News);
    Announce(&dialog, QStringLiteral("令和9年1月5日"), kalnor::platform::Notice::News);
    owner.hide();
    Announce(&dialog, QStringLiteral("令和9年1月6日"), kalnor::platform::Notice::News);
    EXPECT_EQ(a11y.announced(),
              (QStringList{QStringLiteral("令和9年1月4日"), QStringLiteral("令和9年1月5日"),
                           QStringLiteral("令和9年1月6日")}));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QList<QWidget*> shownIn;
    for (const AccessibleEvents::Event& e : a11y.events)
        if (!e.announced.isEmpty())
            shownIn << static_cast<QWidget*>(e.object.data())->window();
    EXPECT_EQ(shownIn, (QList<QWidget*>{&owner, &owner, &dialog}));
#endif
}

} // namespace
