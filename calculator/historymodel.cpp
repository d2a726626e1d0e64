#include "calculator/historymodel.h"

#include <climits>

namespace kalnor {

namespace {
const QString kBlankEntry = QStringLiteral("空欄");
} // namespace

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        static_cast<size_t>(index.row()) >= entries_.size())
        return {};
    const QString& entry = entries_[entries_.size() - 1 - static_cast<size_t>(index.row())];
    // A screen reader says nothing of an empty row: a blank entry is read as one.
    if (role == Qt::AccessibleTextRole)
        return entry.isEmpty() ? QVariant(kBlankEntry) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return entry;
}

void HistoryModel::prepend(const QString& entry) {
    if (entries_.size() >= static_cast<size_t>(INT_MAX))
        return; // rows are counted in int; two thousand million entries are kept already
    // The append stays between the begin and end calls, or attached views lose step with the rows.
    beginInsertRows(QModelIndex(), 0, 0);
    entries_.push_back(entry);
    endInsertRows();
}

} // namespace kalnor
