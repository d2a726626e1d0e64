#pragma once
// Form1: the calculator bar. The expression box Text1, the result box Text2, the buttons, the
// status strip, the pop-up menu with the five options, and the hidden formula cell NumTextBox1
// that evaluates. Positions and sizes are in twips (1/1440 inch); the window's outer size counts
// a frame of 120 x 295 twips around the client area.
//
// The desktop services (in-front state, help, notification icon, single instance, clipboard,
// ending the program) go through the WindowSystem the window is given.
#include "platform/dates.h"
#include "platform/windowsystem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace kalnor {

class HizukeForm;
class NumTextBox;
struct IniSettings;

inline const QString kCaption = QStringLiteral("数式電卓  【かるのる】");
inline const QString kErrorDisplay = QStringLiteral("Error       ");
inline const QString kAlreadyRunning = QStringLiteral("既に起動されています");

// Why a close was requested.
enum class CloseReason {
    ControlMenu = 0, // close button, window menu, "終了(&X)"
    AppWindows = 2,  // the desktop session ends
};

class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(platform::WindowSystem& ws, platform::Clock clock, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up. False when the program must end at once (another copy runs).
    bool Form_Load();

    // Controls.
    QPushButton* Command7 = nullptr;
    QLineEdit* Text1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* CmdPaste = nullptr;
    QPushButton* CmdCopy = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;
    QWidget* Picture2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* picRespond = nullptr;
    QLabel* imgDen = nullptr;
    NumTextBox* NumTextBox1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Menu; the options are the check marks of mnu21 to mnu25.
    QMenu* mnuPopup1 = nullptr;
    QMenu* mnu1 = nullptr;
    QAction* mnu11 = nullptr;
    QAction* mnu12 = nullptr;
    QMenu* mnu2 = nullptr;
    QAction* mnu23 = nullptr;
    QAction* mnu21 = nullptr;
    QAction* mnu22 = nullptr;
    QAction* mnu24 = nullptr;
    QAction* mnu25 = nullptr;
    QAction* mnu3 = nullptr;

    platform::NOTIFYICONDATA TrayIconData;
    QPointer<HizukeForm> hizuke() const { return hizuke_; }

    // Commands.
    void ShowMenu();
    void Calculate();
    void AllClear();
    void CopyResult();
    void PasteExpression();
    void IniRead();
    void IniWrite();
    QString SettingsPath();

    // Handlers.
    void Form_Resize();
    void Form_QueryUnload(bool& Cancel, CloseReason UnloadMode);
    void Timer1_Timer();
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
    void SessionEnding(); // the desktop session ends: write the settings and end

    // Window geometry in twips (left and top of the frame, outer width and height).
    int LeftTwips() const;
    int TopTwips() const;
    int WidthTwips() const;
    int HeightTwips() const;
    void MoveTwips(int left, int top);
    void SetWidthTwips(int width);
    void SetHeightTwips(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void placeTwips(QWidget* w, int left, int top, int width, int height) const;
    void applyInFront(); // the in-front state of mnu23, place and size unchanged
    void centre();
    IniSettings currentSettings() const;
    void setResultColour(const QColor& c);

    platform::WindowSystem& ws_;
    platform::Clock clock_;
    int twipsX_ = 15;
    int twipsY_ = 15;
    bool resizing_ = false;
    platform::DateTime shownDate_;
    QPointer<HizukeForm> hizuke_;
};

} // namespace kalnor
