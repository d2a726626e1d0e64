#include "platform/desktop/accessible.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#if defined(KALNOR_ATSPI_RANGES)
#include "atspiranges.h"
#endif

namespace kalnor::platform {

namespace {

// Which interface a widget gets; kept on the widget, read by the factory.
const char* const kExposedAs = "kalnorExposedAs";
enum class Exposed {
    Frame = 1,
    NamedList = 2,
    TextBox = 3,
    Notification = 4,
    CheckItem = 5,
    OptionsMenu = 6,
    Document = 7
};
const QString kAnnouncer = QStringLiteral("kalnorAnnouncer");
// Set on a document view while LoadDocument changes its content.
const char* const kLoading = "kalnorLoading";

// Only the children that show are offered: a hidden control (a receiver of messages, a cell
// that only evaluates) is nothing a reader can reach.
class FrameInterface : public QAccessibleWidget {
public:
    explicit FrameInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> children = shown();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return static_cast<int>(shown().indexOf(c));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QAccessibleInterface* c : shown())
            if (c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    QList<QAccessibleInterface*> shown() const {
        QList<QAccessibleInterface*> children;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            const auto* w = c != nullptr ? qobject_cast<const QWidget*>(c->object()) : nullptr;
            if (c != nullptr && (w == nullptr || !w->isHidden()))
                children << c;
        }
        return children;
    }
};

class NotificationInterface : public QAccessibleWidget {
public:
    explicit NotificationInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
};

// The children's side is replaced as a whole: childCount, child and indexOfChild must agree that
// the list view is the one child, at index 0, or a client could still reach the edit or lose its
// place.
class NamedListInterface : public QAccessibleWidget {
public:
    explicit NamedListInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            const QComboBox* box = combo();
            // Takes the entry from the list, since currentText of an editable combo box would give
            // what stands in its edit. Without a chosen entry (index -1) the value is empty.
            return box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
        }
        return QAccessibleWidget::text(t); // the name is the accessible name
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c != nullptr && c->object() == combo()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override {
        if (name != showMenuAction())
            return;
        // One action both opens and closes the list; which of the two is decided by whether the
        // view is visible at that moment.
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast relies on the factory, which makes this interface only after qobject_cast has found
    // a QComboBox.
    QComboBox* combo() const { return static_cast<QComboBox*>(object()); }
};

// Where the text items of a line edit begin and end. Each query looks only at the item around
// the offset, so a client that walks a long text item by item does linear work.
class TextItems {
public:
    // Keeps a reference to the text, so the string must outlive this object; the queries below
    // hold it in a local for that reason.
    explicit TextItems(const QString& text) : t_(text), n_(static_cast<int>(text.size())) {}

    int size() const { return n_; }

    // The item holding the character at offset (0 <= offset < size).
    std::pair<int, int> at(int offset, QAccessible::TextBoundaryType type) const {
        // A surrogate pair counts as one character from either half: with a pair at 1 and 2,
        // offsets 1 and 2 both give {1, 3}. An unpaired half stands alone.
        if (type == QAccessible::CharBoundary) {
            const int start =
                offset > 0 && t_.at(offset).isLowSurrogate() && t_.at(offset - 1).isHighSurrogate()
                    ? offset - 1
                    : offset;
            const int end = start + 1 < n_ && t_.at(start).isHighSurrogate() &&
                                    t_.at(start + 1).isLowSurrogate()
                                ? start + 2
                                : start + 1;
            return {start, end};
        }
        // Sentence, line, paragraph and whole text are all the same span here.
        if (type != QAccessible::WordBoundary)
            return {0, n_};
        // Both loops stop at the latest at the text's ends, where wordStart is true. In "12 +3"
        // offset 2 walks back to 0 and on to 3, so the item is "12 " with its blank; "+" is {3, 4}
        // and "3" is {4, 5}.
        int start = offset;
        while (!wordStart(start))
            --start;
        int end = offset + 1;
        while (!wordStart(end))
            ++end;
        return {start, end};
    }

private:
    bool blank(int i) const { return t_.at(i).isSpace(); }
    // Part of a number or a word: digits, letters, the point, group commas, an exponent's sign.
    bool numberish(int i) const {
        const QChar c = t_.at(i);
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char(','))
            return true;
        // A sign belongs to the number only after a digit and an E: "1E+5" is one word, while in
        // "2+5" the sign is a word by itself.
        return (c == QLatin1Char('+') || c == QLatin1Char('-')) && i >= 2 &&
               (t_.at(i - 1) == QLatin1Char('E') || t_.at(i - 1) == QLatin1Char('e')) &&
               t_.at(i - 2).isDigit();
    }
    // The ends count as starts, which bounds the search in at. A blank never starts a word except
    // at 0, so blanks attach to the word before them and leading blanks form an item of their own.
    // The second half of a surrogate pair never starts one either, which keeps the pair together.
    bool wordStart(int i) const {
        if (i <= 0 || i >= n_)
            return true;
        if (blank(i) || (t_.at(i).isLowSurrogate() && t_.at(i - 1).isHighSurrogate()))
            return false;
        return blank(i - 1) || !numberish(i) || !numberish(i - 1);
    }

