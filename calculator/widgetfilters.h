#pragma once
// The window's event filters, one for each widget whose events it takes, each a child of its
// widget and installed on it when made.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QWidget;

namespace kalnor {

// The ways of pasting into the expression box that the box itself would take, handed to the
// window. Ctrl+V reaches the key handler; the platform's other paste keys (Shift+Insert) ask for
// the window's paste here, and the middle button brings the selection (X11) to the pointer, as a
// text box's does. Made after the box's key events, so it sees the keys first.
class PasteWays : public QObject {
    Q_OBJECT
public:
    explicit PasteWays(QLineEdit* box);

    // What a middle click at a point of the box does with the selection's text: the caret goes
    // there, the box's selection goes, and the text is handed on.
    void pasteSelectionAt(const QPoint& at, const QString& text);

signals:
    void pasteAsked();                         // the clipboard's text, as Ctrl+V
    void selectionPasted(const QString& text); // the text the middle button brings, at the caret

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The result box is for reading: the focus moves on before the box would start its caret or
// select its text (as it does when Tab arrives), and a click neither places a caret nor selects.
class ReadingOnly : public QObject {
    Q_OBJECT
public:
    explicit ReadingOnly(QLineEdit* box);

signals:
    void focusArrived(); // the focus must move on

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The notification icon's messages arrive as button-less mouse moves on a hidden widget, the
// message in x; passed on with picRespond_MouseMove's arguments.
class IconMessages : public QObject {
    Q_OBJECT
public:
    explicit IconMessages(QWidget* receiver);

signals:
    void mouseMove(int Button, int Shift, float X, float Y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A button's hint, shown in the status label once the mouse is over the button; the last one
// stays.
class HoverHint : public QObject {
public:
    HoverHint(QWidget* button, QLabel* label, QString hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLabel> label_; // may go before the button as the window is taken down
    QString hint_;
};

} // namespace kalnor
