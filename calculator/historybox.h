#pragma once
// The history's drop-down, Combo1. Only its arrow shows; the list it opens (a pop-up window with
// a view, its scroll bars and a delegate) is built when first needed rather than at start: when
// it first opens (Qt 6.8 builds it already for the first entry).
#include <QComboBox>

namespace kalnor {

class HistoryBox : public QComboBox {
public:
    // Editable, with its edit text hidden under the expression box.
    explicit HistoryBox(QWidget* parent = nullptr);

    void showPopup() override;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace kalnor
