#include "platform/desktop/qtwindowsystem.h"
#include "kalnor/buildinfo.h"

#include "platform/desktop/helpwindow.h"
#include "platform/desktop/onscreen.h"
#include "platform/desktop/pictures.h"
#include "platform/desktop/trayicon.h"
#include "platform/winapi/twips.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace kalnor::platform {

QtWindowSystem::QtWindowSystem(Activation startActivation)
    : startActivation_(std::move(startActivation)), tray_(new TrayIcon(this)) {}
QtWindowSystem::~QtWindowSystem() {
    delete help_.data(); // a help window without an owner; one with an owner has gone with it
}

bool QtWindowSystem::SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                                  unsigned uFlags) {
    if (!hWnd)
        return false;
    if (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST)
        setInFront(hWnd, hWndInsertAfter == HWND_TOPMOST);
    if (!(uFlags & SWP_NOMOVE))
        hWnd->move(X, Y);
    if (!(uFlags & SWP_NOSIZE)) {
        const int tx = TwipsPerPixelX(hWnd), ty = TwipsPerPixelY(hWnd);
        hWnd->resize(cx - kFrameWidthTwips / tx, cy - kFrameHeightTwips / ty);
    }
    // Whether the window shows is the window's own business: a window hidden in the
    // notification area stays hidden, and a shown one is neither shown afresh nor activated.
    return true;
}

// Windows keeps the windows a window owns in front of it: an owner in front takes the help window
// and the date dialog with it, open or opened later, so that they never open under it. (On X11
// only a dialog is the window manager's transient of its owner; the help window is not.)
void QtWindowSystem::setInFront(QWidget* window, bool onTop) {
    applyInFront(window, onTop);
    for (QWidget* owned : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (ownedWindow(owned))
            applyInFront(owned, onTop);
    }
    // A window it comes to own is polished before it is first shown.
    window->installEventFilter(this);
}

bool QtWindowSystem::ownedWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

bool QtWindowSystem::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildPolished && watched->isWidgetType()) {
        auto* owner = static_cast<QWidget*>(watched);
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && ownedWindow(static_cast<QWidget*>(child)))
            applyInFront(static_cast<QWidget*>(child),
                         owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    return QObject::eventFilter(watched, event);
}

void QtWindowSystem::applyInFront(QWidget* window, bool onTop) {
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // QWidget::setWindowFlags would re-create the native window, which unmaps it and maps it
    // again without the keyboard. The widget's flags are changed without telling the window
    // system, and the native window's flags in place: on X11 Qt then asks the window manager for
    // the state (_NET_WM_STATE_ABOVE through a message to the root window) and leaves the window
    // mapped, active and focused as it was; a hidden window gets the state when it is shown.
    window->overrideWindowFlags(flags);
    if (QWindow* native = window->windowHandle())
        native->setFlags(flags);
}

namespace {
// The page a help file path names beside itself: "x/kalnor.hlp" -> "x/kalnor.html".
QString pageBeside(const QFileInfo& hlp) {
    return hlp.dir().filePath(hlp.completeBaseName() + QStringLiteral(".html"));
}
} // namespace

QString QtWindowSystem::HelpPageFor(const QString& helpFile) {
    const QFileInfo hlp(helpFile);
    const QString name = hlp.completeBaseName() + QStringLiteral(".html");
    QString beside = pageBeside(hlp);
    if (QFileInfo::exists(beside))
        return beside;
    // Installed: <prefix>/bin/kalnor finds <prefix>/share/kalnor/kalnor.html.
    const QString installed =
        QDir(hlp.dir().filePath(QString::fromUtf8(buildinfo::kDataFolderFromBin)))
            .absoluteFilePath(name);
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("kalnor/") + name);
}

// The help page in the program's own help window; asked again, the same window comes to the front.
bool QtWindowSystem::WinHelpA(QWidget* hWndMain, const QString& lpHelpFile, unsigned,
                              std::uintptr_t) {
    QString page = HelpPageFor(lpHelpFile);
    const bool found = !page.isEmpty();
    if (!found) // the window says which page it looked for beside the program
        page = pageBeside(QFileInfo(lpHelpFile));
    if (!help_) {
        help_ = new HelpWindow(hWndMain);
        help_->showPage(page);
    }
    help_->setWindowState(help_->windowState() & ~Qt::WindowMinimized);
    help_->show();
    help_->raise();
    help_->activateWindow();
    return found;
}

bool QtWindowSystem::Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) {
    return tray_->Shell_NotifyIconA(dwMessage, lpData);
}

void QtWindowSystem::SetTrayMenu(std::function<QMenu*()> menu) {
    tray_->setMenu(std::move(menu));
}

bool QtWindowSystem::TrayAvailable() {
    return tray_->available();
}

bool QtWindowSystem::PrevInstance() {
    return instanceLock_.claim() == InstanceLock::Claim::OtherCopy;
}

bool QtWindowSystem::HoldsInstanceLock() {
    return instanceLock_.held();
}

bool QtWindowSystem::SummonPrevInstance(Summons command) {
    return SendSummons({command, startActivation_});
}

void QtWindowSystem::OnSummons(std::function<void(Summons)> summoned) {
    if (summons_ || !instanceLock_.held())
        return; // one listener, and only in the copy that holds the claim
    summons_ = new SummonsListener(this);
    connect(summons_, &SummonsListener::summoned, this,
            [this, summoned = std::move(summoned)](const SummonsRequest& request) {
                summonsRight_ = request.activation;
                summoned(request.command);
                summonsRight_ = {};
            });
    summons_->listen();
}

namespace {
// A message box that comes to the front with the keyboard each time it shows.
class FrontMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        raise();
        activateWindow();
    }
};
} // namespace

void QtWindowSystem::MsgBox(const QString& prompt) {
    FrontMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), prompt,
                        QMessageBox::Ok);
    // In front of every window, those kept in front of all others too (another copy's, when the
    // box says that one runs), given the keyboard, and with the program's picture, not the
    // system's default.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowIcon(Picture(QStringLiteral("kalnor")));
    KeepOnScreen(&box);
    box.exec();
}

void QtWindowSystem::AppActivate(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == title && w->isVisible()) {
            ActivateWithRight(w, summonsRight_);
            return;
        }
    }
}

QString QtWindowSystem::ClipboardGetText() {
    return QGuiApplication::clipboard()->text();
}

void QtWindowSystem::ClipboardSetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString QtWindowSystem::AppPath() {
    return QCoreApplication::applicationDirPath();
}

bool QtWindowSystem::ReportsWindowPosition() {
    // A Wayland client is never told where its window is; Qt reports a made-up place.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QtWindowSystem::End() {
    QCoreApplication::exit(0);
}

} // namespace kalnor::platform
