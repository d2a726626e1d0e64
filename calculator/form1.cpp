#include "calculator/form1.h"

#include "calculator/historybox.h"
#include "calculator/historymodel.h"
#include "calculator/pastetext.h"
#include "calculator/settings.h"
#include "calculator/settingssaver.h"
#include "calculator/widgetfilters.h"

#include "cell/numtextbox.h"
#include "datecalc/hizukeform.h"
#include "platform/desktop/accessible.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/onscreen.h"
#include "platform/desktop/pictures.h"
#include "platform/desktop/wholetext.h"
#include "platform/winapi/keyevents.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kalnor {

namespace {

// Design position of the window (twips) and the client area the layout was drawn for.
constexpr int kDesignLeft = 2535;
constexpr int kDesignTop = 3630;
constexpr int kDesignClientWidth = 4275;
constexpr int kMinWidth = 4400;
constexpr int kStripHeight = 320;
constexpr int kRightMargin = 60; // as Command7's and Command3's on the left

const QString kHintMenu = QStringLiteral("メニュー【Ctrl+M】");
const QString kHintDate = QStringLiteral("日付計算ダイアログ表示");
const QString kHintPaste = QStringLiteral("貼付け【Ctrl+V】");
const QString kHintCopy = QStringLiteral("コピー 【Ctrl+C】");
const QString kHintClear = QStringLiteral("オールクリア【ESC】");
const QString kHintCalc = QStringLiteral("計算【CR】");
const QString kHistory = QStringLiteral("履歴");
const QString kMenuCopy = QStringLiteral("コピー(&C)");

QFont sized(const QString& family, double points) {
    QFont f(family);
    f.setPointSizeF(points);
    return f;
}

QFont gothic12() {
    return sized(platform::kGothic, 12);
}

QPushButton* pictureButton(QWidget* parent, const QString& icon, const QString& tip) {
    auto* b = new QPushButton(parent);
    b->setIcon(platform::Picture(icon));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

Form1::Form1(platform::WindowSystem& ws, SettingsPlace settings, platform::Clock clock,
             QWidget* parent, std::chrono::milliseconds caretRestAfter)
    : QWidget(parent), ws_(ws), settingsPlace_(std::move(settings)), clock_(std::move(clock)),
      saver_(new SettingsSaver(ws_.ReportsWindowPosition(), kSaveAfter, this)) {
    connect(saver_, &SettingsSaver::due, this, &Form1::saveRested);
    platform::ExposeAsFrame(this);
    setWindowTitle(kCaption);
    setWindowIcon(platform::Picture(QStringLiteral("kalnor")));
    platform::KeepOnScreen(this);
    setFont(sized(platform::kPMincho, 14.25));
    twips_ = platform::TwipsGeometry::Of(this);
    // The reference client area in twips; the resize rules widen it to the minimum at the first
    // resize.
    resize(kDesignClientWidth / twips_.perPixelX,
           (kFormHeightTwips - platform::kFrameHeightTwips) / twips_.perPixelY);
    MoveTwips(kDesignLeft, kDesignTop);
    buildControls();
    caretRest_ = new platform::CaretRest(caretRestAfter, this);
    buildMenu();
    Form_Resize();
}

Form1::~Form1() = default;

void Form1::buildControls() {
    buildTopRow();
    buildSecondRow();
    buildStatusStrip();
    buildHiddenControls();
    // Hints follow the mouse over the buttons.
    const std::pair<QPushButton*, const QString&> hints[] = {
        {Command7, kHintMenu}, {Command3, kHintDate},  {CmdPaste, kHintPaste},
        {CmdCopy, kHintCopy},  {Command2, kHintClear}, {Command1, kHintCalc}};
    for (const auto& [button, hint] : hints)
        new HoverHint(button, Label1, hint);
    buildTimers();
    Text1->raise();
}

// The menu button, the expression box over the history, all clear.
void Form1::buildTopRow() {
    Command7 = pictureButton(this, QStringLiteral("menu"), kHintMenu);
    twips_.place(Command7, 60, 60, 345, 345);
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    buildHistory();
    buildExpressionBox();

    Command2 = new QPushButton(QStringLiteral("AC"), this);
    Command2->setFont(sized(platform::kGothic, 8.25));
    Command2->setToolTip(kHintClear);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
}

void Form1::buildHistory() {
    // The history lies under the expression box; only its drop-down button shows.
    Combo1 = new HistoryBox(this);
    history_ = new HistoryModel(Combo1);
    Combo1->setModel(history_);
    platform::ExposeAsNamedList(Combo1); // read as 履歴, not by its hidden edit text
    // Nobody types into the hidden edit, and its completer would search the whole history
    // again after every calculation.
    Combo1->setCompleter(nullptr);
    Combo1->setEditText(QStringLiteral("Combo1"));
    Combo1->setFont(gothic12());
    Combo1->setToolTip(kHistory);
    Combo1->setAccessibleName(kHistory);
    // Typing always belongs to the expression box, never to the hidden edit of the history.
    Combo1->setFocusPolicy(Qt::NoFocus);
    Combo1->lineEdit()->setFocusPolicy(Qt::NoFocus);
    // Only the arrow shows: a right click on it offers nothing (its edit's menu would be idle).
    Combo1->setContextMenuPolicy(Qt::PreventContextMenu);
    Combo1->lineEdit()->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(Combo1, &QComboBox::activated, this, &Form1::Combo1_Click);
}

void Form1::buildExpressionBox() {
    Text1 = new QLineEdit(this);
    Text1->setFont(gothic12());
    Text1->setAccessibleName(QStringLiteral("数式"));
    platform::ExposeAsTextBox(Text1);
    Text1->setDragEnabled(false);
    Text1->setAcceptDrops(false);
    // A pasted expression replaces the text whole, however long: no silent cut at Qt's default
    // of 32,767 characters.
    Text1->setMaxLength(std::numeric_limits<int>::max());
    auto* keys = new platform::KeyEvents(Text1);
    connect(keys, &platform::KeyEvents::KeyDown, this, &Form1::Text1_KeyDown);
    connect(keys, &platform::KeyEvents::KeyPress, this, &Form1::Text1_KeyPress);
    // What an input method still commits is read as a paste would be, then filtered as keys.
    connect(keys, &platform::KeyEvents::Commit, this,
            [](QString& text) { text = NormalisedExpression(text); });
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    // Every way of pasting normalises: Ctrl+V, Shift+Insert and the paste button replace the
    // whole expression, the box's menu and the middle button insert at the caret or the pointer.
    Text1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Text1, &QWidget::customContextMenuRequested, this, &Form1::showExpressionMenu);
    auto* pasteWays = new PasteWays(Text1);
    connect(pasteWays, &PasteWays::pasteAsked, this, &Form1::PasteExpression);
    connect(pasteWays, &PasteWays::selectionPasted, this, &Form1::insertText);
}

// The date, paste and copy buttons, the result box, "=".
void Form1::buildSecondRow() {
    Command3 = pictureButton(this, QStringLiteral("date"), QStringLiteral("日付計算"));
    twips_.place(Command3, 60, 480, 345, 345);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);

