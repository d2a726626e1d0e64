#include "calculator/historybox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QListView>

namespace kalnor {

HistoryBox::HistoryBox(QWidget* parent) : QComboBox(parent) {
    // Made editable by an edit of its own: setEditable would build the list at once.
    setLineEdit(new QLineEdit(this));
}

void HistoryBox::showPopup() {
    // Entries are one line each: the list lays itself out without measuring every entry.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    QComboBox::showPopup();
}

void HistoryBox::changeEvent(QEvent* event) {
    // A combo box hands a new font on to its list, building the list to do so. Before the list
    // exists there is nothing to hand on: the list takes the box's font when it is built. (The
    // handler also forgets a size hint worked out earlier; the box is placed by twips and never
    // asks for one.)
    if (event->type() == QEvent::FontChange && findChild<QAbstractItemView*>() == nullptr) {
        // Past the combo box's own handler on purpose: it is the one that builds the list.
        QWidget::changeEvent(event); // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    QComboBox::changeEvent(event);
}

} // namespace kalnor
