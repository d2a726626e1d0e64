// Start-up, the settings file, the notification icon and the ways the program hides or ends.
#include "calculator/form1.h"

#include "calculator/placement.h"
#include "calculator/settingsplace.h"
#include "calculator/settingssaver.h"
#include "cell/numtextbox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

namespace kalnor {
namespace {

// Said on stderr when a save fails, so that it is never lost without a word.
const QString kCannotSave = QStringLiteral("kalnor: 設定を保存できません: %1\n");

// A saved edge as whole twips; nothing when it lies beyond int, where no screen can be.
std::optional<int> twipsPosition(double v) {
    if (!(v >= INT_MIN && v <= INT_MAX))
        return std::nullopt;
    return static_cast<int>(v);
}

} // namespace

bool Form1::Form_Load(std::optional<platform::Summons> asked) {
    if (ws_.PrevInstance()) {
        if (!asked || !ws_.SummonPrevInstance(*asked))
            ws_.MsgBox(kAlreadyRunning);
        return false;
    }
    ws_.OnSummons([this](platform::Summons command) { summoned(command); });
    twips_ = platform::TwipsGeometry::Of(this);
    IniRead();

    TrayIconData.cbSize = platform::kNotifyIconDataSize;
    TrayIconData.hWnd = picRespond;
    TrayIconData.uID = 0;
    TrayIconData.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
    TrayIconData.uCallbackMessage = platform::WM_MOUSEMOVE;
    TrayIconData.hIcon = windowIcon();
    const QByteArray tip = kCaption.toUtf8();
    TrayIconData.szTip.fill('\0');
    std::memcpy(TrayIconData.szTip.data(), tip.constData(),
                std::min<size_t>(tip.size(), TrayIconData.szTip.size() - 1));
    ws_.SetTrayMenu([this] { return PopupMenu(); });
    ws_.Shell_NotifyIconA(platform::NIM_ADD, TrayIconData);

    show();
    NumTextBox1->setText(kEngineZero);
    Text1->setFocus();
    SetHeightTwips(kFormHeightTwips);
    applyInFront();
    if (!mnu23->isChecked())
        Text1->setFocus();
    // Without a notification area a hidden window could never be brought back.
    if (mnu21->isChecked() && ws_.TrayAvailable() && !asked) {
        Text1->setFocus();
        hide();
    }
    return true;
}

void Form1::centre() {
    twips_.centre(this, QSize(WidthTwips(), kFormHeightTwips));
}

// The position and the options as the settings file holds them.
IniSettings Form1::currentSettings() const {
    IniSettings s;
    s.Top = TopTwips();
    s.Left = LeftTwips();
    s.mnu21 = mnu21->isChecked();
    s.mnu22 = mnu22->isChecked();
    s.mnu23 = mnu23->isChecked();
    s.mnu24 = mnu24->isChecked();
    s.mnu25 = mnu25->isChecked();
    return s;
}

void Form1::IniRead() {
    IniSettings s = currentSettings();
    const QString& path = settingsPlace_.read();
    if (FileExists(path) && ReadSettingsFile(path, s)) {
        mnu21->setChecked(s.mnu21);
        mnu22->setChecked(s.mnu22);
        mnu23->setChecked(s.mnu23);
        mnu24->setChecked(s.mnu24);
        mnu25->setChecked(s.mnu25);
        const std::optional<int> left = twipsPosition(s.Left), top = twipsPosition(s.Top);
        if (left && top) {
            MoveTwips(*left, *top);
            keepOnScreen();
        } else {
            centre();
        }
    } else {
        centre();
    }
    saver_->begin(currentSettings());
}

void Form1::settingsChanged() {
    saver_->change(currentSettings());
}

void Form1::keepOnScreen() {
    // A position saved on a smaller screen, at another scale or on a monitor since removed
    // would leave part of the window out of reach: it moves just far enough to show whole.
    QList<QRect> screens;
    for (const QScreen* sc : QGuiApplication::screens())
        screens.append(sc->availableGeometry());
    const std::optional<QPoint> place = PlaceOnScreens(
        screens, pos(), QSize(WidthTwips() / twips_.perPixelX, HeightTwips() / twips_.perPixelY));
    if (!place)
        centre();
    else if (*place != pos())
        move(*place);
}

void Form1::IniWrite() {
    const IniSettings s = saver_->toWrite(currentSettings());
    // What killed writes left goes with the first save, not at start: the window need not wait
    // for a folder listing only a write needs. Only the copy holding the lock may tidy.
    const bool written = settingsPlace_.Save(s, ws_.HoldsInstanceLock());
    saver_->saveMade(s, written);
    lastSaveFailed_ = !written;
    if (!written)
        std::fputs(kCannotSave.arg(settingsPlace_.write()).toLocal8Bit().constData(), stderr);
}

void Form1::saveRested() {
    IniWrite();
    tellIfUnsaved();
}

void Form1::tellIfUnsaved() {
    // A program started from the desktop has no terminal: stderr alone would say it to nobody.
    if (!lastSaveFailed_ || toldUnsaved_)
        return;
    toldUnsaved_ = true;
    ws_.MsgBox(kSettingsNotSaved.arg(settingsPlace_.unwritten().join(u'\n')));
}

void Form1::Form_QueryUnload(bool& Cancel, CloseReason UnloadMode) {
    IniWrite();
    if (UnloadMode == CloseReason::AppWindows) {
        ws_.End();
        return;
    }
    tellIfUnsaved();
    // Resident in the notification area, if there is one to come back from.
    if (mnu22->isChecked() && ws_.TrayAvailable()) {
        ws_.Shell_NotifyIconA(platform::NIM_ADD, TrayIconData);
        hide();
        Cancel = true;
        return;
    }
    ws_.Shell_NotifyIconA(platform::NIM_DELETE, TrayIconData);
    ws_.End();
}

void Form1::SessionEnding() {
    bool cancel = false;
    Form_QueryUnload(cancel, CloseReason::AppWindows);
}

void Form1::mnu11_Click() {
    close();
}

void Form1::mnu12_Click() {
    ws_.Shell_NotifyIconA(platform::NIM_DELETE, TrayIconData);
    if (!isVisible()) {
        IniWrite();
        tellIfUnsaved();
        ws_.End();
    }
}

void Form1::summoned(platform::Summons command) {
    if (command == platform::Summons::Toggle && isVisible() && !isMinimized() && isActiveWindow()) {
        if (ws_.TrayAvailable()) {
            ws_.Shell_NotifyIconA(platform::NIM_ADD, TrayIconData);
            hide();
        } else {
            showMinimized();
        }
        return;
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    ws_.AppActivate(kCaption);
    Text1->setFocus();
    Text1->selectAll();
}

void Form1::picRespond_MouseMove(int, int, float X, float) {
    switch (static_cast<int>(X)) {
    case platform::WM_LBUTTONDOWN:
        show();
        ws_.AppActivate(kCaption);
        break;
    case platform::WM_RBUTTONDOWN:
        PopupMenu()->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

} // namespace kalnor