    const QString& t_;
    int n_;
};

QString spanOf(const QString& t, std::pair<int, int> span, int* startOffset, int* endOffset) {
    *startOffset = span.first;
    *endOffset = span.second;
    return t.mid(span.first, span.second - span.first);
}
QString emptyAt(int at, int* startOffset, int* endOffset) {
    *startOffset = *endOffset = at;
    return {};
}
QString noItem(int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    return {};
}

// The three text queries over a text whose items Items::at gives (for 0 <= offset < size()),
// the offset already resolved (-1 the end, -2 the caret). Each looks only at the items around
// the offset.
template <typename Items>
QString itemAt(const QString& t, const Items& items, int offset, QAccessible::TextBoundaryType type,
               int* startOffset, int* endOffset) {
    if (offset < 0 || offset > items.size())
        return noItem(startOffset, endOffset);
    if (items.size() == 0 || (offset == items.size() && type == QAccessible::CharBoundary))
        return emptyAt(offset, startOffset, endOffset);
    // At the end, the word (sentence, line) that ends there.
    return spanOf(t, items.at(std::min(offset, items.size() - 1), type), startOffset, endOffset);
}
template <typename Items>
QString itemBefore(const QString& t, const Items& items, int offset,
                   QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) {
    if (offset < 0 || offset > items.size())
        return noItem(startOffset, endOffset);
    // The item before the one at offset; for characters, the one before the offset.
    const int atStart = type == QAccessible::CharBoundary || items.size() == 0
                            ? offset
                            : items.at(std::min(offset, items.size() - 1), type).first;
    if (atStart == 0)
        return emptyAt(0, startOffset, endOffset);
    return spanOf(t, items.at(atStart - 1, type), startOffset, endOffset);
}
template <typename Items>
QString itemAfter(const QString& t, const Items& items, int offset,
                  QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) {
    if (offset < 0 || offset > items.size())
        return noItem(startOffset, endOffset);
    if (offset == items.size())
        return emptyAt(offset, startOffset, endOffset);
    const int next = items.at(offset, type).second;
    if (next == items.size())
        return emptyAt(next, startOffset, endOffset);
    return spanOf(t, items.at(next, type), startOffset, endOffset);
}

// An offset as the queries take it: -1 stands for the end of the text and -2 for the caret.
int resolved(int offset, int n, int caret) {
    if (offset == -1)
        return n;
    if (offset == -2)
        return std::min(caret, n);
    return offset;
}

// A range's ends as a client gives them, kept within the text (n characters), an end of -1
// standing for the end of the text. Nothing past this subtracts or adds a client's offsets
// unchecked.
std::pair<int, int> endsWithin(int start, int end, int n) {
    return {std::clamp(start, 0, n), end == -1 ? n : std::clamp(end, 0, n)};
}
// The part of the text the range covers: its ends within the text, in order.
std::pair<int, int> spanWithin(int start, int end, int n) {
    const auto [from, to] = endsWithin(start, end, n);
    return {std::min(from, to), std::max(from, to)};
}

// A text object of the program's own that measures a range of its text at once (offsets within
// the text, start before end), where Qt's would ask for each character.
class MeasuresRanges {
public:
    virtual QRect rangeRect(int start, int end) const = 0;

protected:
    ~MeasuresRanges() = default;
};