    CmdPaste = pictureButton(this, QStringLiteral("paste"), kHintPaste);
    twips_.place(CmdPaste, 480, 480, 330, 375);
    connect(CmdPaste, &QPushButton::clicked, this, &Form1::CmdPaste_Click);

    CmdCopy = pictureButton(this, QStringLiteral("copy"), kHintCopy);
    twips_.place(CmdCopy, 840, 480, 330, 375);
    connect(CmdCopy, &QPushButton::clicked, this, &Form1::CmdCopy_Click);

    buildResultBox();

    Command1 = new QPushButton(QStringLiteral("="), this);
    Command1->setToolTip(kHintCalc);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::buildResultBox() {
    // The result box is for reading: no typing or pasting, no caret, no selection; its menu
    // copies the result.
    Text2 = new QLineEdit(QStringLiteral("0"), this);
    Text2->setAlignment(Qt::AlignRight);
    Text2->setFont(gothic12());
    platform::ShowTextWhole(Text2); // a wide result in a smaller size, never in part
    Text2->setAccessibleName(QStringLiteral("計算結果"));
    platform::ExposeAsTextBox(Text2);
    Text2->setReadOnly(true);
    Text2->setAcceptDrops(false);
    Text2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Text2, &QWidget::customContextMenuRequested, this, &Form1::showResultMenu);
    connect(new ReadingOnly(Text2), &ReadingOnly::focusArrived, this, &Form1::Text2_GotFocus);
}

void Form1::buildStatusStrip() {
    // The status strip; it takes its own clicks, so a right click there is no window click.
    Picture2 = new QWidget(this);
    Picture2->setAttribute(Qt::WA_NoMousePropagation);
    const QFont mincho975 = sized(platform::kPMincho, 9.75);
    Label2 = new QLabel(Picture2);
    Label1 = new QLabel(QStringLiteral("【Ｍ】でメニュー表示"), Picture2);
    for (QLabel* l : {Label2, Label1}) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(mincho975);
    }
}

