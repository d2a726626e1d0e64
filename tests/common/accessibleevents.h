#pragma once
// The accessibility events the widgets send, recorded as a screen reader would receive them.
// While a recorder lives, accessibility is switched on (as when a screen reader is running).
#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class AccessibleEvents {
public:
    AccessibleEvents();
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
        int child;         // the child the event is about, or -1 for the object itself
        QString announced; // what the event says to the reader whatever has the focus, if anything
        // The interface the reader is told of, as it was when sent; 0 when there is none (an
        // object whose interface is not valid then), and the platform drops the event.
        QAccessible::Id id;
        QString inserted; // the text an insertion or an update carries
    };
    QList<Event> events;

    // What was announced, in order: the texts of announcements, or of notifications shown.
    QStringList announced() const;
    // The same, and the events recorded so far are forgotten.
    QStringList takeAnnounced();

    // How many events of the type were sent for objects the predicate accepts.
    template <typename Pred> int countWhere(QAccessible::Event type, Pred pred) const {
        int n = 0;
        for (const Event& e : events)
            n += e.type == type && e.object && pred(e.object.data());
        return n;
    }
    int count(QAccessible::Event type, const QObject* object) const {
        return countWhere(type, [object](QObject* o) { return o == object; });
    }
    // The last focus event: where a screen reader believes the focus is (none: no event).
    const Event* lastFocus() const;
};