int measurements = 0;

// Where each offset of a one-line text lies from the text's start in a font: measured in one
// pass over the text (advances of its characters, as the box lays out digits, operators and
// letters) and kept while the text and the font stay as they were, so that a query at any
// offset, or over any range, measures nothing again.
class Advances {
public:
    // Keeping the text measured keeps its buffer from being changed in place or reused: the same
    // buffer is the same text.
    bool measures(const QString& text, const QFont& font) const {
        return measured_ && text.constData() == text_.constData() && text.size() == text_.size() &&
               font == font_;
    }
    void measure(const QString& text, const QFont& font) {
        ++measurements;
        text_ = text;
        font_ = font;
        measured_ = true;
        const int n = static_cast<int>(text.size());
        x_.assign(static_cast<std::size_t>(n) + 1, 0);
        const QFontMetricsF fm(font);
        qreal x = 0;
        for (int i = 0; i < n; ++i) {
            x_[static_cast<std::size_t>(i)] = x;
            if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                x_[static_cast<std::size_t>(i) + 1] = x; // inside the pair: its start
                x += fm.horizontalAdvance(text.mid(i, 2));
                ++i;
            } else {
                x += fm.horizontalAdvance(text.at(i));
            }
        }
        x_[static_cast<std::size_t>(n)] = x;
    }
    // From the text's start to the offset (kept within the text).
    int x(int offset) const {
        const int n = static_cast<int>(x_.size()) - 1;
        return qRound(x_[static_cast<std::size_t>(std::clamp(offset, 0, std::max(n, 0)))]);
    }

private:
    QString text_;
    QFont font_;
    bool measured_ = false;
    std::vector<qreal> x_;
};

// The caret's rectangle, which QLineEdit keeps to itself and its subclasses.
struct CaretOf : QLineEdit {
    // The member pointer is named through the subclass, which grants access to the protected
    // function, yet its type belongs to QLineEdit. So it can be called on an ordinary line edit,
    // and no CaretOf is ever made.
    static QRect rect(const QLineEdit* e) { return (e->*(&CaretOf::cursorRect))(); }
};