void Form1::buildHiddenControls() {
    // Never shown: the receiver of the notification icon's messages, the icon's picture and
    // the formula cell that evaluates.
    picRespond = new QWidget(this);
    twips_.place(picRespond, 2880, 2880, 495, 435);
    picRespond->hide();
    connect(new IconMessages(picRespond), &IconMessages::mouseMove, this,
            &Form1::picRespond_MouseMove);
    imgDen = new QLabel(this);
    twips_.place(imgDen, 3480, 2880, 480, 480);
    imgDen->hide();

    NumTextBox1 = new NumTextBox(QStringLiteral("NumTextBox1"), this);
    MemoryPropertyBag saved(
        {{kTextKey, QStringLiteral("=1/1024")}, {kFontKey, sized(platform::kPMincho, 14.25)}});
    NumTextBox1->ReadProperties(saved);
    twips_.place(NumTextBox1, 0, 2880, 2595, 435);
    NumTextBox1->hide();
}

void Form1::buildTimers() {
    // The tick shows an evaluation fault over whatever was written into the result box; it is
    // armed by such a write and stops once the error text stands.
    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(Text2, &QLineEdit::textChanged, this, &Form1::errorDisplayMayBeStale);
    // The date changes at midnight, or when the clock or the time zone does.
    dateWatch_ = new platform::DateWatch(this);
    connect(dateWatch_, &platform::DateWatch::DateMayHaveChanged, this, &Form1::updateDate);
}

void Form1::buildMenu() {
    // The entries now, since they hold the options; the menus that show them when first needed.
    mnu11 = new QAction(QStringLiteral("終了(&X)"), this);
    mnu12 = new QAction(QStringLiteral("トレイアイコンを終了"), this);
    mnu23 = new QAction(QStringLiteral("常に前面に表示"), this);
    mnu21 = new QAction(QStringLiteral("トレイにアイコンで起動"), this);
    mnu22 = new QAction(QStringLiteral("終了時トレイに常駐"), this);
    mnu24 = new QAction(QStringLiteral("擬似NumLockをＯＮ"), this);
    mnu25 = new QAction(QStringLiteral("３桁ごとに区切る"), this);
    mnu3 = new QAction(QStringLiteral("ヘルプ(&H)"), this);
    for (QAction* option : {mnu23, mnu21, mnu22, mnu24, mnu25})
        option->setCheckable(true);

    connect(mnu11, &QAction::triggered, this, &Form1::mnu11_Click);
    connect(mnu12, &QAction::triggered, this, &Form1::mnu12_Click);
    connect(mnu23, &QAction::triggered, this, &Form1::mnu23_Click);
    connect(mnu25, &QAction::triggered, this, &Form1::mnu25_Click);
    connect(mnu3, &QAction::triggered, this, &Form1::mnu3_Click);
    // F1 opens the help, as in desktop programs, wherever the window or the date dialog has the
    // keyboard. Not an entry of the menu: the menu stays as it is.
    helpKey_ = new QAction(this);
    helpKey_->setShortcut(QKeySequence(Qt::Key_F1));
    helpKey_->setShortcutContext(Qt::WindowShortcut);
    addAction(helpKey_);
    connect(helpKey_, &QAction::triggered, this, &Form1::mnu3_Click);
    for (QAction* option : {mnu23, mnu21, mnu22, mnu24, mnu25})
        connect(option, &QAction::toggled, this, &Form1::settingsChanged);
}

QMenu* Form1::PopupMenu() {
    if (mnuPopup1)
        return mnuPopup1;
    mnuPopup1 = new QMenu(QStringLiteral("ポップアップ1"), this);
    mnu1 = mnuPopup1->addMenu(QStringLiteral("ファイル(&F)"));
    mnu1->addActions({mnu11, mnu12});
    mnu2 = mnuPopup1->addMenu(QStringLiteral("オプション(&O)"));
    mnu2->addActions({mnu23, mnu21, mnu22, mnu24, mnu25});
    mnuPopup1->addAction(mnu3);
    return mnuPopup1;
}

