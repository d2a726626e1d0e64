#pragma once
// SettingsSaver: when the window's settings are saved, and what is written. A change of an
// option or of the position is saved once nothing has changed for a moment (a move has ended by
// then), so an abrupt end loses at most that moment; a change undone before then is none, and
// while nothing is unsaved no timer runs. Where the platform never tells a window where it is
// (Wayland), what it reports is no position: the one the window was given at start is written.
//
// The window feeds it what it now holds at each change and writes the file itself (IniWrite),
// when told to and whenever it must (the close, the end of the session).
#include "calculator/settings.h"

#include <QObject>

#include <chrono>
#include <optional>

class QTimer;

namespace kalnor {

// How long the options and the position stay unchanged before they are saved.
inline constexpr std::chrono::milliseconds kSaveAfter{500};

class SettingsSaver : public QObject {
    Q_OBJECT
public:
    // reportsPosition: whether the window's reported position is where it really is.
    explicit SettingsSaver(bool reportsPosition, std::chrono::milliseconds rest = kSaveAfter,
                           QObject* parent = nullptr);

    // Start-up has read the file and placed the window, which now holds `now`: this is what the
    // file is taken to hold. Changes before it are not counted.
    void begin(const IniSettings& now);
    // An option or the position changed, and the window now holds `now`: saved once it rests,
    // unless it is what the file holds. Each change restarts the wait.
    void change(const IniSettings& now);
    // What a save writes while the window holds `now`.
    IniSettings toWrite(const IniSettings& now) const;
    // A save of `s` (from toWrite) was made, and `written` says whether it reached the file: from
    // then on changes are measured against what the file holds. Nothing waits any more.
    void saveMade(const IniSettings& s, bool written);

    // Whether a change waits to be saved.
    bool isWaiting() const;

signals:
    // A change has rested: it is time to save.
    void due();

private:
    bool reportsPosition_;
    QTimer* rest_;
    std::optional<IniSettings> fileHolds_; // none before start-up read the file
    double startLeft_ = 0, startTop_ = 0;  // twips, where start-up placed the window
};

} // namespace kalnor
