#include "platform/desktop/helpwindow.h"

#include "platform/desktop/accessible.h"
#include "platform/desktop/onscreen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBlock>
#include <QUrl>

namespace kalnor::platform {

HelpWindow::HelpWindow(QWidget* owner) : QTextBrowser(owner) {
    // Read to screen readers as a document, line by line at a caret the keys move. Exposed before
    // anything here tells them of the window (its title), so that they never hold Qt's own
    // interface, which this replaces.
    ExposeAsDocument(this);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kHelpTitle);
    if (owner != nullptr)
        setWindowIcon(owner->windowIcon());
    // Centred over the owner as far as the screen lets it, the whole window on the screen.
    KeepOnScreen(this, owner);
    // Links are followed here, so that only those within the page stay in the window.
    setOpenLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    // About 46 characters of the body's text wide and a screen's worth of lines high; resizable.
    const QFontMetrics fm = fontMetrics();
    resize(fm.horizontalAdvance(QChar(0x3042)) * 46 + 60, fm.height() * 36);
    // The document has the window's focus, so that screen readers are told of it as the window
    // becomes active: a window without a focus widget of its own gets the keys but no focus.
    setFocus();
}

bool HelpWindow::showPage(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        LoadDocument(this, [&] { setPlainText(kHelpMissing.arg(path)); });
        setWindowTitle(kHelpTitle);
        return false;
    }
    LoadDocument(this, [&] { setSource(QUrl::fromLocalFile(path)); });
    if (!documentTitle().isEmpty())
        setWindowTitle(documentTitle());
    return true;
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if (event->key() == Qt::Key_H && (event->modifiers() & ~Qt::ShiftModifier) == 0) {
        toHeading(event->modifiers() == Qt::NoModifier);
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

bool HelpWindow::focusNextPrevChild(bool next) {
    const bool moved = QTextBrowser::focusNextPrevChild(next);
    const QTextCursor c = textCursor();
    if (moved && hasFocus() && c.hasSelection() && c.charFormat().isAnchor())
        Announce(this, kHelpLink.arg(c.selectedText().trimmed()), Notice::News);
    return moved;
}

bool HelpWindow::toHeading(bool forward) {
    const QTextBlock here = document()->findBlock(textCursor().position());
    for (QTextBlock b = forward ? here.next() : here.previous(); b.isValid();
         b = forward ? b.next() : b.previous()) {
        if (b.blockFormat().headingLevel() > 0) {
            placeCaret(b.position());
            return true;
        }
    }
    return false;
}

void HelpWindow::placeCaret(int position) {
    QTextCursor c = textCursor();
    c.setPosition(position);
    setTextCursor(c);
    ensureCursorVisible();
    const QTextBlock b = c.block();
    if (const int level = b.blockFormat().headingLevel(); level > 0)
        Announce(this, kHelpHeading.arg(b.text().trimmed()).arg(level), Notice::News);
}

void HelpWindow::followLink(const QUrl& url) {
    const QUrl target = source().resolved(url);
    if (target.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment)) {
        scrollToAnchor(target.fragment());
        // The caret follows, so that reading goes on from the place the link leads to.
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            for (auto f = b.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().anchorNames().contains(target.fragment())) {
                    placeCaret(f.fragment().position());
                    return;
                }
        return;
    }
    QDesktopServices::openUrl(target);
}

} // namespace kalnor::platform