int Form1::LeftTwips() const {
    return pos().x() * twips_.perPixelX;
}
int Form1::TopTwips() const {
    return pos().y() * twips_.perPixelY;
}
int Form1::WidthTwips() const {
    return platform::OuterWidthTwips(width(), twips_.perPixelX);
}
int Form1::HeightTwips() const {
    return platform::OuterHeightTwips(height(), twips_.perPixelY);
}

void Form1::MoveTwips(int left, int top) {
    move(left / twips_.perPixelX, top / twips_.perPixelY);
}

void Form1::SetWidthTwips(int w) {
    // Rounded up, so that a minimum width is never undercut by rounding.
    const int client = w - platform::kFrameWidthTwips;
    resize((client + twips_.perPixelX - 1) / twips_.perPixelX, height());
}

void Form1::SetHeightTwips(int h) {
    const int client = h - platform::kFrameHeightTwips;
    resize(width(), platform::TwipsToPixels(client, twips_.perPixelY));
}

void Form1::Form_Resize() {
    if (resizing_)
        return;
    resizing_ = true;
    // A maximised bar is stretched across the screen instead.
    if (windowState() & Qt::WindowMaximized) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        const QScreen* s = screen();
        SetWidthTwips(s->geometry().width() * twips_.perPixelX);
        move(s->geometry().left(), pos().y());
    }
    if (windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen)) {
        resizing_ = false;
        return;
    }
    if (WidthTwips() < kMinWidth)
        SetWidthTwips(kMinWidth);

    // The rules count from the outer width W with a frame of 60 twips a side, and end AC and =
    // right at the client area's edge: on the screens they were drawn for that thick frame was
    // their margin. Frames now are a pixel or an invisible border, so the right-hand column keeps
    // that margin inside the window, the same as the buttons on the left; the boxes give it up.
    const int W = WidthTwips();
    const int R = W - kRightMargin;
    twips_.place(Text1, 480, 30, R - 1230, 375);
    twips_.place(Combo1, 480, 30, R - 970, 360);
    twips_.place(Command2, R - 450, 30, 330, 375);
    twips_.place(Text2, 1200, 480, R - 1920, 375);
    twips_.place(Command1, R - 660, 480, 540, 360);
    SetHeightTwips(kFormHeightTwips);

    // The status strip is docked to the bottom edge across the full width.
    const int clientWidth = width() * twips_.perPixelX;
    const int clientHeight = height() * twips_.perPixelY;
    twips_.place(Picture2, 0, clientHeight - kStripHeight, clientWidth, kStripHeight);
    twips_.place(Label2, 15, 0, 1965, 315);
    twips_.place(Label1, 2040, 0, W - 2170, 315);
    for (QPushButton* b : {Command7, Command3, CmdPaste, CmdCopy}) {
        const int side = std::max(8, std::min(b->width(), b->height()) - 6);
        b->setIconSize(QSize(side, side));
    }
    resizing_ = false;
}

void Form1::resizeEvent(QResizeEvent*) {
    Form_Resize();
}

void Form1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
    // A window brought back after a long while shows today's date at once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateDate();
    QWidget::changeEvent(event);
}

