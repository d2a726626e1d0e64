#include "platform/desktop/helpwindow.h"

#include "platform/desktop/onscreen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

namespace kalnor::platform {

HelpWindow::HelpWindow(QWidget* owner) : QTextBrowser(owner) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kHelpTitle);
    if (owner != nullptr)
        setWindowIcon(owner->windowIcon());
    // Centred over the owner as far as the screen lets it, the whole window on the screen.
    KeepOnScreen(this, owner);
    // Links are followed here, so that only those within the page stay in the window.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    // About 46 characters of the body's text wide and a screen's worth of lines high; resizable.
    const QFontMetrics fm = fontMetrics();
    resize(fm.horizontalAdvance(QChar(0x3042)) * 46 + 60, fm.height() * 36);
}

bool HelpWindow::showPage(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        setPlainText(kHelpMissing.arg(path));
        setWindowTitle(kHelpTitle);
        return false;
    }
    setSource(QUrl::fromLocalFile(path));
    if (!documentTitle().isEmpty())
        setWindowTitle(documentTitle());
    return true;
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void HelpWindow::followLink(const QUrl& url) {
    const QUrl target = source().resolved(url);
    if (target.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment)) {
        scrollToAnchor(target.fragment());
        return;
    }
    QDesktopServices::openUrl(target);
}

} // namespace kalnor::platform
