/*
 * Stands in for the desktop in tests without touching the real one. Requests such as moving the
 * window, showing help or ending append a text to one shared list, so a test can check their order
 * across methods; details go to separate fields. Queries, clipboard access and the two handler
 * setters add nothing to that list. A test sets the answer fields beforehand and calls the stored
 * handlers itself to play the desktop's part.
 */
#pragma once
// A WindowSystem that records what the window asks of the desktop, and answers as the test set it.
#include "platform/os/summons.h"
#include "platform/winapi/windowsystem.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

struct RecordingWindowSystem : kalnor::platform::WindowSystem {
    QStringList calls; // one line per call, in order

    struct Pos {
        int insertAfter, x, y, cx, cy;
        unsigned flags;
    };
    // Grows with each SetWindowPos, whereas the help and tray fields below keep just the latest
    // call's data.
    QList<Pos> positions;
    QString helpFile;
    unsigned helpCommand = 0;
    kalnor::platform::NOTIFYICONDATA lastTray;
    bool trayShown = false;
    bool otherCopyRunning = false;
    bool trayAvailable = true;
    QString clipboard;
    QString appPath;
    int ended = 0;

    bool SetWindowPos(QWidget*, int after, int x, int y, int cx, int cy, unsigned f) override {
        positions.push_back({after, x, y, cx, cy, f});
        // Only the insert-after value enters the text: -1 gives "SetWindowPos -1". Coordinates and
        // flags must be checked in positions.
        calls << QStringLiteral("SetWindowPos %1").arg(after);
        return true;
    }
    bool WinHelpA(QWidget*, const QString& file, unsigned command, std::uintptr_t) override {
        helpFile = file;
        helpCommand = command;
        calls << QStringLiteral("WinHelpA");
        return true;
    }
    bool Shell_NotifyIconA(unsigned message,
                           const kalnor::platform::NOTIFYICONDATA& data) override {
        lastTray = data;
        calls << (message == kalnor::platform::NIM_ADD ? QStringLiteral("NIM_ADD")
                                                       : QStringLiteral("NIM_DELETE"));
        // Any message other than NIM_ADD counts as a removal, here and in the logged text.
        trayShown = message == kalnor::platform::NIM_ADD;
        return true;
    }
    std::function<QMenu*()> trayMenu; // the menu for a notification area that draws it
    void SetTrayMenu(std::function<QMenu*()> menu) override { trayMenu = std::move(menu); }
    bool TrayAvailable() override { return trayAvailable; }
    bool PrevInstance() override { return otherCopyRunning; }
    bool holdsLock = true;
    // Setting otherCopyRunning alone makes this false, though holdsLock starts true; clearing
    // holdsLock alone gives a start with neither lock nor other copy.
    bool HoldsInstanceLock() override { return holdsLock && !otherCopyRunning; }
    bool reportsPosition = true;
    bool ReportsWindowPosition() override { return reportsPosition; }
    bool summonsTaken = true; // whether a running copy takes this start's command
    std::function<void(kalnor::platform::Summons)> summoned; // the window's, once it listens
    bool SummonPrevInstance(kalnor::platform::Summons command) override {
        calls << (command == kalnor::platform::Summons::Toggle ? QStringLiteral("Summon toggle")
                                                               : QStringLiteral("Summon show"));
        // The attempt is logged even when the answer is false.
        return summonsTaken;
    }
    void OnSummons(std::function<void(kalnor::platform::Summons)> f) override {
        // Empty until the window registers; calling an empty std::function throws.
        summoned = std::move(f);
    }
    void MsgBox(const QString& prompt) override { calls << QStringLiteral("MsgBox ") + prompt; }
    void AppActivate(const QString& title) override {
        calls << QStringLiteral("AppActivate ") + title;
    }
    QString ClipboardGetText() override { return clipboard; }
    void ClipboardSetText(const QString& text) override { clipboard = text; }
    QString AppPath() override { return appPath; }
    // Returns to the caller, so code after it still runs; the counter exposes repeated calls.
    void End() override {
        ++ended;
        calls << QStringLiteral("End");
    }
};
