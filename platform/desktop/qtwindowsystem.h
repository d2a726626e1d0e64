#pragma once
// The desktop services on Qt: the in-front state of the native window, the notification icon
// (trayicon.h), the single-instance lock (instancelock.h) and a later start's summons to the
// running copy (summons.h), QMessageBox, the clipboard and a help window of the program's own.
#include "platform/os/instancelock.h"
#include "platform/os/summons.h"
#include "platform/winapi/windowsystem.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace kalnor::platform {

class HelpWindow;
class TrayIcon;

// A QObject of its own: it owns the notification icon and watches the windows it keeps in front.
class QtWindowSystem : public QObject, public WindowSystem {
    Q_OBJECT
public:
    // startActivation: this start's right to activate a window (ActivationOfThisStart, read
    // before Qt starts), handed on by SummonPrevInstance.
    explicit QtWindowSystem(Activation startActivation = {});
    ~QtWindowSystem() override;

    bool SetWindowPos(QWidget* hWnd, int hWndInsertAfter, int X, int Y, int cx, int cy,
                      unsigned uFlags) override;
    bool WinHelpA(QWidget* hWndMain, const QString& lpHelpFile, unsigned uCommand,
                  std::uintptr_t dwData) override;
    bool Shell_NotifyIconA(unsigned dwMessage, const NOTIFYICONDATA& lpData) override;
    void SetTrayMenu(std::function<QMenu*()> menu) override;
    bool TrayAvailable() override;
    bool PrevInstance() override;
    bool HoldsInstanceLock() override;
    bool SummonPrevInstance(Summons command) override;
    void OnSummons(std::function<void(Summons)> summoned) override;
    void MsgBox(const QString& prompt) override;
    void AppActivate(const QString& title) override;
    QString ClipboardGetText() override;
    void ClipboardSetText(const QString& text) override;
    bool ReportsWindowPosition() override;
    QString AppPath() override;
    void End() override;

    // The help page for a help file path: "x/kalnor.hlp" -> "x/kalnor.html" when it exists,
    // else the installed copy; empty when there is none.
    static QString HelpPageFor(const QString& helpFile);

protected:
    // A window put in front: the windows it comes to own go in front with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setInFront(QWidget* window, bool onTop); // with the windows it owns
    void applyInFront(QWidget* window, bool onTop);
    static bool ownedWindow(const QWidget* w); // a window of its own with an owner, no pop-up

    InstanceLock instanceLock_;
    Activation startActivation_;
    SummonsListener* summons_ = nullptr; // a child, once listening
    Activation summonsRight_;            // the right of the summons being answered
    QPointer<HelpWindow> help_;          // the one help window, while it is open
    TrayIcon* tray_;                     // a child
};

} // namespace kalnor::platform
