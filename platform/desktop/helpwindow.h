#pragma once
// The program's help page in a window of its own, so that help opens on a desktop without a
// browser. Links within the page move in it; a link that leaves the page goes to the desktop's
// opener. Esc closes the window.
#include <QTextBrowser>

class QUrl;

namespace kalnor::platform {

inline const QString kHelpTitle = QStringLiteral("ヘルプ");
inline const QString kHelpMissing = QStringLiteral("ヘルプのページ %1 が見つかりません。");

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

private:
    void followLink(const QUrl& url);
};

} // namespace kalnor::platform
