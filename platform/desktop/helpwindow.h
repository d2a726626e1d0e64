#pragma once
// The program's help page in a window of its own, so that help opens on a desktop without a
// browser. Links within the page move in it; a link that leaves the page goes to the desktop's
// opener. Esc closes the window. For screen readers it is a document with a caret that the arrows
// move line by line; H and Shift+H go to the next and the previous heading, and a link within the
// page to its heading, each heading said as it is reached; Tab goes from link to link.
#include <QTextBrowser>

class QUrl;

namespace kalnor::platform {

inline const QString kHelpTitle = QStringLiteral("ヘルプ");
inline const QString kHelpMissing = QStringLiteral("ヘルプのページ %1 が見つかりません。");
// A heading as screen readers hear it when the caret reaches it: its text, then its level; a link
// as Tab reaches it.
inline const QString kHelpHeading = QStringLiteral("%1、見出し%2");
inline const QString kHelpLink = QStringLiteral("%1、リンク");

class HelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    // A top-level window owned by owner (none: by the caller); deletes itself when closed. It
    // opens centred over its owner, moved only as far as it takes to show whole on one screen.
    explicit HelpWindow(QWidget* owner = nullptr);

    // Shows the page file; when it cannot be read, says so and names it. False then.
    bool showPage(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go from link to link, each said as it is reached.
    bool focusNextPrevChild(bool next) override;

private:
    void followLink(const QUrl& url);
    // The caret to the heading that starts at or after (before) it; false when there is none.
    bool toHeading(bool forward);
    // The caret to position; a heading there is said.
    void placeCaret(int position);
};

} // namespace kalnor::platform