void Form1::mousePressEvent(QMouseEvent* event) {
    // Only the window's own background: presses the controls pass on (a right click on a button
    // or on the history's arrow) open nothing.
    if (event->button() == Qt::RightButton && childAt(event->position().toPoint()) == nullptr) {
        PopupMenu()->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What may have changed while hidden shows at once: the error display and the date.
    Timer1_Timer();
    dateWatch_->start();
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    settingsChanged();
}

void Form1::hideEvent(QHideEvent* event) {
    // Resident means idle: nothing wakes while the window is hidden.
    Timer1->stop();
    dateWatch_->stop();
    QWidget::hideEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_QueryUnload(cancel, CloseReason::ControlMenu);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void Form1::ShowMenu() {
    Text1->setFocus();
    // Opened from the keyboard with the pointer away from the window, the menu opens at its
    // button rather than wherever the pointer happens to be.
    const QPoint pointer = QCursor::pos();
    PopupMenu()->popup(frameGeometry().contains(pointer)
                           ? pointer
                           : Command7->mapToGlobal(QPoint(0, Command7->height())));
    // Opened from the keyboard, its first entry is highlighted so that the arrows and Enter
    // act at once; a click on the M button leaves the choice to the pointer. The menu's own
    // Down does it: it highlights without opening the entry's submenu, as setActiveAction would.
    if (sender() != Command7) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(mnuPopup1, &down);
    }
}

void Form1::showResultMenu(const QPoint& pos) {
    if (!resultMenu_) {
        resultMenu_ = new QMenu(Text2);
        connect(resultMenu_->addAction(kMenuCopy), &QAction::triggered, this, &Form1::CopyResult);
    }
    resultMenu_->popup(Text2->mapToGlobal(pos));
}

void Form1::showExpressionMenu(const QPoint& pos) {
    // A text box's entries, in Qt's words, acting on the box's text; the clipboard is the window
    // system's, and the paste is a text box's, at the caret, of what the keys could have typed.
    // No entry shows a key: in the box Ctrl+C copies the result, Ctrl+V replaces the whole
    // expression, and the other chords type nothing.
    auto* menu = new QMenu(Text1);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto entry = [&](const char* caption, bool enabled, auto act) {
        QAction* a = menu->addAction(QCoreApplication::translate("QLineEdit", caption));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, act);
    };
    const bool selected = Text1->hasSelectedText();
    entry("&Undo", Text1->isUndoAvailable(), [this] { Text1->undo(); });
    entry("&Redo", Text1->isRedoAvailable(), [this] { Text1->redo(); });
    menu->addSeparator();
    entry("Cu&t", selected, [this] {
        ws_.ClipboardSetText(Text1->selectedText());
        Text1->del();
    });
    entry("&Copy", selected, [this] { ws_.ClipboardSetText(Text1->selectedText()); });
    entry("&Paste", !ws_.ClipboardGetText().isEmpty(),
          [this] { insertText(ws_.ClipboardGetText()); });
    entry("Delete", selected, [this] { Text1->del(); });
    menu->addSeparator();
    entry("Select All", Text1->selectedText() != Text1->text(), [this] { Text1->selectAll(); });
    menu->popup(Text1->mapToGlobal(pos));
}

void Form1::Command7_Click() {
    ShowMenu();
}

void Form1::applyInFront() {
    // Whole twips divided by whole twips per pixel, as the window-position call takes them.
    const int x = LeftTwips() / twips_.perPixelX;
    const int y = TopTwips() / twips_.perPixelY;
    const int cx = WidthTwips() / twips_.perPixelX;
    const int cy = HeightTwips() / twips_.perPixelY;
    ws_.SetWindowPos(this, mnu23->isChecked() ? platform::HWND_TOPMOST : platform::HWND_NOTOPMOST,
                     x, y, cx, cy, platform::SWP_SHOWWINDOW | platform::SWP_NOACTIVATE);
}

void Form1::mnu23_Click() {
    applyInFront();
}

void Form1::mnu25_Click() {
    Calculate();
}

void Form1::mnu3_Click() {
    ws_.WinHelpA(this, ws_.AppPath() + QStringLiteral("/kalnor.hlp"), platform::HELP_FINDER, 0);
}

void Form1::Command3_Click() {
    // The dialog deletes itself when closed; the guarded pointer then makes a new one.
    if (!hizuke_) {
        hizuke_ = new HizukeForm(clock_, this);
        hizuke_->addAction(helpKey_);
        connect(hizuke_, &QDialog::finished, this, &Form1::hizukeClosed);
    }
    hizuke_->show();
    hizuke_->raise();
    hizuke_->activateWindow();
}

// The keyboard comes back to the expression box.
void Form1::hizukeClosed() {
    if (!isVisible())
        return;
    activateWindow();
    Text1->setFocus();
}

void Form1::Timer1_Timer() {
    // An evaluation fault replaces whatever the result box shows: the error text in blue. Only
    // what differs is written, so that a standing error sends screen readers nothing.
    if (NumTextBox1->FlgErr() == QLatin1String(kFlagErr)) {
        setResultText(NumTextBox1->ErrMsg());
        if (Text2->palette().color(QPalette::Text) != kPendingColour)
            setResultColour(kPendingColour);
    }
    updateDate();
    // The error text stands (or there is none); the next write to the result box arms the tick.
    Timer1->stop();
}

void Form1::errorDisplayMayBeStale() {
    // Armed once: the tick follows the first write within its 50 ms, however many come after.
    if (isVisible() && !Timer1->isActive() && NumTextBox1->FlgErr() == QLatin1String(kFlagErr))
        Timer1->start();
}

void Form1::updateDate() {
    const platform::DateTime now = clock_();
    if (now.Year != shownDate_.Year || now.Month != shownDate_.Month || now.Day != shownDate_.Day) {
        shownDate_ = now;
        Label2->setText(platform::Format(now, platform::kShortWithWeekday));
    }
}

} // namespace kalnor
