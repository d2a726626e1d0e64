#pragma once
// The history's drop-down, Combo1. Only its arrow shows; the list it opens (a pop-up window with
// a view, its scroll bars and a delegate) is built the first time it opens rather than at start.
#include <QComboBox>

namespace kalnor {

class HistoryBox : public QComboBox {
public:
    // Editable, with its edit text hidden under the expression box.
    explicit HistoryBox(QWidget* parent = nullptr);

    void showPopup() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    bool listPrepared_ = false;
};

} // namespace kalnor
