#include "platform/winapi/calendardays.h"

#include "platform/winapi/datetimepick.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QTableView>
#include <QTimer>

namespace kalnor::platform {

namespace {

const char* const kDaysOf = "kalnorDaysOf"; // on the day table: its calendar

// The table's shape. Qt numbers its cells for screen readers row after row over a grid that holds
// a table's own header row and column as well, hidden or not (a calendar hides them); the model's
// first row holds the weekdays, and its first column the week numbers when they show.
struct Shape {
    int rows;          // of the grid
    int columns;       // of the grid
    int headerRow;     // 1 when Qt's header row is in the grid
    int headerColumn;  // 1 when Qt's header column is
    int weekdayRows;   // the model's rows before the days
    int numberColumns; // the model's columns before the days
};

Shape shapeOf(const QAbstractItemView* days) {
    const QAbstractItemModel* m = days->model();
    const int rows = m != nullptr ? m->rowCount() : 0;
    const int columns = m != nullptr ? m->columnCount() : 0;
    const auto* table = qobject_cast<const QTableView*>(days);
    const int headerRow = table != nullptr && table->horizontalHeader() != nullptr ? 1 : 0;
    const int headerColumn = table != nullptr && table->verticalHeader() != nullptr ? 1 : 0;
    return {rows + headerRow, columns + headerColumn,  headerRow,
            headerColumn,     rows > 6 ? rows - 6 : 0, columns > 7 ? columns - 7 : 0};
}

int slotOf(const Shape& s, const QModelIndex& index) {
    return (index.row() + s.headerRow) * s.columns + index.column() + s.headerColumn;
}

// One cell: a day, or a weekday's name heading its column. A child of the list, without an object
// of its own (as Qt's table cells).
class DayInterface : public QAccessibleInterface {
public:
    DayInterface(QAbstractItemView* days, QCalendarWidget* calendar, int row, int column)
        : days_(days), calendar_(calendar), row_(row), column_(column) {}

    bool isValid() const override { return days_ != nullptr && calendar_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return days_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(days_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return {};
        if (heading())
            return index().data().toString();
        const QDate d = date();
        return d.isValid() ? QLocale(QLocale::Japanese, QLocale::Japan)
                                 .toString(d, QStringLiteral("yyyy年M月d日 dddd"))
                           : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QRect r = days_->visualRect(index());
        return {days_->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override {
        if (!heading())
            return QAccessible::ListItem;
        return row_ < shapeOf(days_).weekdayRows ? QAccessible::ColumnHeader
                                                 : QAccessible::RowHeader;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = !days_->isVisible();
        if (heading())
            return s;
        s.focusable = true;
        s.selectable = true;
        s.focused = days_->hasFocus() && days_->currentIndex() == index();
        s.selected =
            days_->selectionModel() != nullptr && days_->selectionModel()->isSelected(index());
        return s;
    }

    int indexInList() const {
        const Shape s = shapeOf(days_);
        return (row_ + s.headerRow) * s.columns + column_ + s.headerColumn;
    }

private:
    QModelIndex index() const { return days_->model()->index(row_, column_); }
    // A weekday's name, a week number, or a slot of Qt's own headers (no cell of the model).
    bool heading() const {
        const Shape s = shapeOf(days_);
        return row_ < s.weekdayRows || column_ < s.numberColumns;
    }
    // The days run on from cell to cell, row after row: this one's date is the chosen day's, moved
    // by as many cells as lie between them.
    QDate date() const {
        const QModelIndex current = days_->currentIndex();
        if (!current.isValid())
            return {};
        const int cells = (row_ - current.row()) * 7 + (column_ - current.column());
        return calendar_->selectedDate().addDays(cells);
    }

    QPointer<QAbstractItemView> days_;
    QPointer<QCalendarWidget> calendar_;
    int row_;
    int column_;
};

// The day table as a list. Qt numbers the table's focus and selection events by cell, row after
// row (its headers are hidden), and the list's children are numbered the same way.
class DayListInterface : public QAccessibleWidget {
public:
    DayListInterface(QAbstractItemView* days, QCalendarWidget* calendar)
        : QAccessibleWidget(days, QAccessible::List), calendar_(calendar) {}
    ~DayListInterface() override {
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
    }
    DayListInterface(const DayListInterface&) = delete;
    DayListInterface& operator=(const DayListInterface&) = delete;

    int childCount() const override {
        const Shape s = shapeOf(days());
        return s.rows * s.columns;
    }
    QAccessibleInterface* child(int index) const override {
        const Shape s = shapeOf(days());
        if (index < 0 || index >= s.rows * s.columns || calendar_ == nullptr)
            return nullptr;
        if (const auto it = cells_.constFind(index); it != cells_.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* cell = new DayInterface(days(), calendar_, index / s.columns - s.headerRow,
                                      index % s.columns - s.headerColumn);
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        const auto* cell = dynamic_cast<const DayInterface*>(c);
        return cell != nullptr && cell->parent() == this ? cell->indexInList() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex at = days()->indexAt(days()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(slotOf(shapeOf(days()), at)) : nullptr;
    }

private:
    QAbstractItemView* days() const { return static_cast<QAbstractItemView*>(object()); }

    QPointer<QCalendarWidget> calendar_;
    mutable QHash<int, QAccessible::Id> cells_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* days = qobject_cast<QAbstractItemView*>(object);
    if (days == nullptr)
        return nullptr;
    auto* calendar = qobject_cast<QCalendarWidget*>(days->property(kDaysOf).value<QObject*>());
    return calendar != nullptr ? new DayListInterface(days, calendar) : nullptr;
}

// The table takes the focus as the calendar opens, and Orca reads a list that takes the focus by
// its size alone: the chosen day is told as the focus after it (at the next turn of the event loop,
// once the table's own focus has been told).
class OpeningDay : public QObject {
public:
    explicit OpeningDay(QAbstractItemView* days) : QObject(days), days_(days) {
        later_.setSingleShot(true);
        later_.setInterval(0);
        connect(&later_, &QTimer::timeout, this, &OpeningDay::tellChosenDay);
        days->installEventFilter(this);
    }
    void tellSoon() { later_.start(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            tellSoon();
        return QObject::eventFilter(watched, event);
    }

private:
    void tellChosenDay() {
        const QModelIndex current = days_->currentIndex();
        if (!QAccessible::isActive() || !days_->hasFocus() || !current.isValid())
            return;
        QAccessibleEvent focus(days_, QAccessible::Focus);
        focus.setChild(slotOf(shapeOf(days_), current));
        QAccessible::updateAccessibility(&focus);
    }

    QAbstractItemView* days_;
    QTimer later_;
};

} // namespace

void ExposeDaysAsList(QCalendarWidget* calendar) {
    auto* days = calendar->findChild<QAbstractItemView*>(qtcalendar::kCalendarView);
    if (days == nullptr)
        return;
    QAccessible::installFactory(factory);
    days->setProperty(kDaysOf, QVariant::fromValue<QObject*>(calendar));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(days);
    if (iface != nullptr && dynamic_cast<DayListInterface*>(iface) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    // The calendar is made as it first opens: the table may have the focus already.
    (new OpeningDay(days))->tellSoon();
}

} // namespace kalnor::platform
