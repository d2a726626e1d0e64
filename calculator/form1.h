#pragma once
// Form1: the calculator bar. The expression box Text1, the result box Text2, the buttons, the
// status strip, the pop-up menu with the five options, and the hidden formula cell NumTextBox1
// that evaluates. Positions and sizes are in twips (1/1440 inch); the window's outer size counts
// a frame of 120 x 295 twips around the client area.
//
// The desktop services (in-front state, help, notification icon, single instance, clipboard,
// ending the program) go through the WindowSystem the window is given. When the settings are
// saved is SettingsSaver's to decide; each widget whose events the window takes has a filter of
// its own (widgetfilters.h).
#include "calculator/settingsplace.h"
#include "evaluator/evaluator.h"
#include "platform/desktop/caretrest.h"
#include "platform/os/datewatch.h"
#include "platform/os/summons.h"
#include "platform/winapi/dates.h"
#include "platform/winapi/twips.h"
#include "platform/winapi/windowsystem.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace kalnor {

class HistoryModel;
class HizukeForm;
class NumTextBox;
class SettingsSaver;
struct IniSettings;

inline const QString kCaption = QStringLiteral("数式電卓  【かるのる】");
inline const QString kErrorDisplay = QString::fromLatin1(kErrorText);
// What the engine is reset to: the formula of the value 0.
inline const QString kEngineZero = QStringLiteral("=0");
// The result box's text colour while its text is not a finished result.
inline const QColor kPendingColour = QColor(0, 0, 255);
inline const QString kAlreadyRunning = QStringLiteral("既に起動されています");
// Said once, the first time the settings could be saved nowhere; %1: the files tried.
inline const QString kSettingsNotSaved =
    QStringLiteral("設定を保存できません。次のファイルに書き込めませんでした。\n%1");

// The bar's fixed outer height, twips.
inline constexpr int kFormHeightTwips = 1600;

// Why a close was requested.
enum class CloseReason {
    ControlMenu = 0, // close button, window menu, "終了(&X)"
    AppWindows = 2,  // the desktop session ends
};

class Form1 : public QWidget {
    Q_OBJECT
public:
    // settings: where the settings file lives, decided at start-up (SettingsPlace::OfThisProgram).
    Form1(platform::WindowSystem& ws, SettingsPlace settings, platform::Clock clock,
          QWidget* parent = nullptr,
          std::chrono::milliseconds caretRestAfter = platform::kCaretRestAfter);
    ~Form1() override;

    // Start-up. False when the program must end at once (another copy runs). asked: the command
    // this start was given (kalnor --show, --toggle), handed to a running copy, or else shown
    // for whatever トレイにアイコンで起動 says.
    bool Form_Load(std::optional<platform::Summons> asked = std::nullopt);

    // Controls.
    QPushButton* Command7 = nullptr;   // 「M」 menu button, top left
    QLineEdit* Text1 = nullptr;        // expression box
    QComboBox* Combo1 = nullptr;       // history, under Text1; only its drop-down arrow shows
    QPushButton* Command2 = nullptr;   // AC: all clear
    QPushButton* Command3 = nullptr;   // opens the date dialog
    QPushButton* CmdPaste = nullptr;   // pastes an expression from the clipboard
    QPushButton* CmdCopy = nullptr;    // copies the result to the clipboard
    QLineEdit* Text2 = nullptr;        // result box, for reading only
    QPushButton* Command1 = nullptr;   // "=": calculates
    QWidget* Picture2 = nullptr;       // status strip along the bottom edge
    QLabel* Label2 = nullptr;          // today's date, in the status strip
    QLabel* Label1 = nullptr;          // hints and "Num Lock ON", in the status strip
    QWidget* picRespond = nullptr;     // hidden: receives the notification icon's mouse messages
    QLabel* imgDen = nullptr;          // hidden: the notification icon's picture
    NumTextBox* NumTextBox1 = nullptr; // hidden formula cell that evaluates
    QTimer* Timer1 = nullptr;          // shows an evaluation fault; runs only while one may need it

    // Menu; the options are the check marks of mnu21 to mnu25. The entries exist from the start;
    // mnuPopup1, mnu1 and mnu2 are built by PopupMenu, the first time the menu is needed.
    QMenu* mnuPopup1 = nullptr; // the pop-up menu (M button, Ctrl+M, right click, tray icon)
    QMenu* mnu1 = nullptr;      // ファイル(&F)
    QAction* mnu11 = nullptr;   // 終了(&X): close (hides instead when resident)
    QAction* mnu12 = nullptr;   // トレイアイコンを終了: removes the icon
    QMenu* mnu2 = nullptr;      // オプション(&O)
    QAction* mnu23 = nullptr;   // 常に前面に表示: always in front
    QAction* mnu21 = nullptr;   // トレイにアイコンで起動: start hidden in the tray
    QAction* mnu22 = nullptr;   // 終了時トレイに常駐: a close hides into the tray
    QAction* mnu24 = nullptr;   // 擬似NumLockをＯＮ: letter keys as a keypad
    QAction* mnu25 = nullptr;   // ３桁ごとに区切る: digit grouping
    QAction* mnu3 = nullptr;    // ヘルプ(&H)

