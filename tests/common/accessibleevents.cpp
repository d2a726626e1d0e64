#include "accessibleevents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

AccessibleEvents* recorder = nullptr;

void record(QAccessibleEvent* event) {
    if (recorder != nullptr)
        recorder->events.push_back({event->type(), event->object()});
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

AccessibleEvents::~AccessibleEvents() {
    setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    recorder = nullptr;
}