class TextBoxInterface : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface,
                         public MeasuresRanges {
public:
    explicit TextBoxInterface(QLineEdit* e) : QAccessibleWidget(e, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value && edit()->echoMode() == QLineEdit::Normal)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (!edit()->isReadOnly())
            edit()->setText(text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A box that hands its focus to another (its focus proxy) never has it itself.
        s.focused = QApplication::focusWidget() == edit();
        if (edit()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The text queries. Offset -1 stands for the end of the text and -2 for the caret.
    QString text(int startOffset, int endOffset) const override {
        const QString t = shown();
        const auto [start, end] = spanWithin(startOffset, endOffset, static_cast<int>(t.size()));
        return t.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override {
        edit()->setCursorPosition(std::clamp(position, 0, static_cast<int>(edit()->text().size())));
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        const QString t = shown();
        const TextItems items(t);
        return itemAt(t, items, resolved(offset, items.size(), cursorPosition()), type, startOffset,
                      endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        const QString t = shown();
        const TextItems items(t);
        return itemBefore(t, items, resolved(offset, items.size(), cursorPosition()), type,
                          startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        const QString t = shown();
        const TextItems items(t);
        return itemAfter(t, items, resolved(offset, items.size(), cursorPosition()), type,
                         startOffset, endOffset);
    }

    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    // From the start (the anchor) to the end (the caret), either way round.
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        const auto [anchor, caret] =
            endsWithin(startOffset, endOffset, static_cast<int>(edit()->text().size()));
        edit()->setSelection(anchor, caret - anchor);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int n = characterCount();
        offset = resolved(offset, n, cursorPosition());
        if (offset < 0 || offset > n) {
            *startOffset = *endOffset = -1;
        } else {
            *startOffset = 0;
            *endOffset = n;
        }
        return {};
    }
    // The character's rectangle; at the end of the text, an empty one where the next would go.
    QRect characterRect(int offset) const override {
        const QString t = shown();
        const int n = static_cast<int>(t.size());
        if (offset < 0 || offset > n)
            return {};
        return span(offset, offset < n ? TextItems(t).at(offset, QAccessible::CharBoundary).second
                                       : offset);
    }
    QRect rangeRect(int start, int end) const override { return span(start, end); }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        setCursorPosition(startIndex);
    }

    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override {
        const int at = spanWithin(offset, offset, static_cast<int>(edit()->text().size())).second;
        replaceText(at, at, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        const QString t = edit()->text();
        if (edit()->isReadOnly())
            return;
        const auto [start, end] = spanWithin(startOffset, endOffset, static_cast<int>(t.size()));
        edit()->setText(QString(t).replace(start, end - start, text));
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(object()); }
    // From the caret's rectangle and where the offsets lie from the text's start (a line edit
    // scrolls its text): one caret and the text measured once for any range.
    QRect span(int start, int end) const {
        const QString t = shown();
        if (!advances_.measures(t, edit()->font()))
            advances_.measure(t, edit()->font());
        const QRect caret = CaretOf::rect(edit());
        const int origin = caret.center().x() - advances_.x(edit()->cursorPosition());
        const int left = origin + advances_.x(start);
        return {edit()->mapToGlobal(QPoint(left, caret.top())),
                QSize(origin + advances_.x(end) - left, caret.height())};
    }

    // What a reader may read: the text itself, or nothing of a hidden one.
    QString shown() const {
        return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : QString();
    }

    mutable Advances advances_;
};

// Where the text items of a rich text document begin and end, over its plain text (where each
// paragraph's end and each table's edges are a line end, at the same offsets as the document's own
// positions): characters, words and sentences as the text's boundaries give them, a line as the
// layout wraps it (with its line end), a paragraph as a block.
class DocumentItems {
public:
    DocumentItems(const QTextDocument* doc, const QString& text)
        : doc_(doc), t_(text), n_(static_cast<int>(text.size())) {}

    int size() const { return n_; }

    std::pair<int, int> at(int offset, QAccessible::TextBoundaryType type) const {
        switch (type) {
        case QAccessible::CharBoundary:
            return bounded(QTextBoundaryFinder::Grapheme, offset);
        case QAccessible::WordBoundary:
            return bounded(QTextBoundaryFinder::Word, offset);
        case QAccessible::SentenceBoundary:
            return bounded(QTextBoundaryFinder::Sentence, offset);
        case QAccessible::ParagraphBoundary:
            return block(offset);
        case QAccessible::LineBoundary:
            return line(offset);
        default:
            return {0, n_};
        }
    }

private:
    std::pair<int, int> clipped(int start, int end, int offset) const {
        start = std::clamp(start, 0, offset);
        end = std::clamp(end, offset + 1, n_);
        return {start, end};
    }
    std::pair<int, int> bounded(QTextBoundaryFinder::BoundaryType kind, int offset) const {
        QTextBoundaryFinder finder(kind, t_);
        finder.setPosition(offset + 1);
        const int start = finder.toPreviousBoundary();
        finder.setPosition(offset);
        const int end = finder.toNextBoundary();
        return clipped(start < 0 ? 0 : start, end < 0 ? n_ : end, offset);
    }
    std::pair<int, int> block(int offset) const {
        const QTextBlock b = doc_->findBlock(offset);
        if (!b.isValid())
            return clipped(offset, offset + 1, offset);
        return clipped(b.position(), b.position() + b.length(), offset);
    }
    std::pair<int, int> line(int offset) const {
        const QTextBlock b = doc_->findBlock(offset);
        const QTextLayout* layout = b.isValid() ? b.layout() : nullptr;
        if (layout == nullptr || layout->lineCount() == 0)
            return block(offset);
        const QTextLine l = layout->lineForTextPosition(offset - b.position());
        if (!l.isValid())
            return block(offset);
        const int start = b.position() + l.textStart();
        const bool last = l.lineNumber() == layout->lineCount() - 1;
        const int end = last ? b.position() + b.length() : start + l.textLength();
        return clipped(start, end, offset);
    }

    const QTextDocument* doc_;
    const QString& t_;
    int n_;
};

// A text view's document (the help page) as a screen reader reads it: a read-only document, read
// line by line at its caret, whose text has its paragraphs' and tables' edges as line ends. Qt's
// own interface gives a text browser as a label, and its text with the document's own marks at
// the tables' cells (U+FDD0, U+FDD1) and paragraph ends (U+2029).
class DocumentInterface : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public MeasuresRanges {
public:
    explicit DocumentInterface(QTextEdit* view) : QAccessibleWidget(view, QAccessible::Document) {}
    using QAccessibleWidget::text;

    // Not while its content is being loaded, so that Qt drops the events it sends meanwhile.
    bool isValid() const override {
        return QAccessibleWidget::isValid() && !view()->property(kLoading).toBool();
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = view()->isReadOnly();
        s.editable = !view()->isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(int startOffset, int endOffset) const override {
        const QString t = plain();
        const auto [start, end] = spanWithin(startOffset, endOffset, static_cast<int>(t.size()));
        return t.mid(start, end - start);
    }
    // The plain text's length, without making it: the document's positions less its last
    // paragraph's end.
    int characterCount() const override { return view()->document()->characterCount() - 1; }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c = view()->textCursor();
        c.setPosition(std::clamp(position, 0, characterCount()));
        view()->setTextCursor(c);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        const QString t = plain();
        const DocumentItems items(view()->document(), t);
        return itemAt(t, items, resolved(offset, items.size(), cursorPosition()), type, startOffset,
                      endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        const QString t = plain();
        const DocumentItems items(view()->document(), t);
        return itemBefore(t, items, resolved(offset, items.size(), cursorPosition()), type,
                          startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        const QString t = plain();
        const DocumentItems items(view()->document(), t);
        return itemAfter(t, items, resolved(offset, items.size(), cursorPosition()), type,
                         startOffset, endOffset);
    }

    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor c = view()->textCursor();
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !c.hasSelection())
            return;
        *startOffset = c.selectionStart();
        *endOffset = c.selectionEnd();
    }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    // From the start (the anchor) to the end (the caret), either way round.
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        const auto [anchor, caret] = endsWithin(startOffset, endOffset, characterCount());
        QTextCursor c = view()->textCursor();
        c.setPosition(anchor);
        c.setPosition(caret, QTextCursor::KeepAnchor);
        view()->setTextCursor(c);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0)
            return;
        QTextCursor c = view()->textCursor();
        c.clearSelection();
        view()->setTextCursor(c);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int n = characterCount();
        offset = resolved(offset, n, cursorPosition());
        if (offset < 0 || offset > n) {
            *startOffset = *endOffset = -1;
        } else {
            *startOffset = 0;
            *endOffset = n;
        }
        return {};
    }
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset > characterCount())
            return {};
        QTextCursor c(view()->document());
        c.setPosition(offset);
        const QRect r = view()->cursorRect(c);
        return {view()->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    // The lines the range covers, each from where the range enters it to where it leaves, as the
    // document's own layout has them (each line measured once).
    QRect rangeRect(int start, int end) const override {
        const QTextDocument* doc = view()->document();
        const QPoint scrolled(view()->horizontalScrollBar()->value(),
                              view()->verticalScrollBar()->value());
        QRectF covered;
        for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end;
             b = b.next()) {
            const QTextLayout* layout = b.layout();
            // Where the view's caret rectangles put the block (its frames' offsets included).
            const QPointF origin = doc->documentLayout()->blockBoundingRect(b).topLeft();
            for (int k = 0; layout != nullptr && k < layout->lineCount(); ++k) {
                const QTextLine line = layout->lineAt(k);
                const int from = std::max(start - b.position(), line.textStart());
                const int to = std::min(end - b.position(), line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                const qreal left = line.cursorToX(from);
                covered |= QRectF(origin.x() + left, origin.y() + line.y(),
                                  line.cursorToX(to) - left, line.height());
            }
        }
        if (covered.isNull())
            return {};
        const QRect r = covered.toAlignedRect().translated(-scrolled);
        return {view()->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        return view()->cursorForPosition(view()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        setCursorPosition(startIndex);
        view()->ensureCursorVisible();
    }

private:
    QTextEdit* view() const { return static_cast<QTextEdit*>(object()); }
    // The document's positions, one a character: its own marks read as line ends.
    QString plain() const { return view()->document()->toPlainText(); }
};

// A spin box (a date picker, the calendar's year box) answers text queries through its field,
// which answers them itself: Qt's own spin box asks a line edit interface of Qt's, which never
// returns from a word asked for at the end of the text. The rest is as Qt's: the value is the
// "value" property (a date picker gives its day number there), the text the field's.
class SpinBoxInterface : public QAccessibleWidget,
                         public QAccessibleValueInterface,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface,
                         public MeasuresRanges {
public:
    explicit SpinBoxInterface(QAbstractSpinBox* box)
        : QAccessibleWidget(box, QAccessible::SpinBox) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? box()->text() : QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        switch (t) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TextInterface:
            return field() != nullptr ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
        case QAccessible::EditableTextInterface:
            return field() != nullptr ? static_cast<QAccessibleEditableTextInterface*>(this)
                                      : nullptr;
        default:
            return QAccessibleWidget::interface_cast(t);
        }
    }

    QVariant currentValue() const override { return box()->property("value"); }
    void setCurrentValue(const QVariant& value) override { box()->setProperty("value", value); }
    QVariant maximumValue() const override { return box()->property("maximum"); }
    QVariant minimumValue() const override { return box()->property("minimum"); }
    QVariant minimumStepSize() const override { return box()->property("stepSize"); }

    QString text(int startOffset, int endOffset) const override {
        return field()->text(startOffset, endOffset);
    }
    int characterCount() const override { return field()->characterCount(); }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return field()->textAtOffset(offset, type, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        return field()->textBeforeOffset(offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        return field()->textAfterOffset(offset, type, startOffset, endOffset);
    }
    int selectionCount() const override { return field()->selectionCount(); }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        field()->selection(selectionIndex, startOffset, endOffset);
    }
    void addSelection(int startOffset, int endOffset) override {
        field()->addSelection(startOffset, endOffset);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        field()->setSelection(selectionIndex, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override { field()->removeSelection(selectionIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        return field()->attributes(offset, startOffset, endOffset);
    }
    QRect characterRect(int offset) const override { return field()->characterRect(offset); }
    QRect rangeRect(int start, int end) const override {
        return TextRangeExtents(fieldInterface(), start, end);
    }
    int offsetAtPoint(const QPoint& point) const override { return field()->offsetAtPoint(point); }
    void scrollToSubstring(int startIndex, int endIndex) override {
        field()->scrollToSubstring(startIndex, endIndex);
    }

    void deleteText(int startOffset, int endOffset) override {
        editable()->deleteText(startOffset, endOffset);
    }
    void insertText(int offset, const QString& text) override {
        editable()->insertText(offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        editable()->replaceText(startOffset, endOffset, text);
    }

private:
    QAbstractSpinBox* box() const { return static_cast<QAbstractSpinBox*>(object()); }
    // The field's own interface: every line edit's is a TextBoxInterface.
    QAccessibleInterface* fieldInterface() const {
        auto* edit = box()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        return edit != nullptr ? QAccessible::queryAccessibleInterface(edit) : nullptr;
    }
    QAccessibleTextInterface* field() const {
        QAccessibleInterface* i = fieldInterface();
        return i != nullptr ? i->textInterface() : nullptr;
    }
    QAccessibleEditableTextInterface* editable() const {
        return fieldInterface()->editableTextInterface();
    }
};

// A checkable menu entry. Qt 6.4 reads every entry as a plain menu item and tells AT-SPI nothing
// of whether it can be checked (so an unchecked option sounds like a command): an option is read
// as a check box in its menu, with its state.
class CheckItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit CheckItemInterface(QAction* action) : action_(action) {}

    bool isValid() const override { return action_ != nullptr && menu() != nullptr; }
    QObject* object() const override { return action_; }
    QWindow* window() const override {
        const QMenu* m = menu();
        return m != nullptr ? m->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return withoutMnemonic(action_->text());
        case QAccessible::Description:
            return action_->statusTip();
        case QAccessible::Accelerator:
            return action_->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QMenu* m = menu();
        if (m == nullptr)
            return {};
        const QRect r = m->actionGeometry(action_);
        return {m->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const QMenu* m = menu();
        s.invisible = m == nullptr || !m->isVisible() || !action_->isVisible();
        s.disabled = !action_->isEnabled();
        s.focusable = true;
        s.focused = m != nullptr && m->activeAction() == action_;
        s.checkable = true;
        s.checked = action_->isChecked();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override {
        if (name == toggleAction() && action_->isEnabled())
            action_->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The menu the entry shows in: the one open, else the first it belongs to.
    QMenu* menu() const {
        if (action_ == nullptr)
            return nullptr;
        QMenu* first = nullptr;
        for (QObject* o : action_->associatedObjects()) {
            if (auto* m = qobject_cast<QMenu*>(o)) {
                if (m->isVisible())
                    return m;
                if (first == nullptr)
                    first = m;
            }
        }
        return first;
    }

public:
    static QString withoutMnemonic(QString text) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i) == QLatin1Char('&'))
                text.remove(i, 1); // "&&" leaves one
        return text;
    }

private:
    QPointer<QAction> action_;
};

// A menu of options, each of them a check item (Qt's own menu knows only plain items among its
// children). Its parent is the entry that opens it, as for Qt's menus.
class OptionsMenuInterface : public QAccessibleWidget {
public:
    explicit OptionsMenuInterface(QMenu* m) : QAccessibleWidget(m, QAccessible::PopupMenu) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !menu()->title().isEmpty())
            return CheckItemInterface::withoutMnemonic(menu()->title());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> entries = menu()->actions();
        return index >= 0 && index < entries.size()
                   ? QAccessible::queryAccessibleInterface(entries.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c != nullptr ? static_cast<int>(menu()->actions().indexOf(c->object())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* entry = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return entry != nullptr ? QAccessible::queryAccessibleInterface(entry) : nullptr;
    }
    QAccessibleInterface* parent() const override {
        QAction* opener = menu()->menuAction();
        for (QObject* o : opener->associatedObjects()) {
            auto* above = qobject_cast<QMenu*>(o);
            if (above == nullptr || above == menu() || !above->isVisible())
                continue;
            if (QAccessibleInterface* aboveIface = QAccessible::queryAccessibleInterface(above))
                return aboveIface->child(static_cast<int>(above->actions().indexOf(opener)));
        }
        return QAccessibleWidget::parent();
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(object()); }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object == nullptr)
        return nullptr;
    if (auto* action = qobject_cast<QAction*>(object)) {
        return action->property(kExposedAs).toInt() == static_cast<int>(Exposed::CheckItem)
                   ? new CheckItemInterface(action)
                   : nullptr;
    }
    if (!object->isWidgetType())
        return nullptr;
    const QVariant exposed = object->property(kExposedAs);
    // Every other line edit too (a picker's field, the formula cell's box), since Qt's own never
    // returns from a word asked for at the end of its text, and every spin box, which asks one.
    if (!exposed.isValid()) {
        if (auto* edit = qobject_cast<QLineEdit*>(object))
            return new TextBoxInterface(edit);
        if (auto* box = qobject_cast<QAbstractSpinBox*>(object))
            return new SpinBoxInterface(box);
        return nullptr;
    }
    switch (static_cast<Exposed>(exposed.toInt())) {
    case Exposed::Frame:
        return new FrameInterface(static_cast<QWidget*>(object));
    case Exposed::NamedList:
        if (auto* box = qobject_cast<QComboBox*>(object))
            return new NamedListInterface(box);
        return nullptr;
    case Exposed::Notification:
        return new NotificationInterface(static_cast<QWidget*>(object));
    case Exposed::TextBox:
        if (auto* edit = qobject_cast<QLineEdit*>(object))
            return new TextBoxInterface(edit);
        return nullptr;
    case Exposed::OptionsMenu:
        if (auto* menu = qobject_cast<QMenu*>(object))
            return new OptionsMenuInterface(menu);
        return nullptr;
    case Exposed::Document:
        if (auto* view = qobject_cast<QTextEdit*>(object))
            return new DocumentInterface(view);
        return nullptr;
    case Exposed::CheckItem:
        return nullptr;
    }
    return nullptr;
}

// Qt makes and keeps an interface the first time anything asks (the widget's own constructor may
// already have), so an interface made before the mark is dropped for the factory's.
template <typename Interface> void expose(QWidget* w, Exposed as) {
    QAccessible::installFactory(factory);
#if defined(KALNOR_ATSPI_RANGES)
    AnswerAtSpiRanges();
#endif
    w->setProperty(kExposedAs, static_cast<int>(as));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface != nullptr && dynamic_cast<Interface*>(iface) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Where the notification for window's text shows. Orca 43 speaks a notification inside a dialog
// after the dialog's name and role, so a dialog's goes to the window that owns it while that one
// shows.
QWidget* noticeHost(QWidget* window) {
    QWidget* host = window->window();
    while (host->parentWidget() != nullptr && host->parentWidget()->window()->isVisible()) {
        const QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(host);
        if (iface == nullptr || iface->role() != QAccessible::Dialog)
            break;
        host = host->parentWidget()->window();
    }
    return host;
}
#endif

} // namespace

void ExposeAsFrame(QWidget* window) {
    // The template argument must be the class the factory makes for this mark, or expose would
    // drop the right interface too.
    expose<FrameInterface>(window, Exposed::Frame);
}

void ExposeAsNamedList(QComboBox* box) {
    expose<NamedListInterface>(box, Exposed::NamedList);
}

void ExposeAsTextBox(QLineEdit* box) {
    expose<TextBoxInterface>(box, Exposed::TextBox);
}

QRect TextRangeExtents(QAccessibleInterface* object, int start, int end) {
    QAccessibleTextInterface* t = object != nullptr ? object->textInterface() : nullptr;
    if (t == nullptr)
        return {};
    const auto [from, to] = spanWithin(start, end, t->characterCount());
    if (from == to)
        return {};
    if (const auto* own = dynamic_cast<const MeasuresRanges*>(t))
        return own->rangeRect(from, to);
    QRect r; // another's: its characters one by one, within its text
    for (int i = from; i < to; ++i)
        r |= t->characterRect(i);
    return r;
}

int TextMeasurements() {
    return measurements;
}

void ExposeAsDocument(QTextEdit* view) {
    expose<DocumentInterface>(view, Exposed::Document);
}

void LoadDocument(QTextEdit* view, const std::function<void()>& load) {
    const bool told = QAccessible::isActive() && view->isVisible();
    const QString before = told ? view->document()->toPlainText() : QString();
    view->setProperty(kLoading, true);
    load();
    view->setProperty(kLoading, false);
    if (!told)
        return;
    QAccessibleTextUpdateEvent changed(view, 0, before, view->document()->toPlainText());
    QAccessible::updateAccessibility(&changed);
    QAccessibleTextCursorEvent caret(view, view->textCursor().position());
    QAccessible::updateAccessibility(&caret);
}

void ExposeAsOptionsMenu(QMenu* menu) {
    expose<OptionsMenuInterface>(menu, Exposed::OptionsMenu);
    for (QAction* option : menu->actions()) {
        option->setProperty(kExposedAs, static_cast<int>(Exposed::CheckItem));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(option);
        if (iface != nullptr && dynamic_cast<CheckItemInterface*>(iface) == nullptr)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

void FocusCurrentItem(QAbstractItemView* list) {
    const QModelIndex current = list->currentIndex();
    if (!QAccessible::isActive() || !list->hasFocus() || !current.isValid())
        return;
    QAccessibleEvent event(list, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}

void Announce(QWidget* window, const QString& text, Notice kind) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt sends AT-SPI's announcement, which newer Orca speaks (and which speaks no notification
    // as it appears).
    Q_UNUSED(kind);
    QAccessibleAnnouncementEvent event(window, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
#else
    RaiseNotification(window->window()->internalWinId(), text, kind);
    window = noticeHost(window);
    auto* notice = window->findChild<QWidget*>(kAnnouncer, Qt::FindDirectChildrenOnly);
    if (notice == nullptr) {
        notice = new QWidget(window);
        notice->setObjectName(kAnnouncer);
        notice->setFocusPolicy(Qt::NoFocus);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setGeometry(0, 0, 0, 0);
        expose<NotificationInterface>(notice, Exposed::Notification);
    }
    // Shown and at once hidden again: a notification left showing would be announced anew
    // whenever its window shows again (back from the tray).
    notice->setAccessibleName(text);
    notice->show();
    notice->hide();
#endif
}

} // namespace kalnor::platform
