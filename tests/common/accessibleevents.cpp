/*
 * Records each accessibility update Qt reports into the events list of the AccessibleEvents object
 * alive at the time. Construction sets the shared pointer and installs the handler before
 * switching accessibility on, so no event arrives without a place to go; destruction undoes these
 * steps in reverse. The queries then only read that list.
 */
#include "accessibleevents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

// The handler is a plain function with no context argument, so it finds its object here. Keep one
// recorder alive at a time, as any destructor resets this to null.
AccessibleEvents* recorder = nullptr;

// Qt from 6.8 has an event of its own for an announcement; before, a notification shown is one.
QString announcedBy(QAccessibleEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        return static_cast<QAccessibleAnnouncementEvent*>(event)->message();
#endif
    if (event->type() != QAccessible::ObjectShow)
        return {};
    QAccessibleInterface* i = event->accessibleInterface();
    return i != nullptr && i->role() == QAccessible::Notification ? i->text(QAccessible::Name)
                                                                  : QString();
}

QString insertedBy(QAccessibleEvent* event) {
    if (event->type() == QAccessible::TextInserted)
        return static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    if (event->type() == QAccessible::TextUpdated)
        return static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
    return {};
}

void record(QAccessibleEvent* event) {
    if (recorder == nullptr)
        return;
    QAccessibleInterface* i = event->accessibleInterface();
    // Text and id are copied now, because the event does not outlive the handler call.
    recorder->events.push_back({event->type(), event->object(), event->child(), announcedBy(event),
                                i != nullptr ? QAccessible::uniqueId(i) : 0, insertedBy(event)});
}

// Qt sends events only while the platform's accessibility is active, which a screen reader
// switches on; there is no public call for it.
void setActive(bool active) {
    if (QPlatformAccessibility* a = QGuiApplicationPrivate::platformIntegration()->accessibility())
        a->setActive(active);
}

} // namespace

AccessibleEvents::AccessibleEvents() {
    recorder = this;
    QAccessible::installUpdateHandler(record);
    setActive(true);
}

QStringList AccessibleEvents::announced() const {
    QStringList said;
    for (const Event& e : events)
        if (!e.announced.isEmpty())
            said << e.announced;
    return said;
}

const AccessibleEvents::Event* AccessibleEvents::lastFocus() const {
    // Searches from the newest, so focus on A then B gives B. The pointer is into events and must
    // not be kept across a change to it.
    for (auto e = events.crbegin(); e != events.crend(); ++e)
        if (e->type == QAccessible::Focus)
            return &*e;
    return nullptr;
}

QStringList AccessibleEvents::takeAnnounced() {
    QStringList said = announced();
    // Drops focus and text events too, so lastFocus is null until another focus event arrives.
    events.clear();
    return said;
}

AccessibleEvents::~AccessibleEvents() {
    setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    recorder = nullptr;
}
