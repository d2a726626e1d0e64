#pragma once
// NumTextBox: one spreadsheet-like cell. It stores a formula (or a constant) in Text, shows its
// value in the single-line box Text1, shows the formula again on double-click and stores the
// edited text back on Enter or on leaving the control.
//
// Events are Qt signals; KeyPress, KeyDown and KeyUp pass their codes by reference, so a slot
// connected directly (the default within one thread) may change or clear them. The codes are
// those of platform::KeyEvents. KeyPress reaches the host before the cell acts on the code: Enter
// (13) commits and is swallowed, any other code above 32 (taken as an unsigned UTF-16 unit, so
// every printable character counts) enters editing. Change is raised whenever the text of Text1
// changes, and each time the cell sets it, even to the text it already shows.
//
// A value is shown by its text: a Number by the standard number-to-text conversion, a Text as it
// is, Empty as an empty box. An Undefined value (=(2, =FOO(1)) is shown as an empty box too.
//
// Leaving the control means focus going to another widget; the window losing activation or a
// pop-up menu opening is not leaving. Focus given to the control goes to Text1. A new control is
// 4800 x 3600 twips.
#include "cell/propertybag.h"
#include "evaluator/evaluator.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace kalnor {

// The keys of the cell's saved properties.
inline const QString kTextKey = QStringLiteral("Text");
inline const QString kFontKey = QStringLiteral("Font");

class NumTextBox : public QWidget {
    Q_OBJECT
public:
    // instanceName is what the host calls this control ("NumTextBox1"), the default Text.
    explicit NumTextBox(const QString& instanceName, QWidget* parent = nullptr);

    QString Text() const;
    void setText(const QString& t); // store, show the value, leave editing, announce "Text"
    CellValue Value();              // evaluates afresh
    QFont Font() const;
    void setFont(const QFont& f); // font of Text1, announces "Font"
    QString FlgErr() const;
    void setFlgErr(const QString& s);
    QString ErrMsg() const;
    void setErrMsg(const QString& s);
    bool Editing() const { return editing_; }

    void ReadProperties(const PropertyBag& bag); // "Text" and "Font" through their write paths
    void WriteProperties(PropertyBag& bag) const;

    QLineEdit* Text1 = nullptr; // child, fills the control

signals:
    void Change();
    void KeyPress(short& KeyAscii);
    void KeyDown(short& KeyCode, short& Shift);
    void KeyUp(short& KeyCode, short& Shift);
    void PropertyChanged(const QString& name); // to the host's persistence

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Text1_KeyPress(short& KeyAscii);
    void Text1_DblClick();
    void commit();
    void display(const QString& s); // into Text1, always raising Change
    QFont hostFont() const;

    QString instanceName_;
    Evaluator engine_;
    bool editing_ = false;
};

} // namespace kalnor