    // Commands and handlers that the program, the benchmarks and the tests drive.
    void Calculate();
    void IniWrite();      // writes the settings at once (a failure only on stderr)
    void Timer1_Timer();  // the tick that shows an evaluation fault, and the date
    void SessionEnding(); // the desktop session ends: write the settings and end

    // Window geometry in twips (left and top of the frame, outer width and height).
    int LeftTwips() const;
    int TopTwips() const;
    int WidthTwips() const;
    int HeightTwips() const;
    void MoveTwips(int left, int top);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    platform::NOTIFYICONDATA TrayIconData;

    // Commands.
    QMenu* PopupMenu(); // mnuPopup1, built with its submenus on the first call
    void ShowMenu();
    void AllClear();
    void CopyResult();
    void CopyPlainResult(); // without grouping, for programs that read no separators
    void PasteExpression();
    void IniRead();
    void saveRested(); // a change has rested: saved, and the user told if it could not be
    // The first time in this run that a save the user brought about was made nowhere, the user is
    // told, once. Never while the session ends: nobody is there to answer.
    void tellIfUnsaved();

    // Handlers, connected to the controls' signals.
    void Form_Resize();
    void Form_QueryUnload(bool& Cancel, CloseReason UnloadMode);
    void Text1_KeyDown(short& KeyCode, short& Shift);
    void Text1_KeyPress(short& KeyAscii);
    void Text1_Change();
    void Text2_GotFocus();
    void Combo1_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command7_Click();
    void CmdCopy_Click();
    void CmdPaste_Click();
    void mnu11_Click();
    void mnu12_Click();
    void mnu23_Click();
    void mnu25_Click();
    void mnu3_Click();
    void picRespond_MouseMove(int Button, int Shift, float X, float Y);
    // A later start's command: up with the keyboard in Text1, or away when already active.
    void summoned(platform::Summons command);

    void SetWidthTwips(int width);
    void SetHeightTwips(int height);
    // The controls, one builder for each row or group of them, in the order they stack.
    void buildControls();
    void buildTopRow();
    void buildHistory();
    void buildExpressionBox();
    void buildSecondRow();
    void buildResultBox();
    void buildStatusStrip();
    void buildHiddenControls();
    void buildTimers();
    void buildMenu();
    void applyInFront(); // the in-front state of mnu23, place and size unchanged
    void centre();       // on the window's own screen
    void keepOnScreen(); // after a saved position: moved until it lies whole on one screen
    IniSettings currentSettings() const;
    void settingsChanged(); // an option or the position: handed to the saver
    void setResultColour(const QColor& c);
    void focusExpression(); // the keyboard back to the expression box, unless a pop-up has it
    // Writes the result box only when its text changes, so a screen reader hears each new
    // result once.
    void setResultText(const QString& text);
    void showResultMenu(const QPoint& pos); // the result box's menu: copy only
    void hizukeClosed();                    // the date dialog has closed
    void errorDisplayMayBeStale(); // the result box was written: arms Timer1 during a fault
    void updateDate();             // Label2 from the clock, when the date differs

    // The expression box's own menu: a text box's, whose paste is ours.
    void showExpressionMenu(const QPoint& pos);
    // A text arriving whole replaces the expression, as the keys could have typed it.
    void pasteText(const QString& text);
    // A text box's paste: the text as the keys could have typed it, at the caret, in place of the
    // selection.
    void insertText(const QString& text);

    platform::WindowSystem& ws_;
    SettingsPlace settingsPlace_;
    platform::Clock clock_;
    SettingsSaver* saver_;          // when the settings are saved, and what is written
    bool lastSaveFailed_ = false;   // the last save was made nowhere
    bool toldUnsaved_ = false;      // the user has been told so, once
    platform::TwipsGeometry twips_; // of the screen the window is on
    bool resizing_ = false;
    platform::DateTime shownDate_;
    QPointer<HizukeForm> hizuke_;              // the date dialog, while it is open
    platform::DateWatch* dateWatch_ = nullptr; // when the status date may have changed
    platform::CaretRest* caretRest_ = nullptr; // the caret stops blinking when nobody types
    QMenu* resultMenu_ = nullptr;
    QAction* helpKey_ = nullptr;      // F1: the help, in the window and the date dialog
    HistoryModel* history_ = nullptr; // Combo1's entries, newest first
};

} // namespace kalnor
