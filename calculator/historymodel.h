#pragma once
// The history list behind Combo1: every expression calculated, newest first, at a cost per entry
// that does not grow with the list (a combo box's own model moves every row on each insert). A
// blank entry is read to screen readers as 空欄.
#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace kalnor {

class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Adds an entry as row 0; the others move down one row.
    void prepend(const QString& entry);

private:
    std::vector<QString> entries_; // oldest first, so that an entry is appended
};

} // namespace kalnor
